/*
 * Shows one user's picture and lets the signed-in user replace their own. setUserId starts the
 * fetch: the user's record comes back through changeListenerCallback, its link goes to
 * takePictureLink, and the finished download returns through the same callback to loadPictureFile.
 * A click takes the other path, from chooseFile to uploadImageFile, which crops, caches, uploads
 * and shows the chosen image. userId decides which records count, so it is set before a request
 * goes out.
 */
#include "library_ui/UserImageBox.h"

#include "core/AtomicFile.h"
#include "core/SharedConstants.h"
#include "library_ui/ContentLink.h"
#include "library_ui/LookIcons.h"
#include "look/PaintHelpers.h"
#include "online/ApiSettings.h"

namespace
{
const juce::Colour emptyGrey{0xff555555};

bool isImageFileName (const juce::String& path)
{
    // Folders are cut off first, so a dot in a folder name is not taken for an extension. The
    // extension keeps its dot for the comparison below.
    const auto name = path.fromLastOccurrenceOf ("/", false, false).fromLastOccurrenceOf ("\\", false, false);
    if (!name.containsChar ('.'))
        return false;

    const auto extension = name.fromLastOccurrenceOf (".", true, false);
    for (const auto& allowed : SharedConstants::imageFileExtensions())
        if (extension.equalsIgnoreCase (allowed))
            return true;

    return false;
}

/** The user id an answer was asked for ("user_id" of its request); -1 when it names none. */
int askedUserId (const ApiResult& result)
{
    const auto& names = result.url.getParameterNames();
    const auto index = names.indexOf ("user_id");
    return index < 0 ? -1 : result.url.getParameterValues()[index].getIntValue();
}
} // namespace

UserImageBox::UserImageBox() : UserImageBox (ApiSettings::getUserId()) {}

UserImageBox::UserImageBox (int userIdToShow)
{
    picture.clear (picture.getBounds(), emptyGrey);
    webClient.addChangeListener (this);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    chooseFile = [this] (std::function<void (const juce::File&)> done) { openChooser (std::move (done)); };
    setUserId (userIdToShow);
}

UserImageBox::~UserImageBox() { webClient.removeChangeListener (this); }

juce::File UserImageBox::getPictureFile()
{
    return SharedConstants::settingsFolder().getChildFile ("Profile Image.jpeg");
}

void UserImageBox::setUserId (int newUserId, const juce::ValueTree& knownRecord)
{
    // userId starts at -1, so a box built for nobody stops here and sends no request. A record
    // passed along with an unchanged id is ignored too.
    if (newUserId == userId)
        return;

    userId = newUserId;
    // Reset with the user, so that the first answer about the new one is not mistaken for an
    // answer already taken.
    handledAnswerTime = 0;
    picture.clear (picture.getBounds(), emptyGrey);

    // The service's record of this very user is not asked for again.
    if (userId > 0 && knownRecord.hasProperty ("userId") && (int) knownRecord["userId"] == userId)
        takePictureLink (knownRecord["profile_image"].toString());
    else
        webClient.getUserInfoById (userId);

    repaint();
}

void UserImageBox::takePictureLink (const juce::String& link)
{
    if (!juce::URL::isProbablyAWebsiteURL (link))
        return;

    // The cached copy only bridges the wait: the download is asked for in any case and replaces it
    // once it arrives and decodes.
    if (const auto cached = localFileOfLink (juce::URL (link)); isExistingFile (cached))
        loadPictureFile (cached);

    webClient.downloadFile (juce::URL (link));
}

// When nobody is signed in and the box shows nobody, both ids are -1; the first test keeps that
// from counting as a match.
bool UserImageBox::showsOwnPicture() const { return userId != -1 && ApiSettings::getUserId() == userId; }

bool UserImageBox::loadPictureFile (const juce::File& file)
{
    // A file that does not decode leaves the current picture in place.
    auto image = juce::ImageFileFormat::loadFrom (file);
    if (!image.isValid())
        return false;

    picture = image;
    repaint();
    return true;
}

