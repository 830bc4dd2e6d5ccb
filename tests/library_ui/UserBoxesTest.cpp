/*
 * Checks the picture box and the info box of a user against the fixture's test service, which
 * records the requests it gets. The tests sign in and set the service's answers before they make a
 * box, because a box starts asking without a further call. Answers arrive through the message
 * loop, so the tests pump it before they look at a fetched picture, while an upload or an edit is
 * checked straight after the call. Mouse clicks and the loss of focus are passed to the boxes by
 * calling their handlers directly.
 */
#include "library_ui/UserImageBox.h"
#include "library_ui/UserInfoBox.h"
#include "tests/library_ui/AccountViewTestSupport.h"

namespace UserBoxesTests
{
using namespace gravik::test;

class UserBoxTest : public AccountViewTest
{
protected:
    /** A picture file of the size, left half red and right half blue. */
    juce::File writePicture (const juce::String& name, int width, int height)
    {
        juce::Image image (juce::Image::RGB, width, height, true);
        {
            // The inner block ends the Graphics before the image is encoded, so that all drawing
            // has reached the pixels.
            juce::Graphics g (image);
            g.fillAll (juce::Colours::red);
            g.setColour (juce::Colours::blue);
            // The right half takes the odd pixel: a width of 5 gives 2 red and 3 blue columns,
            // with no gap between them.
            g.fillRect (width / 2, 0, width - width / 2, height);
        }
        const auto file = roots.root.getChildFile (name);
        // FileOutputStream appends to a file that exists, so each picture in a test needs a name
        // of its own. The stream is flushed and closed on return, before the caller can read the
        // file.
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (image, out);
        return file;
    }

