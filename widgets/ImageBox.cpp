/*
 * Loads one picture from disk or through the web client's download cache and paints it in one of
 * three ways. setSource decides where the picture comes from; when a download is needed it notes
 * the expected file in pendingDownload, and changeListenerCallback loads that file once the client
 * reports it. Every route ends in resized, which derives scaledImage from image, and in a repaint.
 * paint takes a valid scaledImage as the sign that there is a picture, so the two images must be
 * kept in step.
 */
#include "widgets/ImageBox.h"

#include "core/LocalWebFiles.h"
#include "core/SharedConstants.h"
#include "look/PaintHelpers.h"
#include "look/Palette.h"
#include "online/ApiSettings.h"

using namespace juce;

namespace
{
/** Web addresses by the framework's test, but never an absolute local path (on Windows a path such
    as "C:\pics\a.png" passes that test). */
bool isWebAddress (const String& location)
{
    return !File::isAbsolutePath (location) && URL::isProbablyAWebsiteURL (location);
}
} // namespace

ImageBox::ImageBox()
{
    // Neither the box nor its children take clicks, so they reach whatever lies behind.
    setInterceptsMouseClicks (false, false);
    webClient.addChangeListener (this);
}

ImageBox::~ImageBox()
{
    // The client must not report to a box that is being destroyed, and a running animation is
    // dropped where it stands instead of being moved to its end.
    webClient.removeChangeListener (this);
    animator.cancelAllAnimations (false);
}

File ImageBox::cachedFileFor (const String& address)
{
    const URL url (address);
    if (!ApiSettings::isServiceAddress (url))
        return {};

    // The folder test looks at the finished path rather than at the address, so it holds whatever
    // the address was mapped to.
    const auto file = getLocalFileForUrl (url, ApiSettings::getBaseAddress());
    return file.isAChildOf (SharedConstants::downloadsFolder()) ? file : File();
}

bool ImageBox::hasImageExtension (const File& file)
{
    const auto extension = file.getFileExtension();
    // The extension comes with its dot, as in ".png", so the list entries need theirs too. A file
    // without an extension is refused before the list is asked.
    return extension.isNotEmpty() && SharedConstants::imageFileExtensions().contains (extension, true);
}

void ImageBox::setSource (const String& location)
{
    // Because equal locations stop here, a failed download is not tried again by setting the same
    // address; another source has to be set in between.
    if (location == source)
        return;

    source = location;
    // Forgetting the awaited file makes a late download of the former source fail the comparison
    // in changeListenerCallback.
    pendingDownload = File();

    // The blank initial image is valid and would count as a picture. It has to be dropped here
    // because a location that matches none of the branches below leaves image untouched.
    if (showingStandIn)
    {
        image = Image();
        showingStandIn = false;
    }

    // This comes before the image changes because the animator takes its snapshot of the box at
    // the call.
    if (animateChanges)
        startFadeOfOldPicture();

    if (location.isEmpty())
    {
        image = Image();
    }
    else if (isWebAddress (location))
    {
        const auto cached = cachedFileFor (location);

        if (cached == File())
        {
            image = Image(); // not from our service: no picture
        }
        else if (cached.existsAsFile())
        {
            loadImage (cached);
        }
        else
        {
            image = Image();
            // The file is awaited only when the client took the job; otherwise nothing is pending
            // and later results are passed over.
            if (webClient.downloadFile (URL (location)))
                pendingDownload = cached;
        }
    }
    else if (File::isAbsolutePath (location) && File (location).existsAsFile())
    {
        loadImage (File (location));
    }

    resized();
    repaint();
}

void ImageBox::setImageFile (const File& file)
{
    loadImage (file);
    resized();
    repaint();
}

void ImageBox::loadImage (const File& file)
{
    // A file that can't be decoded gives an invalid image, which resized turns into an empty
    // scaledImage. Callers have to call resized and repaint themselves afterwards.
    image = ImageFileFormat::loadFrom (file);
    showingStandIn = false;
}

void ImageBox::startFadeOfOldPicture()
{
    if (getParentComponent() == nullptr || getWidth() <= 0 || getHeight() <= 0)
        return;

    // The target is a tenth larger on each side: a box of 200 x 100 grows to 240 x 120 around the
    // same centre.
    const auto b = getBounds();
    const int dx = b.getWidth() / 10, dy = b.getHeight() / 10;
    const Rectangle<int> grown (b.getX() - dx, b.getY() - dy, jmax (0, b.getWidth() + 2 * dx),
                                jmax (0, b.getHeight() + 2 * dy));
    animator.animateComponent (this, grown, 0.0f, fadeMs, true, 1.0, 1.0);
}

