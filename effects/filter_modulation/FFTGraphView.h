#pragma once

#include "effects/filter_modulation/FFTProcessor.h"
#include "widgets/ShowingTimer.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The live spectrum of an FFT block: a glowing outline on a mel axis that leaves a fading trail
    drifting up and to the right, brightening while audio reaches the block and turning grey once it
    stops. The FFT block's owners lay it into their editors (the filter chart over its curve).

    Display only: it takes no mouse clicks and no focus. Its timer runs only while it shows, so a
    hidden editor neither drains the block's ring nor counts its brightness down. Message thread only;
    it is the block's one spectrum reader and reads the level and time the audio thread publishes.
*/
class FFTGraphView : public juce::Component, public juce::Timer
{
public:
    /** The block must outlive the view; a null block shows nothing. */
    explicit FFTGraphView (FFTProcessor* processor);
    ~FFTGraphView() override;

    /** The bands read for a view of this width: 512 above 640 pixels, 256 above 300, else 128. */
    static int bandsForWidth (int width) noexcept;

    /** Reads the block's newest spectrum into the outline, scaled to the trail image (paint calls it). */
    void updatePath();

    /** Alpha factor laid on the trail before each frame: 0 shows the current outline only. */
    float fade = 0.85f; // owners write, message thread

    static constexpr int intervalMs = 50;
    static constexpr float maxLevel = 100.0f;

    bool isActive() const noexcept { return active; }
    float getLevel() const noexcept { return level; }
    const juce::Path& getPath() const noexcept { return path; }
    const juce::Image& getTrail() const noexcept { return image; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void lookAndFeelChanged() override { resized(); }
    void timerCallback() override;

private:
    void buildGradient();

    juce::Image image{juce::Image::ARGB, 500, 300, true};
    juce::Path path;
    FFTProcessor* processor = nullptr;
    bool active = false;
    float level = 0.0f;
    juce::ColourGradient gradient;
    ShowingTimer showingTimer{*this, *this, intervalMs};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FFTGraphView)
};
