#pragma once

#include "widgets/ColorShiftingComponent.h"
#include "widgets/KW_Slider.h"
#include "widgets/ShowingTimer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <memory>

class AudioNode;
class LevelMeterSet;
class MidiParam;

/** A two-channel level meter in decibels: a gradient bar per channel with a slowly falling marker,
    and optionally the channel strip's gain slider laid over it.

    It reads the RMS levels a channel strip measures on the audio thread (the strip's fixed set of
    atomic meters, read by index, so a strip that meets more channels never leaves it reading freed
    memory), or any two atomic levels. It redraws every 40 ms while it is showing on screen. Message
    thread only; the sources must outlive the meter.
*/
class AudioLevelIndicator : public ColorShiftingComponent, public juce::Timer
{
public:
    /** Shows the input (output false) or output meters of a strip, with the strip's "Volume" slider. */
    AudioLevelIndicator (AudioNode* node, const juce::String& name, bool output);
    /** Shows two levels of the caller (linear amplitudes, written by any thread); no slider. */
    AudioLevelIndicator (const std::atomic<float>* leftLevel, const std::atomic<float>* rightLevel);
    ~AudioLevelIndicator() override;

    /** Reads the strip's output (true) or input meters and lays its "Volume" slider over the bars. */
    void setSource (AudioNode* node, bool output);

    /** Lays a new slider for the parameter over the meter (replacing any other). Its default becomes
        the plain value 0 (0 dB for a gain); with useParameterRange the meter's scale becomes the
        parameter's full range. */
    void attachSlider (MidiParam* parameter, bool useParameterRange);
    void setSliderVisible (bool shouldShow);
    /** Stops reading any source (its owner is going); the meter then shows silence. The slider
        stays, bound as it was (it lets go of a deleted parameter by itself). */
    void forgetSources() noexcept;
    KW_Slider* getSlider() const noexcept { return slider.get(); }

    /** The decibels shown from the bottom to the top. */
    juce::Range<float> getDbRange() const noexcept { return dbRange; }
    void setDbRange (juce::Range<float> range);

    /** A falling marker's height as a proportion of the meter's height. */
    float getHeldLevel (int channel) const noexcept { return (float) heldLevel[(size_t) (channel & 1)]; }

    /** The height a linear level fills, as a proportion of the scale: 20 log10 of the level (at least
        -100 dB; a level of 0 or less counts as -100 dB) placed on the range and clamped to 0..1. */
    static float proportionFor (float level, juce::Range<float> range) noexcept;

    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override
    {
        if (showingTimer.stillShowing())
            repaint();
    }

    static constexpr int intervalMs = 40;

private:
    float readLevel (int channel) const noexcept;

    const LevelMeterSet* meters = nullptr;             // the strip's; the audio thread writes, paint reads
    std::array<const std::atomic<float>*, 2> levels{}; // the caller's; any thread writes, paint reads
    juce::Range<float> dbRange{-80.0f, 0.0f};
    AudioNode* node = nullptr;
    juce::ColourGradient barGradient;
    std::unique_ptr<KW_Slider> slider;
    bool showSlider = true;
    std::array<double, 2> heldLevel{};
    ShowingTimer showingTimer{*this, *this, intervalMs};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioLevelIndicator)
};
