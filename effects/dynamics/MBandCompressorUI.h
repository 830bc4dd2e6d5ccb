#pragma once

#include "plugin_base/ProcessorReference.h"
#include "widgets/ColorShiftingComponent.h"
#include "widgets/KW_Slider.h"
#include "widgets/ShowingTimer.h"

#include <memory>

class MBandCompressorProcessor;

/** The band meters of the multiband compressor: one row per band (high at the top, low at the
    bottom), each with the band's level after its compressor as a bar that turns from green to red,
    and its threshold as a box from the threshold to the right edge, darkening towards black the
    harder the band's ratio. Levels and thresholds share one scale, -40 .. 0 dB across the bar, so a
    level crosses the box's edge where the band starts to compress. Dragging in a row moves that
    band's threshold.

    It reads the band compressors' end-of-block levels (atomics the audio thread writes) every 50 ms
    while it shows. Message thread only.
*/
class BandedAudioLevelIndicators : public ColorShiftingComponent, public juce::Timer
{
public:
    explicit BandedAudioLevelIndicators (MBandCompressorProcessor&);
    ~BandedAudioLevelIndicators() override;

    /** x of a level in dB on the meter's scale: 10 at -40 dB, width - 10 at 0 dB. */
    static float xForDb (float decibels, int width) noexcept;
    /** The level in dB at an x (the inverse of xForDb). */
    static float dbForX (float x, int width) noexcept;
    /** The band a row shows (0 high, 1 mid, 2 low, as BandSplitter numbers them: 2, 1, 0), or -1 for
        a y outside the three rows. */
    static int bandAtY (float y, int height) noexcept;
    /** The threshold box of a row whose top is top: from the threshold's x (inside the view whatever
        the threshold) to the right edge, 30 high, 5 below the row's top. */
    static juce::Rectangle<float> thresholdBox (float thresholdDb, int width, float top) noexcept;

    void mouseDrag (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void timerCallback() override;

    static constexpr int intervalMs = 50;

private:
    ProcessorReference<MBandCompressorProcessor> processor;
    ShowingTimer showingTimer{*this, *this, intervalMs};
};

/** The multiband compressor's editor: the band meters, the band mix and the low band's ratio. */
class MBandCompressorUI : public ColorShiftingComponent
{
public:
    explicit MBandCompressorUI (MBandCompressorProcessor&);

    BandedAudioLevelIndicators& getMeters() noexcept { return meters; }

    void paint (juce::Graphics&) override;
    void resized() override;

    static constexpr int initialWidth = 400;
    static constexpr int initialHeight = 200;

private:
    BandedAudioLevelIndicators meters;
    KW_Slider midMix, hiMix, loRatio;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MBandCompressorUI)
};
