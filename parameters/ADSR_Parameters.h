#pragma once

#include "dsp/ADSR_Generator.h"
#include "parameters/MidiParam.h"
#include "parameters/ParameterContext.h"

#include <memory>

/** The seven automatable parameters of an envelope generator and their binding to it: "Attack",
    "Decay", "Sustain", "Release" and the three "Slope"s. Every change of a parameter's value (or of
    its unit, when the user switches a time to "meas") is handed to the generator at once, on the
    thread that made it; measure-based times take their tempo from the shared play head.

    Owners re-expose the parameters they show by sharing the value objects of these members, and
    keep their state with `saveState` / `loadState` inside their own state.
*/
class ADSR_Parameters : private ParameterValueObject::Listener
{
public:
    explicit ADSR_Parameters (ADSR_Generator& generator,
                              std::shared_ptr<ParameterContext> context = ParameterContext::getShared());
    ~ADSR_Parameters() override;

    /** Switches "Sustain" to percent, 0..100, no skew (the envelope follower). Message thread. */
    void setSustainInPercent();

    /** The states of "Attack", "Decay", "Sustain" and "Release"; the slopes are not kept here. */
    void saveState (juce::ValueTree tree);
    /** Reads them back, then gives "Attack" 0.1..6000, "Decay" 0.1..6000 and "Release" 1..6000 ms. */
    void loadState (const juce::ValueTree& tree);

    /** Hands every parameter to the generator again. */
    void applyAll();

    MidiParam& getAttack() noexcept { return *attack; }
    MidiParam& getDecay() noexcept { return *decay; }
    MidiParam& getSustain() noexcept { return *sustain; }
    MidiParam& getRelease() noexcept { return *release; }
    MidiParam& getAttackSlope() noexcept { return *attackSlope; }
    MidiParam& getDecaySlope() noexcept { return *decaySlope; }
    MidiParam& getReleaseSlope() noexcept { return *releaseSlope; }

private:
    void valueObjectChanged (ParameterValueObject& changed) override;
    void valueObjectFlagsChanged (ParameterValueObject& changed) override { valueObjectChanged (changed); }
    void apply (MidiParam& parameter);

    ADSR_Generator& generator;
    std::shared_ptr<ParameterContext> context; // keeps the shared play head's owner alive

    std::unique_ptr<MidiParam> attack, decay, sustain, release, attackSlope, decaySlope, releaseSlope;
};
