#pragma once

#include "plugin_base/ProcessorServices.h"
#include "widgets/ColorShiftingComponent.h"
#include "widgets/ShowingTimer.h"

#include <memory>

class ChanceSequence;

/** The editor panel of a chance sequence: the sixteen step probabilities as bars over four beat
    bands, drawn with the mouse (the top edge is 100 %, the bottom 0 %), the step that fired last
    lit, and a line where the shared play head is in the bar.

    The chance gate's and the Glitch Machine's editors place one bound to their processor's sequence.
    Probabilities are written straight into the sequence (single atomics the audio thread reads); the
    last hit and the play head are read the same way. Repaints every 100 ms while it shows. Message
    thread only; the sequence must outlive the panel.
*/
class ChanceSequenceUI : public ColorShiftingComponent, public juce::Timer
{
public:
    explicit ChanceSequenceUI (ChanceSequence& sequence);
    ~ChanceSequenceUI() override;

    /** The step under x and the probability of y in a panel of that size; step -1 for an x left or
        right of the panel. */
    struct StepValue
    {
        int step = -1;
        float probability = 0.0f;
    };
    static StepValue stepAt (juce::Point<float> position, int width, int height) noexcept;

    /** Where the play line is, 0..1 of the bar: the quarter-note position modulo the beats per bar. */
    static float barPhase (const juce::AudioPlayHead::PositionInfo& position) noexcept;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void timerCallback() override;

    static constexpr int intervalMs = 100;

private:
    void setFromMouse (const juce::MouseEvent&);

    ChanceSequence& sequence;
    std::shared_ptr<ProcessorServices> sharedData = ProcessorServices::getShared();
    ShowingTimer showingTimer{*this, *this, intervalMs};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChanceSequenceUI)
};
