#pragma once

#include "plugin_base/ProcessorReference.h"
#include "widgets/ColorShiftingComponent.h"
#include "widgets/ShowingTimer.h"

#include <array>

class EnvFollowerProcessor;
class MidiParam;

/** The envelope follower's history: the last 300 block levels (in dB, louder higher) over the lower
    two thirds, the envelope they made (rising with it) over the top third, and, when a threshold
    parameter is bound, the threshold as a line that a click or drag moves.

    Its 40 ms timer, running only while it shows, takes what the follower left in its two graph rings
    (their only reader) and repaints. Message thread only; a follower that has been deleted leaves
    the history standing still.
*/
class EnvGraph : public ColorShiftingComponent, public juce::Timer
{
public:
    static constexpr int historySize = 300;
    static constexpr int intervalMs = 40;

    EnvGraph (EnvFollowerProcessor* processor, MidiParam* threshold);
    ~EnvGraph() override;

    /** Takes what waits in the two rings into the histories. */
    void pullHistory();

    /** The threshold's level in dB that the paint compares with (the bound threshold less 15 dB,
        -100..0), -100 without a threshold. */
    float thresholdFloor() const noexcept;

    /** The normalised threshold a click at y gives: the top is the highest. */
    static float thresholdForY (float y, float height) noexcept;

    const std::array<float, historySize>& getLevels() const noexcept { return levels; }
    const std::array<float, historySize>& getEnvelope() const noexcept { return envelope; }
    int getLevelWriteIndex() const noexcept { return levelIndex; }

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void timerCallback() override;

private:
    void setThresholdFrom (float y);

    ProcessorReference<EnvFollowerProcessor> processor;
    MidiParam* threshold = nullptr;
    std::array<float, historySize> levels, envelope{}; // levels start silent (-100 dB)
    int levelIndex = 0, envelopeIndex = 0;
    ShowingTimer showingTimer{*this, *this, intervalMs};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EnvGraph)
};
