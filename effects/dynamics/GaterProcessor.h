#pragma once

#include "dsp/ADSR_Generator.h"
#include "dsp/ChanceSequence.h"
#include "parameters/ADSR_Parameters.h"
#include "plugin_base/AudioNode.h"
#include "plugin_base/InternalPlugin.h"

/** The built-in effect "Chance Gate" (type id 29): chops the signal in time with the tempo. At every
    new sixteenth-note step of the shared play head a per-step probability decides whether the gate
    opens (its envelope restarts from silence) or closes (the envelope releases from where it is).
    The envelope drives the "Volume" of a channel strip of the gate's own, through which every block
    passes; the strip's 10 ms ramps smooth the once-per-block level changes.

    Only a change of step between blocks counts: a stopped transport keeps the gate as it is, and
    steps skipped inside one long block are not evaluated. Positions before the start give negative
    steps, which never fire.

    Parameters, in this order: the envelope's "Attack" and "Release". The envelope goes from its
    attack straight to the sustain level; its other settings are not shown or stored. The step
    probabilities are stored as "prob0" .. "prob15".

    Threads: process on the audio thread; the gate writes "Mix" and the strip's "Volume" there without
    host notification (they are the effect's working values, not user automation); the probabilities
    are single atomics an editor writes from the message thread.
*/
class GaterProcessor : public InternalPlugin
{
public:
    enum ParamIndex
    {
        attackParam = 0,
        releaseParam,
        numParams
    };

    GaterProcessor();
    ~GaterProcessor() override;

    static constexpr int gaterTypeId = 29;
    static constexpr int stepsPerQuarter = 4;

    const juce::String getName() const override { return "Chance Gate"; }
    void releaseResources() override {}

    void prepare (double sampleRate, int maximumBlockSize) override;

    /** One step decision (when the step changed), the envelope moved on by the block, the gate strip
        applied to channels 0 and 1. A block with a non-finite sample becomes silence. Audio thread. */
    void process (juce::AudioBuffer<float>& block, juce::MidiBuffer& midi) override;

    /** A new GaterMachineUI; the caller owns it. Message thread. */
    juce::Component* createEffectUI() override;

    void loadExtraState (juce::ValueTree tree) override { chances.loadState (tree); }
    void saveExtraState (juce::ValueTree tree) override { chances.saveState (tree); }

    /** The sixteenth step of a position in quarter notes: trunc (4 p) remainder 16, negative before 0. */
    static int stepAt (double quarterNotes) noexcept;

    MidiParam& getParam (ParamIndex index) const noexcept { return *getParamAt ((int) index); }
    ChanceSequence& getChances() noexcept { return chances; }
    ADSR_Generator& getEnvelope() noexcept { return envelope; }
    AudioNode& getGateNode() noexcept { return gateNode; }

private:
    AudioNode gateNode;
    ChanceSequence chances;
    ADSR_Generator envelope;
    ADSR_Parameters envelopeParams{envelope};
    double lastPosition = 0.0; // audio thread
};
