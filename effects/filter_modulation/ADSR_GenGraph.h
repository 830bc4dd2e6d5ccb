#pragma once

#include "dsp/ADSR_Generator.h"
#include "parameters/ADSR_Parameters.h"
#include "widgets/ColorShiftingComponent.h"
#include "widgets/ShowingTimer.h"

#include <array>

class MidiParam;

/** The parameters an envelope editor edits; any of them may be missing (the envelope follower has no
    decay slope), and then the editor leaves that part alone. Not owned; they must outlive the views. */
struct ADSR_Controls
{
    MidiParam* attack = nullptr;
    MidiParam* decay = nullptr;
    MidiParam* sustain = nullptr;
    MidiParam* release = nullptr;
    MidiParam* attackSlope = nullptr;
    MidiParam* decaySlope = nullptr;
    MidiParam* releaseSlope = nullptr;

    /** All seven of a generator's own parameters. */
    static ADSR_Controls of (ADSR_Parameters& parameters) noexcept
    {
        return {&parameters.getAttack(),      &parameters.getDecay(),       &parameters.getSustain(),
                &parameters.getRelease(),     &parameters.getAttackSlope(), &parameters.getDecaySlope(),
                &parameters.getReleaseSlope()};
    }
};

/** The curve view of an envelope generator: the envelope's shape with its three bent slopes and its
    sustain level, the stage that runs now drawn brighter with a glow travelling along it, and drags
    that bend the slope (or move the sustain) of the segment under the pointer.

    It reads the generator's times, level, stage and position (atomics) and the controls' values;
    the only writes are the drags' parameter changes. Repaints every 50 ms while showing and on the
    generator's change messages. Message thread only; the generator must outlive the view.
*/
class ADSR_GenGraph : public ColorShiftingComponent, public juce::ChangeListener, public juce::Timer
{
public:
    enum Segment
    {
        none = 0,
        attackSegment = 1,
        decaySegment = 2,
        sustainSegment = 3,
        releaseSegment = 4
    };

    ADSR_GenGraph (ADSR_Generator* generator, ADSR_Controls controls);
    ~ADSR_GenGraph() override;

    /** Widths of attack, decay, sustain and release as fractions of the whole: with the attack
        followed by the decay the three times share 0.8 and the sustain gets 0.2; otherwise attack and
        release share the whole. All 0 when the times add up to 0. */
    static std::array<float, 4> segmentFractions (float attackMs, float decayMs, float releaseMs,
                                                  bool triggerMode) noexcept;
    /** The segment under x (0..width): the first whose end lies at or right of x; `current` when x lies
        beyond them all. */
    static int segmentAt (float x, float width, const std::array<float, 4>& fractions, int current) noexcept;
    /** The normalised value a drag gives: 100 px cover the whole range, downwards bends a slope down
        and lowers the sustain (which runs the other way on screen). */
    static float dragValue (int segment, float startValue, float pixelsDown) noexcept;

    int getHoveredSegment() const noexcept { return hovered; }
    std::array<float, 4> currentFractions() const noexcept;
    /** The progress along the running stage, 0..1; 0 when idle or sustaining. */
    float stageProgress() const noexcept;

    void paint (juce::Graphics&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override { repaint(); }
    void timerCallback() override;

    static constexpr int intervalMs = 50;

private:
    MidiParam* parameterOf (int segment) const noexcept;
    float normalisedOr (MidiParam* parameter, float fallback) const noexcept;
    float sustainNormalised() const noexcept;

    ADSR_Generator* generator = nullptr;
    ADSR_Controls controls;
    int hovered = none;
    float dragStart = 0.0f;
    ShowingTimer showingTimer{*this, *this, intervalMs};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ADSR_GenGraph)
};