void ImageBox::setDrawMode (int mode)
{
    // The number is not checked: one outside DrawMode, such as 2, matches no branch in paint, and
    // the picture is left out.
    drawMode = mode;
    repaint();
}

void ImageBox::setTileOffset (int offset)
{
    tileOffset = offset;
    repaint();
}

void ImageBox::setShowOutline (bool shouldShow)
{
    showOutline = shouldShow;
    repaint();
}

void ImageBox::setVignette (bool shouldDarkenEdges)
{
    vignette = shouldDarkenEdges;
    repaint();
}

void ImageBox::resized()
{
    lastBounds = getBounds();
    const int w = getWidth(), h = getHeight();

    // This also protects the division below, as an invalid image has sides of 0.
    if (!image.isValid() || w < 1 || h < 1)
    {
        scaledImage = Image();
        return;
    }

    // The shorter side of the picture is matched to the shorter side of the box: a 400 x 80
    // picture in a 200 x 100 box gets the factor 1.25 and becomes 500 x 100. Only tiling draws
    // this copy; the other modes scale the original image and use the copy just as a sign that
    // there is one.
    const double e = (double) jmin (w, h) / (double) jmin (image.getWidth(), image.getHeight());
    const int sw = (int) (image.getWidth() * e), sh = (int) (image.getHeight() * e);
    scaledImage = sw > 0 && sh > 0 ? image.rescaled (sw, sh) : Image();
}

void ImageBox::changeListenerCallback (ChangeBroadcaster*)
{
    if (webClient.getResults().size() > 9)
        webClient.purgeOldResults();

    for (const auto& result : webClient.getResults())
    {
        if (!result.isDownload)
            continue;

        // Only the download of the present source is shown: a picture of an earlier source that
        // arrives late must not replace the present one.
        const File target (result.text);
        if (target != pendingDownload || pendingDownload == File())
            continue;

        // A failed download or a wrong extension loads nothing, but the wait ends either way, so
        // no later result can match.
        if (result.isFinishedDownload() && hasImageExtension (target))
            loadImage (target);

        pendingDownload = File();
        webClient.consumeResult (result);
    }

    resized();
    repaint();
}

void ImageBox::paint (Graphics& g)
{
    updateShiftedColours();
    const int w = getWidth(), h = getHeight();
    const auto text = findColour (Palette::textColourId);

    g.fillAll (findColour (Palette::panelColourId));

    if (scaledImage.isValid())
    {
        if (drawMode == tile)
        {
            // The fill repeats the scaled picture over the whole box, and the offset shifts the
            // pattern sideways only.
            g.setFillType (FillType (scaledImage, AffineTransform::translation ((float) tileOffset, 0.0f)));
            g.setOpacity (1.0f);
            g.fillRect (getLocalBounds());
        }
        else if (drawMode == fillKeepingProportions)
        {
            g.drawImage (image, getLocalBounds().toFloat(), RectanglePlacement::fillDestination);
        }
        else if (drawMode == stretch)
        {
            g.drawImage (image, getLocalBounds().toFloat(), RectanglePlacement::stretchToFit);
        }
    }
    else if (webClient.isDownloading ({}))
    {
        // The milliseconds 0 to 999 give t = 0, 1 or 2, hence two to four dots and a brightness
        // factor from 0.7 to about 0.83. The phase comes from the clock, so the dots move only as
        // often as the box is repainted.
        const int t = Time::getCurrentTime().getMilliseconds() / 334;
        g.setColour (text.withMultipliedBrightness ((float) t * 0.2f / 3.0f + 0.7f));
        g.setFont (Font (20.0f));
        g.drawText (".." + String::repeatedString (".", t), Rectangle<int> (0, 0, w, 2 * h / 3), Justification::centred,
                    true);
    }

    if (showOutline)
        drawControlOutline (g, *this);

    if (vignette)
    {
        // The darkening runs from a quarter opacity in the centre to the full colour at 3/8 of the
        // width and height away from it. In a 400 x 80 box that radius is about 153 pixels, so the
        // outer 47 on the left and right are fully covered. It comes after the outline, which is
        // darkened with the picture, and before the glare, which stays bright.
        const auto v = text.withRotatedHue (0.5f).withBrightness (0.1f);
        g.setGradientFill (ColourGradient (v.withAlpha ((uint8) 64), (float) w / 2.0f, (float) h / 2.0f, v,
                                           (float) w * 7.0f / 8.0f, (float) h * 7.0f / 8.0f, true));
        g.fillAll();
    }

    drawScreenGlare (g, *this);
}