    // The link must lead to the test service, or the fetch would go unrecorded.
    juce::String pictureLink() const { return service.getBaseAddress() + "profiles/u42.png"; }
};

TEST (UserImageCrop, TheCentreSquareIsKept)
{
    juce::Image wide (juce::Image::RGB, 400, 300, true);
    {
        juce::Graphics g (wide);
        g.fillAll (juce::Colours::black); // the 50-pixel strips left and right are cut off
        g.setColour (juce::Colours::white);
        g.fillRect (50, 0, 300, 300);
    }

    // The square has the shorter side, 300, and starts at (400 - 300) / 2 = 50, just where the
    // white begins. It is then scaled from 300 to 80.
    const auto square = UserImageBox::cropToCentreSquare (wide, 80);
    EXPECT_EQ (square.getBounds(), juce::Rectangle<int> (80, 80));
    // The corners tell a crop from a squeeze: the whole image squeezed to 80 would keep black
    // strips of 50 * 80 / 400 = 10 pixels. The limit of 0.9 leaves room for rounding when scaling.
    for (auto [x, y] : {std::pair{0, 0}, std::pair{79, 79}, std::pair{0, 79}, std::pair{40, 40}})
        EXPECT_GT (square.getPixelAt (x, y).getBrightness(), 0.9f) << x << "," << y;
}

TEST_F (UserBoxTest, NobodySignedInShowsThePlaceholderAndAsksNothing)
{
    UserImageBox box;
    box.setBounds (0, 0, 95, 95);
    EXPECT_EQ (box.getUserId(), -1);

    int chooserOpened = 0;
    // Replaces the file chooser with a counter, so that a click can be checked without opening a
    // dialog.
    box.chooseFile = [&] (auto) { ++chooserOpened; };
    box.mouseDown (mouseAt (box, {40.0f, 40.0f}, {40.0f, 40.0f}));
    EXPECT_EQ (chooserOpened, 0);

    renderToPng (box, "library_ui_user_picture_logged_out");
    // A request could be sent late, so the loop runs for a while before the test concludes that
    // there was none.
    pumpMessages (300);
    EXPECT_TRUE (service.getRequestsTo ("registration/get_user_info/").empty());
}

TEST_F (UserBoxTest, TheSignedInUsersPictureIsFetchedAndOnlyTheOwnOneOpensTheChooser)
{
    logIn();
    serveAccount (pictureLink());
    service.setAnswer ("profiles/u42.png",
                       Answer::file (pngBytes (64, juce::Colours::lime, juce::Colours::green, "D")));

    UserImageBox box;
    box.setBounds (0, 0, 95, 95);
    ASSERT_TRUE (waitForRequestTo ("profiles/u42.png"));
    // The request reaches the service before its answer reaches the box, hence a second wait. A
    // width of 64 is that of the served picture, which the box keeps unscaled.
    ASSERT_TRUE (pumpUntil ([&] { return box.getPicture().getWidth() == 64; }));
    EXPECT_EQ (service.getRequestsTo ("registration/get_user_info/").front().field ("user_id"), "42");
    renderToPng (box, "library_ui_user_picture_logged_in");

    int chooserOpened = 0;
    box.chooseFile = [&] (auto) { ++chooserOpened; };
    box.mouseDown (mouseAt (box, {40.0f, 40.0f}, {40.0f, 40.0f}));
    EXPECT_EQ (chooserOpened, 1) << "the own picture";

    box.setUserId (7);
    // Read without pumping the loop: setUserId itself must drop the former picture, so that it is
    // not shown for the new user while an answer is awaited.
    EXPECT_EQ (box.getPicture().getPixelAt (10, 10).getARGB(), 0xff555555u) << "another user starts grey";
    box.mouseDown (mouseAt (box, {40.0f, 40.0f}, {40.0f, 40.0f}));
    EXPECT_EQ (chooserOpened, 1) << "somebody else's picture opens nothing";

    pumpMessages (500);
    EXPECT_EQ (service.getRequestsTo ("profiles/u42.png").size(), 1u) << "the picture is fetched once per answer";
}

TEST_F (UserBoxTest, AChosenPictureIsCutCachedAndUploaded)
{
    logIn();
    serveAccount();
    UserImageBox box;

    // Three inputs that must change nothing: no file at all, a file that does not exist, and a
    // file whose name ends in .png but whose content is text.
    box.uploadImageFile (juce::File());
    box.uploadImageFile (roots.root.getChildFile ("missing.png"));
    const auto notAnImage = roots.root.getChildFile ("notes.png");
    notAnImage.replaceWithText ("not a picture");
    box.uploadImageFile (notAnImage);
    EXPECT_FALSE (UserImageBox::getPictureFile().exists());
    EXPECT_TRUE (service.getRequestsTo ("registration/upload_profile_image/").empty());

    box.uploadImageFile (writePicture ("wide.png", 400, 300));

    const auto cached = juce::ImageFileFormat::loadFrom (UserImageBox::getPictureFile());
    ASSERT_TRUE (cached.isValid());
    EXPECT_EQ (cached.getBounds(), juce::Rectangle<int> (80, 80));
    // The format is recognised by the bytes, not by the file's name: the chosen PNG must have been
    // written again as a JPEG.
    EXPECT_NE (dynamic_cast<juce::JPEGImageFormat*> (juce::ImageFileFormat::findImageFormatForStream (
                   *UserImageBox::getPictureFile().createInputStream())),
               nullptr);

    // There is no pumping since the call above, so the upload must have reached the service by the
    // time uploadImageFile returns. The same holds for the check that bad files send nothing.
    const auto uploads = service.getRequestsTo ("registration/upload_profile_image/");
    ASSERT_EQ (uploads.size(), 1u);
    ASSERT_EQ (uploads.front().files.size(), 1u);
    EXPECT_EQ (uploads.front().files.front().name, "profile_image");
    EXPECT_EQ (uploads.front().field ("user_email"), "dj@veltrin.example");
    EXPECT_EQ (box.getPicture().getBounds(), juce::Rectangle<int> (80, 80));
    EXPECT_TRUE (waitForShown ("Profile Updated"));
}

TEST_F (UserBoxTest, SomebodyElsesRecordIsReadOnlyAndTheOwnIsEditedAndSent)
{
    logIn();
    serveAccount();
    UserInfoBox box;
    box.setBounds (0, 0, 300, 100);

    // Id 7 differs from the signed-in user's 42, which makes this somebody else's record. The
    // headline and url are present but empty, unlike the missing ones in the next record.
    box.showUser (
        juce::ValueTree ("userData", {{"userId", 7}, {"id", 7}, {"name", "Amy"}, {"headline", ""}, {"url", ""}}));
    EXPECT_FALSE (box.showsOwnRecord());
    EXPECT_TRUE (box.getNameField().isReadOnly());
    EXPECT_FALSE (box.getNameField().getWantsKeyboardFocus());
    EXPECT_FALSE (box.getHeadlineField().isVisible()) << "an empty headline of somebody else is hidden";
    EXPECT_FALSE (box.getWebSiteField().isVisible());
    EXPECT_EQ (box.getPicture().getUserId(), 7);
    box.showUser (juce::ValueTree ("userData", {{"userId", 7}, {"id", 7}, {"name", "Amy"}}));
    EXPECT_EQ (box.getWebSiteField().getText(), "-") << "a missing value shows as a dash";
    EXPECT_TRUE (box.getWebSiteField().isVisible());
    renderToPng (box, "library_ui_user_info_other");

    box.showUser (juce::ValueTree ("userData", {{"userId", 42}, {"id", 42}, {"name", "DJ Crab"}}));
    EXPECT_TRUE (box.showsOwnRecord());
    EXPECT_FALSE (box.getNameField().isReadOnly());
    EXPECT_TRUE (box.getNameField().getWantsKeyboardFocus());
    EXPECT_TRUE (box.getHeadlineField().isVisible());
    EXPECT_EQ (box.getHeadlineField().getText(), "-");
    renderToPng (box, "library_ui_user_info_own");

    // Passing false sets the text without telling listeners, so it is the loss of focus that
    // stores and sends the edit.
    box.getHeadlineField().setText ("Battle DJ", false);
    box.textEditorFocusLost (box.getHeadlineField());
    EXPECT_EQ (user["userHeadline"].toString(), "Battle DJ");

    const auto sent = service.getRequestsTo ("registration/set_user_info/");
    ASSERT_EQ (sent.size(), 1u);
    // Just the edited field travels, with the email to say whose it is. The service calls it
    // "headline", while the user tree keeps it as "userHeadline".
    EXPECT_EQ (sent.front().fieldNames(), juce::StringArray ({"user_email", "headline"}));
    EXPECT_EQ (sent.front().field ("headline"), "Battle DJ");

    // Logged out, the same record is nobody's own: nothing is kept or sent.
    user.removeAllProperties (nullptr);
    // The box still shows record 42. Once the user tree is empty, this call makes it decide again
    // who may edit.
    box.updateEditable();
    box.getNameField().setText ("Someone", false);
    box.textEditorFocusLost (box.getNameField());
    EXPECT_TRUE (box.getNameField().isReadOnly());
    EXPECT_FALSE (user.hasProperty ("user_name"));
    // The one request is the headline sent earlier.
    EXPECT_EQ (service.getRequestsTo ("registration/set_user_info/").size(), 1u);
}
} // namespace UserBoxesTests
