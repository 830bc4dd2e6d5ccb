#pragma once

#include "effects/filter_modulation/AutoFilterProcessor.h"
#include "effects/filter_modulation/EnvFollowerProcessor.h"
#include "effects/filter_modulation/SubBlockMidi.h"

/** The envelope-modulated filter "Warpulse" (type id 20): an envelope follower measures the input and
    its envelope E, once per block, drives five modulation amounts over an auto filter: the mix, the
    cutoff, the resonance, the LFO rate and the LFO amount.

    Each "Mod" (-100..100 %) is the depth by which E moves its target from the target's own setting:
    the cutoff through the filter's external sweep (100 % at full envelope raises it by the whole
    normalised range), the others through their parameters' modulation inputs. "Track Mode" lets the
    envelope follow the level (attack straight to sustain); "Trigger Mode" fires the whole envelope at
    each threshold crossing, and only then are "Decay" and "Sustain" in use.

    Parameters, in this order: "Mix" (the filter's, not applied by any frame), "Track Mode"/"Trigger
    Mode", "Threshold", "Attack", "Decay", "Sustain", "Release", "Attack Slope", "Release Slope",
    "Mix Mod", "Freq Mod", "Res Mod", "LFO F Mod", "LFO Amp Mod", "Base" (the filter's cutoff), "Res",
    "Freq" (LFO rate), "Amp" (LFO amount), "Skew", "Phase". The state holds both inner blocks' states;
    a loaded "Threshold" is kept.

    Threads: process on the audio thread; the mode switch and state on the message and load-save
    threads.
*/
class WarpulseProcessor : public InternalPlugin
{
public:
    enum ParamIndex
    {
        mixParam = 0,
        modeParam,
        thresholdParam,
        attackParam,
        decayParam,
        sustainParam,
        releaseParam,
        attackSlopeParam,
        releaseSlopeParam,
        mixModParam,
        freqModParam,
        resModParam,
        lfoFreqModParam,
        lfoAmpModParam,
        baseParam,
        resParam,
        lfoFreqParam,
        lfoAmpParam,
        skewParam,
        phaseParam,
        numParams
    };

    WarpulseProcessor();
    ~WarpulseProcessor() override;

    static constexpr int warpulseTypeId = 20;

    const juce::String getName() const override { return "Warpulse"; }
    void releaseResources() override {}

    void prepare (double sampleRate, int maximumBlockSize) override;

    /** Follower, modulation, filter. A block with a non-finite sample becomes silence and clears the
        filter's history. Audio thread. */
    void process (juce::AudioBuffer<float>& block, juce::MidiBuffer& midi) override;

    /** Stores the play head and hands it to both inner blocks. */
    void setPlayHead (juce::AudioPlayHead* playHead) override;

    /** The effect's own editor. Message thread. */
    juce::Component* createEffectUI() override;

    void loadExtraState (juce::ValueTree tree) override;
    void saveExtraState (juce::ValueTree tree) override;
    void parameterValueChanged (int parameterIndex, float newValue) override;

    /** The follower's envelope of the last block (mean of its two stored values). Any thread. */
    float getEnvelope() const noexcept;

    MidiParam& getParam (ParamIndex index) const noexcept { return *getParamAt ((int) index); }
    EnvFollowerProcessor& getFollower() noexcept { return follower; }
    AutoFilterProcessor& getFilter() noexcept { return filter; }

private:
    /** Names parameter 1 after the mode, sets the generator's trigger mode and enables "Decay" and
        "Sustain" in trigger mode. Message thread. */
    void applyMode();
    void processChunk (juce::AudioBuffer<float>& block, int start, int numSamples, juce::MidiBuffer& midi) noexcept;

    EnvFollowerProcessor follower;
    AutoFilterProcessor filter;
    juce::AudioBuffer<float> work{2, 512}; // audio thread; sized in prepare
    SubBlockMidi subBlockMidi;             // the inner processors' MIDI; audio thread, reserved in prepare
};
