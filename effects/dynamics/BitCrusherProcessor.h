#pragma once

#include "dsp/SampleFifo.h"
#include "effects/filter_modulation/AutoFilterProcessor.h"
#include "effects/filter_modulation/SubBlockMidi.h"
#include "plugin_base/InternalPlugin.h"

#include <array>

/** The built-in effect "BitCrusher" (type id 17): reduces a stereo signal's resolution in amplitude
    ("Bits": each sample is cut toward zero onto a multiple of 1 / 2^bits) and in time ("Rate Redux":
    sample hold in groups that run on across blocks, so the sound does not depend on the host's
    block size), adds Gaussian noise ("Noise", in dB) that either follows the crushed signal ("Noise
    Mode" 1) or hisses on its own (0), filters that noise through an inner auto filter whose controls
    appear as "Filter ..." parameters, and widens or narrows the stereo image ("Spread", 100 % leaves
    it as it is).

    The noise comes from one generator per instance, seeded once at construction. A mono block is
    crushed as channel 0 duplicated, so nothing stale from an earlier stereo block reaches the output.
    Until the shared sample rate is known (no main processor prepared yet) blocks pass untouched.

    Parameters, in this order: "Enabled", "Mix" (the base's), "Noise", "Bits", "Rate Redux", "Noise
    Mode", the eight inner filter parameters as "Filter Enabled", "Filter Mix", "Filter Freq",
    "Filter Res", "Filter LFO Freq", "Filter LFO %", "Filter Warp", "Filter Phase" (group "Filter"
    for the last seven), and "Spread" (0..200 %).

    Threads: process on the audio thread (buffers sized in prepare; longer blocks in pieces);
    parameters and state on the message and load-save threads; each scope ring has this processor as
    its only writer and the editor's scope as its only reader.
*/
class BitCrusherProcessor : public InternalPlugin
{
public:
    enum ParamIndex
    {
        enabledParam = 0,
        mixParam,
        noiseParam,
        bitsParam,
        rateReduxParam,
        noiseModeParam,
        firstFilterParam,
        spreadParam = firstFilterParam + (int) AutoFilterProcessor::lfoPhaseParam + 1,
        numParams
    };

    BitCrusherProcessor();
    ~BitCrusherProcessor() override;

    static constexpr int bitCrusherTypeId = 17;
    static constexpr int scopeCapacity = 1000;
    static constexpr int scopeDecimation = 10;

    const juce::String getName() const override { return "BitCrusher"; }
    void releaseResources() override {}

    void setPlayHead (juce::AudioPlayHead* playHead) override;
    void prepare (double sampleRate, int maximumBlockSize) override;

    /** Crush, noise, spread and scope feed. A block with a non-finite sample becomes silence.
        Audio thread. */
    void process (juce::AudioBuffer<float>& block, juce::MidiBuffer& midi) override;

    /** A new BitCrusherUI; the caller owns it. Message thread. */
    juce::Component* createEffectUI() override;

    /** The inner filter's state travels as the child "filter"; after a load "Bits" is again 2..24 and
        "Rate Redux" 1..200, and a change message tells the editor. */
    void loadExtraState (juce::ValueTree tree) override;
    void saveExtraState (juce::ValueTree tree) override;

    MidiParam& getParam (ParamIndex index) const noexcept { return *getParamAt ((int) index); }
    AutoFilterProcessor& getFilter() noexcept { return noiseFilter; }

    /** x cut toward zero onto a multiple of step (the sign is kept). */
    static float quantise (float x, float step) noexcept;

    /** Every 10th sample of the left and right output, for the editor's stereo scope. */
    SampleFifo leftScope, rightScope;

private:
    void processPiece (juce::AudioBuffer<float>& block, juce::MidiBuffer& midi, int start, int numSamples) noexcept;
    void imposeRanges();
    float nextGaussian() noexcept;

    AutoFilterProcessor noiseFilter;
    juce::AudioBuffer<float> noiseBuffer{2, 512}, crushBuffer{2, 512}; // sized in prepare; audio thread
    int maximumPiece = 0;                                              // set in prepare
    int scopePhase = 0;                                                // audio thread

    // The hold group in progress (audio thread): samples of it already played, and what it holds.
    int holdPosition = 0;
    std::array<float, 2> heldSamples{};

    // The noise source: audio thread only after construction. Box-Muller makes values in pairs; the
    // second of a pair waits for the next call.
    juce::Random random;
    float spareGaussian = 0.0f;
    bool hasSpare = false;
    SubBlockMidi subBlockMidi; // the inner processors' MIDI; audio thread, reserved in prepare
};
