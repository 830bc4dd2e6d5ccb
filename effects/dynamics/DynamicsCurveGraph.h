#pragma once

#include "plugin_base/ProcessorReference.h"
#include "widgets/ColorShiftingComponent.h"
#include "widgets/ShowingTimer.h"

#include <memory>

class CompressorProcessor;

/** The transfer-curve view of one compressor: the static input-to-output curve of its current
    settings with a glow along it, a fading trail of the live operating point (detector input level
    against output level), a bar of the detector envelope, and a drag that sets Threshold (up) and
    Ratio (across). The compressor editor shows it for its own compressor; the drive and saturation
    editors for the compressor inside their effect.

    It repaints every 40 ms while it shows, and each paint lets the compressor rebuild its curve first
    (only when a setting changed). It reads the curve (message thread), the levels and the envelope (atomics the audio
    thread writes) without a lock; a compressor that has been deleted leaves the view drawing its
    background. Message thread only.
*/
class DynamicsCurveGraph : public ColorShiftingComponent, public juce::Timer
{
public:
    explicit DynamicsCurveGraph (CompressorProcessor& compressor);
    ~DynamicsCurveGraph() override;

    /** The normalised Threshold (1 - y / height) and Ratio (x / width) of a point of the view, each
        clamped to 0..1: the top edge is the highest threshold, the right edge the highest ratio. */
    static juce::Point<float> dragValues (juce::Point<float> position, int width, int height) noexcept;

    /** Where the operating point lands in a picture of the given size: input and output in dB
        across and up a scale of floorDb (the Threshold's lowest setting) .. 0 dB. */
    static juce::Point<float> trailPoint (float inputDb, float outputDb, float floorDb, int width, int height) noexcept;

    /** The envelope bar's height: 5 pixels at 0 dB, the whole height less 5 at floorDb and below. */
    static float envelopeBarHeight (float envelopeDb, float floorDb, int height) noexcept;

    const juce::Image& getTrail() const noexcept { return trail; }

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;

    static constexpr int intervalMs = 40;

private:
    void setFromMouse (const juce::MouseEvent&);
    void paintCurve (juce::Graphics&, const juce::Path& curve, int mode);
    void addTrailDot (const CompressorProcessor&, float floorDb);
    void paintEnvelopeBar (juce::Graphics&, const CompressorProcessor&, float floorDb);

    ProcessorReference<CompressorProcessor> compressor;
    juce::Image trail{juce::Image::ARGB, 400, 400, true};
    std::unique_ptr<juce::Graphics> trailGraphics;
    bool gestureOpen = false;
    ShowingTimer showingTimer{*this, *this, intervalMs};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DynamicsCurveGraph)
};
