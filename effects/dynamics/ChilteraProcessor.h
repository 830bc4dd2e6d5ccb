#pragma once

#include "effects/filter_modulation/GraphicEQProcessor.h"
#include "effects/filter_modulation/SubBlockMidi.h"
#include "filter_design/Biquad.h"

#include <array>

/** The built-in saturation effect "Chiltera" (type id 38): an inner graphic equaliser, then with
    "Limit" on a normalised tanh saturator followed by the soft clip, then with "Filter" on a two-pole
    low-pass at 8 kHz.

    A new Chiltera starts switched off ("Enabled" 0), as the effect always has.

    Parameters, in this order: "Enabled" and "Mix" (the base's), "Limit" (a switch, 0 at start), "Q"
    (the equaliser's common Q), "Filter" (a switch, 1 at start), then the equaliser's 31 band gains in
    its order. "Q" and the bands are the equaliser's own parameters (shared values, same state keys);
    the equaliser's whole state also travels in the extra state as its child. States that carry a
    compressor child (the effect once kept an idle one) load all the same; it is ignored.

    Threads: process on the audio thread, allocation-free (longer blocks than prepared run in pieces);
    parameters and state on the message and load-save threads.
*/
class ChilteraProcessor : public InternalPlugin
{
public:
    enum ParamIndex
    {
        enabledParam = 0,
        mixParam,
        limitParam,
        qParam,
        filterParam,
        firstBandParam,
        numParams = firstBandParam + GraphicEQProcessor::bandCount
    };

    ChilteraProcessor();
    ~ChilteraProcessor() override;

    static constexpr int chilteraTypeId = 38;
    static constexpr double lowPassHz = 8000.0;

    const juce::String getName() const override { return "Chiltera"; }
    void releaseResources() override {}

    /** Stores the play head and hands it to the equaliser. */
    void setPlayHead (juce::AudioPlayHead* playHead) override;

    void prepare (double sampleRate, int maximumBlockSize) override;

    /** Equaliser, saturator and low-pass on channels 0 and 1 as switched (a mono block runs as channel
        0 alone); a block with a non-finite sample becomes silence and clears the filters. Audio
        thread. */
    void process (juce::AudioBuffer<float>& block, juce::MidiBuffer& midi) override;

    /** A new ChilteraProcessorUI; the caller owns it. Message thread. */
    juce::Component* createEffectUI() override;

    /** The equaliser's state as a child. */
    void loadExtraState (juce::ValueTree tree) override;
    void saveExtraState (juce::ValueTree tree) override;

    MidiParam& getParam (ParamIndex index) const noexcept { return *getParamAt ((int) index); }
    MidiParam& getBandParam (int band) const noexcept { return *getParamAt (firstBandParam + band); }
    GraphicEQProcessor& getEqualiser() noexcept { return equaliser; }
    const Dsp::Biquad& getLowPassDesign() const noexcept { return lowPass; }

    /** x -> tanh (a x) / tanh (a), a = 2^(drive / 6): full scale stays full scale. */
    static float saturate (float x, float driveDecibels) noexcept;

private:
    void processPiece (juce::AudioBuffer<float>& block, int start, int numSamples, juce::MidiBuffer& midi) noexcept;

    GraphicEQProcessor equaliser;        // its parameters also move from the message thread
    juce::AudioBuffer<float> work{2, 0}; // audio thread; sized in prepare
    int maximumPiece = 0;                // set in prepare
    Dsp::Biquad lowPass;
    std::array<Dsp::DirectFormI, 2> lowPassState{}; // audio thread
    SubBlockMidi subBlockMidi;                      // the inner processors' MIDI; audio thread, reserved in prepare
};
