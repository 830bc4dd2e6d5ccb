#pragma once

#include "effects/dynamics/CompressorProcessor.h"
#include "effects/filter_modulation/SubBlockMidi.h"

/** The limiter ("Limiter", type id 16): three compressors in series on the block, Comp (compress
    downward), Gate (expand downward) and Exp (compress upward, at most +40 dB), in that order, with
    fourteen of their parameters shown as its own.

    "Pregain" and "Post Gain" are the Comp stage's, so the pre-gain acts before the Comp stage and the
    post-gain after it, ahead of the Gate and Exp stages. The stages' other settings (modes, knee,
    window, lookahead, automatic release...) are fixed at construction and not stored.

    Parameters, in this order: "Pregain", "Comp Threshold", "Comp Ratio", "Comp Attack", "Comp
    Release", "Exp Threshold", "Exp Ratio", "Exp Attack", "Exp Release", "Gate Threshold", "Gate Ratio",
    "Gate Attack", "Gate Release", "Post Gain".

    Threads: process on the audio thread; the stages' levels and curves are read by the views as the
    compressor's are.
*/
class LimiterProcessor : public InternalPlugin
{
public:
    enum ParamIndex
    {
        pregainParam = 0,
        compThresholdParam,
        compRatioParam,
        compAttackParam,
        compReleaseParam,
        expThresholdParam,
        expRatioParam,
        expAttackParam,
        expReleaseParam,
        gateThresholdParam,
        gateRatioParam,
        gateAttackParam,
        gateReleaseParam,
        postGainParam,
        numParams
    };

    static constexpr int limiterTypeId = 16;

    LimiterProcessor();
    ~LimiterProcessor() override;

    const juce::String getName() const override { return "Limiter"; }
    void releaseResources() override {}

    /** Stores the play head and hands it to the Comp, Exp and Gate stages. */
    void setPlayHead (juce::AudioPlayHead* playHead) override;

    void prepare (double sampleRate, int maximumBlockSize) override;

    /** Comp, then Gate, then Exp, each through its whole block frame. Audio thread. */
    void process (juce::AudioBuffer<float>& block, juce::MidiBuffer& midi) override;

    /** A new LimiterUI; the caller owns it. Message thread. */
    juce::Component* createEffectUI() override;

    CompressorProcessor& getCompStage() noexcept { return comp; }
    CompressorProcessor& getExpStage() noexcept { return exp; }
    CompressorProcessor& getGateStage() noexcept { return gate; }
    MidiParam& getParam (ParamIndex index) const noexcept { return *getParamAt ((int) index); }

private:
    CompressorProcessor comp, exp, gate;
    SubBlockMidi subBlockMidi; // the inner processors' MIDI; audio thread, reserved in prepare
};
