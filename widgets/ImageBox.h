#pragma once

#include "online/API_Adaptor.h"
#include "widgets/ColorShiftingComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** One picture from a local image file or from a web address, tiled, fitted or stretched into the
    box and framed with the shared outline, a dark vignette and the glare.

    A web picture is fetched only from the configured web service (its scheme, host and port) and
    lands in its cached file below the "Downloads" data folder; later uses of the address read that
    file without a download. Any other address, or one whose cached file would lie elsewhere, shows
    no picture. While the download runs the box shows a pulsing row of dots; when it ends the box
    takes the file only if it is the download of its present source and has an image extension
    (a file that does not decode leaves the box without picture).

    Runs on the message thread; the download runs on the web client's threads and reports back by
    change messages. The box ignores mouse clicks.
*/
class ImageBox : public ColorShiftingComponent, public juce::ChangeListener
{
public:
    /** How the picture fills the box. */
    enum DrawMode
    {
        fillKeepingProportions = 0, // cropped where it overflows
        tile = 1,
        stretch = 3
    };

    ImageBox();
    ~ImageBox() override;

    /** Shows the picture at a location: a web address, a local file path, or empty for none. The
        same location twice does nothing. */
    void setSource (const juce::String& location);
    const juce::String& getSource() const noexcept { return source; }

    /** Shows the picture of a local file. */
    void setImageFile (const juce::File& file);

    void setDrawMode (int mode);
    int getDrawMode() const noexcept { return drawMode; }
    void setTileOffset (int offset);
    void setAnimateChanges (bool shouldAnimate) noexcept { animateChanges = shouldAnimate; }
    void setShowOutline (bool shouldShow);
    void setVignette (bool shouldDarkenEdges);

    const juce::Image& getImage() const noexcept { return image; }
    const juce::Image& getScaledImage() const noexcept { return scaledImage; }

    /** The cached file a web address is shown from, or no file when the box would not fetch it
        (an address off the service, or a file that would lie outside the "Downloads" folder). */
    static juce::File cachedFileFor (const juce::String& address);

    /** True when the file has one of the image extensions, in any letter case. */
    static bool hasImageExtension (const juce::File& file);

    API_Adaptor& getWebClient() noexcept { return webClient; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    /** How long the old picture takes to swell and fade when the source changes. */
    static constexpr int fadeMs = 2000;

private:
    void loadImage (const juce::File& file);
    void startFadeOfOldPicture();

    API_Adaptor webClient;
    juce::Image image{juce::Image::ARGB, 400, 80, true}; // an empty stand-in until a source is set
    bool showingStandIn = true;
    juce::Image scaledImage;
    juce::String source;
    juce::File pendingDownload; // the cached file the present source waits for
    int tileOffset = 0;
    bool animateChanges = false;
    juce::ComponentAnimator animator;
    juce::Rectangle<int> lastBounds;
    bool showOutline = false;
    bool vignette = false;
    int drawMode = tile;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImageBox)
};
