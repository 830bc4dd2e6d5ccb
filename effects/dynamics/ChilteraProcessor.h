#pragma once

#include "filter_design/Biquad.h"
#include "plugin_base/InternalPlugin.h"

#include <array>

/** The built-in saturation effect "Chiltera" (type id 38): with "Limit" on, a normalised tanh
    saturator followed by the soft clip; with "Filter" on, a two-pole low-pass at 8 kHz.

    A new Chiltera starts switched off ("Enabled" 0), as the effect always has.

    Parameters, in this order: "Enabled" and "Mix" (the base's), "Limit" (a switch, 0 at start), "Q"
    (the graphic equaliser's common Q), "Filter" (a switch, 1 at start). The graphic equaliser's band
    gains follow from index 5 on once the equaliser stage is part of the chain; until then "Q" is
    stored and automatable but does not act on the sound.

    Threads: process on the audio thread, allocation-free; parameters and state on the message and
    load-save threads.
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
        numParams
    };

    ChilteraProcessor();
    ~ChilteraProcessor() override;

    static constexpr int chilteraTypeId = 38;
    static constexpr double lowPassHz = 8000.0;

    const juce::String getName() const override { return "Chiltera"; }
    void releaseResources() override {}

    void prepare (double sampleRate, int maximumBlockSize) override;

    /** Saturator and low-pass on channels 0 and 1 as switched; a block with a non-finite sample
        becomes silence and clears the filters. Audio thread. */
    void process (juce::AudioBuffer<float>& block, juce::MidiBuffer& midi) override;

    juce::Component* createEffectUI() override { return nullptr; }
    juce::AudioProcessorEditor* createEditor() override { return new juce::GenericAudioProcessorEditor (*this); }

    MidiParam& getParam (ParamIndex index) const noexcept { return *getParamAt ((int) index); }
    const Dsp::Biquad& getLowPassDesign() const noexcept { return lowPass; }

    /** x -> tanh (a x) / tanh (a), a = 2^(drive / 6): full scale stays full scale. */
    static float saturate (float x, float driveDecibels) noexcept;

private:
    Dsp::Biquad lowPass;
    std::array<Dsp::DirectFormI, 2> lowPassState{}; // audio thread
};