void UserImageBox::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source != &webClient)
        return;

    if (webClient.getResults().size() > 9)
        webClient.purgeOldResults();

    // Taken without parameters, because the address is the same whichever user is asked about;
    // askedUserId reads the id from the parameters.
    const auto infoAddress = ApiSettings::endpoint ("registration/get_user_info/").toString (false);
    // The loop walks a copy, so its indexes stay valid whatever consumeResult does to the client's
    // own list.
    const auto results = webClient.getResults();

    for (int i = results.size(); --i >= 0;)
    {
        const auto& result = results.getReference (i);

        if (result.isFinishedDownload())
        {
            // Consumed only once it is on show: a download that is no image, or does not decode,
            // is passed over.
            if (isImageFileName (result.text) && loadPictureFile (juce::File (result.text)))
                webClient.consumeResult (result);
        }
        else if (!result.isDownload && result.url.toString (false) == infoAddress && askedUserId (result) == userId)
        {
            // An answer about a user shown before this one is passed over, and each answer is taken
            // once: the change messages of its own download must not fetch the picture again.
            if (result.time == handledAnswerTime)
                continue;

            handledAnswerTime = result.time;
            takePictureLink (result.tree["profile_image"].toString());
        }
    }

    repaint();
}

void UserImageBox::mouseDown (const juce::MouseEvent&)
{
    if (!showsOwnPicture() || !chooseFile)
        return;

    // The dialog answers later, when the box may already be deleted; the SafePointer is then null
    // and the choice is dropped.
    chooseFile (
        [safe = juce::Component::SafePointer<UserImageBox> (this)] (const juce::File& chosen)
        {
            if (safe != nullptr)
                safe->uploadImageFile (chosen);
        });
}

void UserImageBox::openChooser (std::function<void (const juce::File&)> done)
{
    // launchAsync returns at once, so the chooser has to live on in a member while the dialog is
    // open. A cancelled dialog hands on an empty File, which uploadImageFile ignores.
    fileChooser = std::make_unique<juce::FileChooser> ("Set Profile Image", juce::File(), "*.jpg, *.jpeg, *.png", true);
    fileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                              [done = std::move (done)] (const juce::FileChooser& chooser)
                              { done (chooser.getResult()); });
}

juce::Image UserImageBox::cropToCentreSquare (const juce::Image& image, int side)
{
    // A 300 x 200 image gives a square of 200 at x 50, y 0. An image smaller than the wanted side
    // is enlarged.
    const auto square = juce::jmin (image.getWidth(), image.getHeight());
    const auto area =
        juce::Rectangle<int> ((image.getWidth() - square) / 2, (image.getHeight() - square) / 2, square, square);
    return image.getClippedImage (area).rescaled (side, side, juce::Graphics::highResamplingQuality);
}

// Does not check whose picture the box shows; mouseDown does that before the dialog opens, and any
// other caller has to do it as well.
void UserImageBox::uploadImageFile (const juce::File& file)
{
    if (file == juce::File() || !file.existsAsFile())
        return;

    if (juce::ImageFileFormat::findImageFormatForFileExtension (file) == nullptr)
        return;

    const auto chosen = juce::ImageFileFormat::loadFrom (file);
    if (!chosen.isValid())
        return;

    const auto cropped = cropToCentreSquare (chosen, uploadedSide);
    const auto target = getPictureFile();

    // The cached picture is replaced whole: a failed write keeps the old one and sends nothing.
    const bool written = AtomicFile::replace (target,
                                              [&cropped] (juce::OutputStream& out)
                                              {
                                                  juce::JPEGImageFormat jpeg;
                                                  return jpeg.writeImageToStream (cropped, out);
                                              });
    if (!written)
        return;

    // The upload is given a path, not an image, so the cropped file has to be on disk by now.
    webClient.uploadProfileImage (target.getFullPathName());
    picture = cropped;
    repaint();
}

void UserImageBox::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    g.fillAll (emptyGrey);

    if (userId == -1)
    {
        // The icon takes half the width and is centred: 40 pixels in a box 80 wide.
        const auto side = w / 2;
        drawLookIcon (g, *this, IconPosition::user,
                      juce::Rectangle<int> (side, side).withCentre ({w / 2, h / 2}).toFloat(),
                      juce::RectanglePlacement::centred, 1.0f);
    }
    else
    {
        g.drawImageWithin (picture, 0, 0, w, h, juce::RectanglePlacement::centred);
    }

    drawControlOutline (g, *this);
}
