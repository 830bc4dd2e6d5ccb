#pragma once

#include "widgets/AudioLevelIndicator.h"
#include "widgets/ColorShiftingComponent.h"
#include "widgets/ImageBox.h"
#include "widgets/KW_Slider.h"
#include "widgets/ShowingTimer.h"

#include <functional>
#include <memory>
#include <vector>

class CavernixProcessor;
class InternalPlugin;

/** The convolution reverb's editor: a picture of the recorded room across the whole editor, a panel
    of knobs for the parameters with the output meter carrying "Out", the content browser for impulse
    presets with a button that loads an impulse file, and, for the maker's staff, a button for the
    room's picture and the inner compressor's curve and editor.

    The picture follows the current preset: its online clip's thumbnail, asked of the web service
    without waiting (the answer is dropped when the editor has gone), taken from the "Downloads"
    folder when it is there and fetched only from the configured service otherwise; without one, a
    picture named after the preset in the pack's media folder. Names from answers and presets never
    lead outside their folders. A missing impulse file shows "-= Not Loaded =-", a raised feedback
    flag its overlay. Nothing is uploaded unless the user says so (a thumbnail after a question).

    The content browser lives on a higher floor: the program installs a maker for it
    (setBrowserMaker); without one the editor shows a placeholder in its place.

    Message thread only. The processor must outlive the editor (its host deletes the editor first).
*/
class CavernixUI : public ColorShiftingComponent,
                   public juce::Button::Listener,
                   public juce::ChangeListener,
                   private juce::Timer
{
public:
    /** Makes the content browser for a processor (the search panel of the library). */
    using BrowserMaker = std::function<std::unique_ptr<juce::Component> (InternalPlugin&)>;

    /** Installs the maker every editor made afterwards uses; an empty one leaves the placeholder.
        Message thread. */
    static void setBrowserMaker (BrowserMaker maker);
    static bool hasBrowserMaker();

    explicit CavernixUI (CavernixProcessor& processor);
    ~CavernixUI() override;

    static constexpr int initialWidth = 920;
    static constexpr int initialHeight = 460;
    static constexpr int pollIntervalMs = 333;

    //==============================================================================
    /** Where everything goes at a size (pure). Visibility is decided apart: the panel and the meter
        show while the controls toggle is on, the browser and the load button while the browser
        toggle is on, the picture button and the compressor's views for staff only. */
    struct Layout
    {
        juce::Rectangle<int> picture, controlsToggle, panel, browserToggle, browser, loadButton, imageButton, curve,
            compressorEditor, overlay, meter;
    };
    static Layout layoutFor (int width, int height) noexcept;

    /** The extension of a path: its text from the last "." on when that dot comes after the last
        folder separator ("/" or "\"), else empty. */
    static juce::String extensionOf (const juce::String& path);
    /** True for a path whose extension contains "wav", "aif" or "mp3", in any letter case. */
    static bool isImpulsePath (const juce::String& path);
    /** True for a path whose extension contains "png", "jpg" or "jpeg", in any letter case. */
    static bool isPicturePath (const juce::String& path);

    /** The room picture kept for a preset without an online thumbnail: the first existing of the
        preset name without blanks plus ".png", ".jpeg", ".jpg", ".JPG" in the media folder's
        "30"/"Cavernix"; no file when none exists or the name cannot be a file name there. */
    static juce::File mediaPictureFor (const juce::String& presetName);

    //==============================================================================
    /** Takes an impulse file chosen by the user: the convolution block reads it, and only when it
        was taken does the current preset become one named after the file (no picture, no online
        id, marked as changed). Staff also get it saved as a preset (not uploaded). A refused file
        changes nothing and says why. Returns whether the impulse was taken. */
    bool loadImpulseFile (const juce::String& path);

    /** Shows a picture file of the room (png or jpeg); other paths are ignored. Uploads nothing. */
    void setRoomImage (const juce::String& path);

    /** True when the room picture may be offered as the thumbnail of the preset's online clip: a
        staff user, logged in, on a preset with an online id. */
    bool canUploadRoomImage() const;

    /** Queues the picture's upload as the thumbnail of the preset's online clip on the processor's
        web client (which outlives the editor); only after the user said yes. False when nothing
        was queued. */
    bool uploadRoomImage (const juce::String& path);

    /** Brings the picture in step with the current preset (construction and each change message of
        the processor): no online id, no picture; otherwise the clip's record is asked for and the
        picture follows when the answer arrives. */
    void refreshFromPresetInfo();

    //==============================================================================
    /** The overlay that covers the editor while the processor's feedback flag is up; a click clears
        the flag and hides it. */
    class FeedbackAlert : public juce::Component
    {
    public:
        explicit FeedbackAlert (CavernixProcessor& processor);
        /** Shows the overlay when the flag is up (the editor's timer calls it). */
        void poll();
        void paint (juce::Graphics&) override;
        void mouseDown (const juce::MouseEvent&) override;

    private:
        CavernixProcessor& processor;
    };

    /** The column of knobs: one per parameter in order, all rotary; "Out" is carried by the meter. */
    class ParamPanel : public ColorShiftingComponent
    {
    public:
        explicit ParamPanel (CavernixProcessor& processor);
        /** Where each slider goes (pure); the last gets an empty rectangle. */
        static std::vector<juce::Rectangle<int>> layoutFor (int width, int height, int numSliders);
        int getNumSliders() const noexcept { return (int) sliders.size(); }
        KW_Slider& getSlider (int index) noexcept { return *sliders[(size_t) index]; }
        void paint (juce::Graphics&) override;
        void resized() override;

    private:
        std::vector<std::unique_ptr<KW_Slider>> sliders;
    };

    //==============================================================================
    ImageBox& getPicture() noexcept { return picture; }
    AudioLevelIndicator& getMeter() noexcept { return meter; }
    ParamPanel& getPanel() noexcept { return panel; }
    FeedbackAlert& getFeedbackOverlay() noexcept { return feedbackOverlay; }
    juce::DrawableButton& getLoadButton() noexcept { return loadButton; }
    juce::DrawableButton& getImageButton() noexcept { return imageButton; }
    juce::DrawableButton& getControlsToggle() noexcept { return controlsToggle; }
    juce::DrawableButton& getBrowserToggle() noexcept { return browserToggle; }
    /** The installed browser, or the placeholder while none is installed. */
    juce::Component& getBrowser() noexcept { return *browser; }
    bool hasContentBrowser() const noexcept { return browserIsReal; }
    juce::Component* getCurve() const noexcept { return curve.get(); }
    juce::Component* getCompressorEditor() const noexcept { return compressorEditor.get(); }
    bool isStaff() const noexcept { return staff; }
    /** True while the impulse file the block names is missing (as of the last poll). */
    bool showsNotLoaded() const noexcept { return impulseMissing; }
    /** The clip whose record is awaited; -1 when none. */
    int getAwaitedClip() const noexcept { return awaitedClip; }
    API_Adaptor& getWebClient() noexcept { return webClient; }

    /** Checks the feedback flag and the impulse file (the timer does this every 333 ms). */
    void poll();

    void buttonClicked (juce::Button*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

private:
    void timerCallback() override;
    void handleClipRecord (const ApiResult& result);
    void showMediaPicture();
    void chooseImpulseFile();
    void chooseRoomImage();

    CavernixProcessor& processor;
    juce::DrawableButton loadButton{"load", juce::DrawableButton::ImageOnButtonBackground};
    juce::DrawableButton imageButton{"art", juce::DrawableButton::ImageOnButtonBackground};
    AudioLevelIndicator meter;
    juce::DrawableButton controlsToggle{"controls", juce::DrawableButton::ImageOnButtonBackground};
    juce::DrawableButton browserToggle{"controls", juce::DrawableButton::ImageOnButtonBackground};
    ImageBox picture;
    API_Adaptor webClient; // the thumbnail look-ups; its answers die with the editor
    std::unique_ptr<juce::Component> browser;
    bool browserIsReal = false;
    bool staff = false;
    std::unique_ptr<juce::Component> curve, compressorEditor; // staff only
    FeedbackAlert feedbackOverlay;
    ParamPanel panel;
    juce::GlowEffect glow;
    std::unique_ptr<juce::FileChooser> chooser;

    juce::URL awaitedRecord; // the record request in flight, with its fields
    int awaitedClip = -1;
    bool impulseMissing = false;

    ShowingTimer showingTimer{*this, *this, pollIntervalMs};

    JUCE_DECLARE_WEAK_REFERENCEABLE (CavernixUI)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CavernixUI)
};
