#pragma once

#include "effects/filter_modulation/WaveGenProcessor.h"

/** The tremolo ("Tremolo", type id 34): the level of a stereo signal follows an embedded LFO whose rate
    can follow the tempo.

    The gain is 0.5 x (1 - d + 0.7079 x d x wave), d the normalised "Depth" and 0.7079 the LFO's
    centre-pan level, limited below at 0: half level at zero depth, and at full depth a swing up to
    0.354 that rests at silence through the wave's lower half rather than flipping the signal's
    polarity. While the transport plays and "Freq" counts measures, the LFO is pulled to its bar
    position at every block.

    Parameters, in this order: "Mix" (the base's, not applied by the effect), "Depth" (the LFO's
    "Amp"), "Freq" (the LFO's rate: 1/256 to 1/2 measure per cycle, in measures from the start) and
    "Skew" (the LFO's warp).

    Threads: process on the audio thread; parameters and state on the message and load-save threads.
*/
class TremoloProcessor : public InternalPlugin
{
public:
    TremoloProcessor();
    ~TremoloProcessor() override;

    static constexpr int tremoloTypeId = 34;

    const juce::String getName() const override { return "Tremolo"; }
    void releaseResources() override {}

    void prepare (double sampleRate, int maximumBlockSize) override;

    /** Multiplies channels 0 and 1 by the LFO gain; a block with a non-finite sample becomes silence.
        Audio thread. */
    void process (juce::AudioBuffer<float>& block, juce::MidiBuffer& midi) override;

    /** Stores the play head and hands it to the LFO. */
    void setPlayHead (juce::AudioPlayHead* playHead) override;

    /** The effect's own editor. Message thread. */
    juce::Component* createEffectUI() override;

    /** The LFO's whole state travels as its child. */
    void loadExtraState (juce::ValueTree tree) override;
    void saveExtraState (juce::ValueTree tree) override;

    WaveGenProcessor& getLfo() noexcept { return lfo; }

private:
    void processChunk (juce::AudioBuffer<float>& block, int start, int numSamples) noexcept;

    WaveGenProcessor lfo;
    float lastDepth = 0.0f; // audio thread: the depth the last block ended on (the LFO fades in from 0)
};
