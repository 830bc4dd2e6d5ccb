#pragma once

#include "dsp/SampleFifo.h"
#include "effects/dynamics/CompressorProcessor.h"
#include "effects/dynamics/HarmonicShaper.h"
#include "effects/filter_modulation/MultiBandEQProcessor.h"
#include "effects/filter_modulation/SubBlockMidi.h"
#include "filter_design/Biquad.h"
#include "plugin_base/InternalPlugin.h"

#include <array>

/** The built-in effect "Overdrive 5" (type id 18): input gain, a "Fatten" power curve and the soft
    clip; to that it adds four harmonic shapers of orders 2 to 5, mixed by "Dist B" .. "Dist E",
    DC-blocked (5 Hz high-pass) and soft-clipped; then an inner multiband equaliser, an inner
    compressor, the output gain and a decimated mono copy of the output for the editor's scope.

    A new overdrive starts switched off ("Enabled" 0) and passes audio untouched until it is switched
    on. Shapers whose amount is 0 are not run.

    Parameters, in this order: "Enabled" and "Mix" (the base's), "Pre Gain" (-100..24 dB), "Fatten",
    "Dist B", "Dist C", "Dist D", "Dist E" (0..100 %), "Lo", "Mid", "Mid-Hi", "Hi" (the equaliser's
    "Low", "Mid", "Mid Hi" and "Hi" under these names), "Threshold", "Ratio" (the compressor's) and
    "Gain" (0..24 dB). The six borrowed ones share the inner parameters' values: moving either moves
    both. The inner stages' whole states travel in the extra state as their own children.

    Threads: process on the audio thread (no allocation: the work buffers are sized in prepare and
    longer blocks are processed in pieces); parameters and state on the message and load-save threads;
    the scope ring has this processor as its only writer and the editor as its only reader.
*/
class OverdriveProcessor : public InternalPlugin
{
public:
    enum ParamIndex
    {
        enabledParam = 0,
        mixParam,
        preGainParam,
        fattenParam,
        distBParam,
        distCParam,
        distDParam,
        distEParam,
        loParam,
        midParam,
        midHiParam,
        hiParam,
        thresholdParam,
        ratioParam,
        gainParam,
        numParams
    };

    OverdriveProcessor();
    ~OverdriveProcessor() override;

    static constexpr int overdriveTypeId = 18;
    static constexpr int numShapers = 4;
    static constexpr int scopeDecimation = 10;

    const juce::String getName() const override { return "Overdrive 5"; }
    void releaseResources() override {}

    /** Stores the play head and hands it to the inner compressor and equaliser. */
    void setPlayHead (juce::AudioPlayHead* playHead) override;

    void prepare (double sampleRate, int maximumBlockSize) override;

    /** The drive chain on channels 0 and 1 (a mono block is driven as channel 0 alone); a block with
        a non-finite sample becomes silence and clears the filters' history. Audio thread. */
    void process (juce::AudioBuffer<float>& block, juce::MidiBuffer& midi) override;

    /** A new OverdriveUI; the caller owns it. Message thread. */
    juce::Component* createEffectUI() override;

    /** After a load "Pre Gain" is always -100..24 dB with 0 dB in the middle, whatever an older state
        stored for it. */
    void loadExtraState (juce::ValueTree tree) override;
    /** The inner compressor's and then the inner equaliser's state, as children. */
    void saveExtraState (juce::ValueTree tree) override;

    MidiParam& getParam (ParamIndex index) const noexcept { return *getParamAt ((int) index); }
    HarmonicShaper& getShaper (int index) noexcept { return shapers[(size_t) index]; }
    CompressorProcessor& getCompressor() noexcept { return compressor; }
    MultiBandEQProcessor& getEqualiser() noexcept { return equaliser; }
    /** The DC blocker, normalised to the prepared rate. */
    const Dsp::Biquad& getDcBlockerDesign() const noexcept { return dcBlocker; }

    /** x -> sign (x) |x|^(1 / (2f + 1)), f the normalised "Fatten" (0 leaves x as it is). */
    static float fatten (float x, float amount) noexcept;

    /** Every 10th output sample (the mean of both channels), for the editor's scope. */
    SampleFifo scopeRing;

private:
    void processPiece (juce::AudioBuffer<float>& block, int start, int numSamples, juce::MidiBuffer& midi) noexcept;
    void imposePreGainDefinition();
    void resetHistory() noexcept;

    std::array<HarmonicShaper, numShapers> shapers;
    juce::AudioBuffer<float> shaperBuffer, harmonicSum, workBuffer; // sized in prepare; audio thread
    CompressorProcessor compressor;                                 // its parameters also move from the message thread
    MultiBandEQProcessor equaliser;                                 // likewise
    Dsp::Biquad dcBlocker;
    std::array<Dsp::DirectFormI, 2> dcState{}; // audio thread
    int maximumPiece = 0;                      // set in prepare
    int scopePhase = 0;                        // audio thread
    SubBlockMidi subBlockMidi;                 // the inner processors' MIDI; audio thread, reserved in prepare
};
