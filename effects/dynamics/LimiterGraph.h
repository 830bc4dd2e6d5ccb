#pragma once

#include "plugin_base/ProcessorReference.h"
#include "plugin_base/ProcessorServices.h"
#include "widgets/ColorShiftingComponent.h"
#include "widgets/ShowingTimer.h"

#include <array>
#include <memory>

class CompressorProcessor;
class LimiterProcessor;
class SampleFifo;

/** The large view of the limiter's editor: the level histories of its three stages (Comp, Exp,
    Gate) with their Thresholds as lines, in one of two pictures chosen by its button. By default a
    drifting trail in which the newest levels enter at the left edge and older ones slide towards the
    right and the bottom through a feedback picture; with the button on, one band per stage showing
    its input level as a faint area and its output level as a line.

    It reads each stage's first-channel input and output history rings (the audio thread writes them,
    this view is their only reader) and the Thresholds. Every 40 ms while it shows it repaints, and
    only while the shared play head reports that the transport plays (the stages record only then).
    Message thread only; a limiter that has been deleted leaves the view dark.
*/
class LimiterGraph : public ColorShiftingComponent, public juce::Timer
{
public:
    explicit LimiterGraph (LimiterProcessor& limiter);
    ~LimiterGraph() override;

    static constexpr int historyLength = 300;
    static constexpr int intervalMs = 40;

    /** The rings, in the order the band view keeps them: Comp input, Comp output, Exp input, Exp
        output, Gate input, Gate output. The trail view keeps Comp, Gate, Exp. */
    static std::array<SampleFifo*, 6> ringsInBandOrder (LimiterProcessor&);
    static std::array<SampleFifo*, 6> ringsInTrailOrder (LimiterProcessor&);

    /** The stage colours: Comp cadet blue, Exp goldenrod, Gate dark magenta. */
    static juce::Colour stageColour (int stage) noexcept;

    /** The trail view's total drift after c new points: 0.995^(c - 1) across and 0.9995^(c - 1)
        down (1 and 1 for no new point). */
    static juce::Point<float> cumulativeDrift (int newPoints) noexcept;

    bool isBandView() const noexcept { return viewButton.getToggleState(); }
    juce::Button& getViewButton() noexcept { return viewButton; }
    /** A value of one of the view's own arrays (dB); 0 outside them. */
    float getHistoryValue (int array, int index) const noexcept;
    int getWriteIndex (int array) const noexcept { return writeIndices[(size_t) array]; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;

private:
    void paintBands (juce::Graphics&, LimiterProcessor&);
    void paintTrail (juce::Graphics&, LimiterProcessor&);
    void paintThresholds (juce::Graphics&, LimiterProcessor&, bool inBands);
    void paintVignette (juce::Graphics&);

    ProcessorReference<LimiterProcessor> limiter;
    std::shared_ptr<ProcessorServices> sharedData = ProcessorServices::getShared();
    juce::DrawableButton viewButton{"timeGraph", juce::DrawableButton::ImageOnButtonBackground};
    std::array<std::array<float, historyLength>, 6> histories{};
    std::array<int, 6> writeIndices{};
    std::array<juce::Point<float>, 6> lastPoints{};
    juce::Image feedback{juce::Image::ARGB, 400, 400, true}; // P: last frame, drawn drifted into the next
    juce::Image frame{juce::Image::ARGB, 400, 400, true};    // Q: the frame being drawn
    ShowingTimer showingTimer{*this, *this, intervalMs};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LimiterGraph)
};
