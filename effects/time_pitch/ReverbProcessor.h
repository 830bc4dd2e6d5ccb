#pragma once

#include "effects/filter_modulation/AutoFilterProcessor.h"
#include "effects/filter_modulation/SubBlockMidi.h"
#include "effects/time_pitch/PreDelayRing.h"

/** The algorithmic reverb ("Reverb", type id 10). The wet path takes the input 3 dB down, filters it
    with an inner auto filter, reverberates it with the framework's stereo reverb and delays it by
    "PreDelay"; the output is 0.66 x dry + 0.33 x wet.

    The engine is tuned to the prepared sample rate and always runs with the whole parameter set of
    the processor (wet only, dry 0): the set is built from the parameters at the top of each block, on
    the audio thread, and handed to the engine only when it changed, so no other thread ever touches
    the engine and the engine smooths its own gains. "Mix" and "PreDelay" never touch the set.

    Parameters, in this order: "Mix" (the base's, re-exposed; not applied by the effect), "PreDelay"
    (0..200 ms), "Size", "Damping", "Width" (0..100 %) and "Freeze" (0/1). The inner filter's settings
    travel in the state as its child.

    Threads: process on the audio thread (allocation-free); prepare under the callback lock; state on
    the message and load-save threads.
*/
class ReverbProcessor : public InternalPlugin
{
public:
    enum ParamIndex
    {
        mixParam = 0,
        preDelayParam,
        sizeParam,
        dampingParam,
        widthParam,
        freezeParam,
        numParams
    };

    ReverbProcessor();
    ~ReverbProcessor() override;

    static constexpr int reverbTypeId = 10;
    static constexpr double ringSeconds = 0.5;
    static constexpr float maximumPreDelayMs = 200.0f;
    static constexpr float wetInputGain = 0.70794578f; // -3 dB
    static constexpr float dryGain = 0.66f;
    static constexpr float wetGain = 0.33f;

    const juce::String getName() const override { return "Reverb"; }
    void releaseResources() override {}

    void prepare (double sampleRate, int maximumBlockSize) override;

    /** Audio thread. A block with a non-finite sample comes out silent and clears the tails (engine,
        filter and pre-delay). */
    void process (juce::AudioBuffer<float>& block, juce::MidiBuffer& midi) override;

    /** Stores the play head and hands it to the inner filter. */
    void setPlayHead (juce::AudioPlayHead* playHead) override;

    /** The engine follows the parameters at the top of each block; changes do not mark the state
        changed. */
    void parameterValueChanged (int, float) override {}

    /** A new Reverb_Editor on this processor (message thread). */
    juce::Component* createEffectUI() override;

    void loadExtraState (juce::ValueTree tree) override;
    void saveExtraState (juce::ValueTree tree) override;

    /** The set the parameters ask for now (wet 1, dry 0). Any thread. */
    juce::Reverb::Parameters getRequestedParameters() const noexcept;
    /** The set last handed to the engine. Audio thread (or while no block runs). */
    const juce::Reverb::Parameters& getEngineParameters() const noexcept { return engineParameters; }

    /** The pre-delay in samples at the prepared rate. */
    int getPreDelaySamples() const noexcept;

    MidiParam& getParam (ParamIndex index) const noexcept { return *getParamAt ((int) index); }
    AutoFilterProcessor& getFilter() noexcept { return filter; }

private:
    void processChunk (juce::AudioBuffer<float>& block, int start, int numSamples, juce::MidiBuffer& midi) noexcept;
    void updateEngineParameters() noexcept;
    void clearTails() noexcept;

    AutoFilterProcessor filter;
    juce::Reverb engine;

    // Audio thread; sized in prepare.
    juce::Reverb::Parameters engineParameters;
    juce::AudioBuffer<float> wet{2, 0};
    PreDelayRing preDelay;
    int chunkLength = 0;
    double rate = 44100.0;
    SubBlockMidi subBlockMidi; // the inner processors' MIDI; audio thread, reserved in prepare
};
