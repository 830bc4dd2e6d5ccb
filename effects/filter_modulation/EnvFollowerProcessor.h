#pragma once

#include "dsp/SampleFifo.h"
#include "dsp/ADSR_Generator.h"
#include "parameters/ADSR_Parameters.h"
#include "plugin_base/InternalPlugin.h"

#include <atomic>

/** The envelope follower ("Envelope Follower", type id 1): measures each block's level, compares it
    with "Threshold" and drives an envelope generator from that, so that its envelope rises while the
    input is loud and falls when it gets quiet. The audio passes untouched; the envelope is the result,
    read by the owner (the modulated filter) right after the block.

    A block louder than the threshold starts the attack unless the envelope is already running; a
    quieter one releases a running envelope; a block exactly at the threshold only moves it on. The
    level is the mean of the two channels' RMS in decibels (-100 for silence; a mono block reuses the
    right channel's last level).

    Parameters, in this order: "Mode" (stored, not read here), "Threshold" (-100..-6 dB), and the
    generator's "Attack", "Decay", "Sustain" (in percent), "Release", "Attack Slope", "Release Slope".
    Once per block the level in decibels and the envelope go into the two graph rings for the
    follower's views.

    Threads: process on the audio thread, which alone writes the envelope, the levels and the rings;
    any thread may read the envelope and levels; parameters on the message thread.
*/
class EnvFollowerProcessor : public InternalPlugin
{
public:
    enum ParamIndex
    {
        modeParam = 0,
        thresholdParam,
        attackParam,
        decayParam,
        sustainParam,
        releaseParam,
        attackSlopeParam,
        releaseSlopeParam,
        numParams
    };

    EnvFollowerProcessor();
    ~EnvFollowerProcessor() override;

    static constexpr int followerTypeId = 1;
    static constexpr int graphRingSize = 512;

    const juce::String getName() const override { return "Envelope Follower"; }
    void releaseResources() override {}

    void prepare (double sampleRate, int maximumBlockSize) override;

    /** Measures the block and moves the envelope on; the block leaves as it came, unless it holds a
        non-finite sample, which makes it silence (and leaves the envelope to run on as if quiet).
        Audio thread. */
    void process (juce::AudioBuffer<float>& block, juce::MidiBuffer& midi) override;

    /** The effect's own editor. Message thread. */
    juce::Component* createEffectUI() override;

    void parameterValueChanged (int parameterIndex, float newValue) override;

    /** The envelope after the last block, 0..1 (stored for both channels). Any thread. */
    float getEnvelope (int channel) const noexcept;
    /** RMS of channel 0 or 1 of the last block. Any thread. */
    float getLevel (int channel) const noexcept;

    ADSR_Generator& getGenerator() noexcept { return generator; }
    MidiParam& getParam (ParamIndex index) const noexcept { return *getParamAt ((int) index); }

    /** Level in decibels and envelope, one value per block: the views' rings. */
    SampleFifo levelRing, envelopeRing;

private:
    ADSR_Generator generator;
    ADSR_Parameters generatorParams{generator};                 // the generator's own parameters, re-exposed above
    std::atomic<float> envelopeLeft{0.0f}, envelopeRight{0.0f}; // audio thread writes; any thread reads
    std::atomic<float> levelLeft{0.0f}, levelRight{0.0f};       // audio thread writes; any thread reads
};
