#pragma once

#include "effects/filter_modulation/LfoStepCorrector.h"
#include "effects/filter_modulation/ModulatedDelay.h"
#include "effects/filter_modulation/WaveGenProcessor.h"
#include "effects/filter_modulation/WetSignalStages.h"

#include <memory>

/** The chorus ("Chorus", type id 15): the input is read back through a delay that an LFO sweeps
    around a base delay of 10 to 40 ms; the LFO's edges are de-clicked in the wet signal with
    band-limited steps; dry and wet are summed at 0.7 each. "Stereo" puts the two channels' sweeps in
    opposite phase.

    Parameters, in this order: "Mix" (the base's, not applied by the effect), "Freq" (the LFO's rate:
    1/8..2 measures, or 0.1..10 Hz), "Delay" (10..40 ms), "Depth" (the LFO's amplitude, 0..100 %: the
    swing is depth x 10 ms x depth, so it grows with the square of the setting, and stays a sample
    short of the base delay) and "Stereo" (a switch). The LFO's state travels as a child of the state.
    While "Enabled" reads 0 the block passes untouched.

    Threads: process on the audio thread; parameters and state on the message and load-save threads.
    The "Stereo" listener only writes the LFO's stereo flag (atomic).
*/
class ChorusProcessor : public InternalPlugin
{
public:
    enum ParamIndex
    {
        mixParam = 0,
        freqParam,
        delayParam,
        depthParam,
        stereoParam,
        numParams
    };

    ChorusProcessor();
    ~ChorusProcessor() override;

    static constexpr int chorusTypeId = 15;

    const juce::String getName() const override { return "Chorus"; }
    void releaseResources() override {}

    void prepare (double sampleRate, int maximumBlockSize) override;

    /** Audio thread. A block with a non-finite sample becomes silence and clears the line. */
    void process (juce::AudioBuffer<float>& block, juce::MidiBuffer& midi) override;

    /** Stores the play head and hands it to the LFO. */
    void setPlayHead (juce::AudioPlayHead* playHead) override;

    /** The effect's own editor. Message thread. */
    juce::Component* createEffectUI() override;

    void loadExtraState (juce::ValueTree tree) override;
    void saveExtraState (juce::ValueTree tree) override;

    /** Marks the state changed like every effect, and follows "Stereo". */
    void parameterValueChanged (int parameterIndex, float newValue) override;

    MidiParam& getParam (ParamIndex index) const noexcept { return *getParamAt ((int) index); }
    WaveGenProcessor& getLfo() noexcept { return *lfo; }

    /** The de-click stage; always on in use (comparisons in tests switch it off). Any thread. */
    void setStepCorrection (bool on) noexcept { stepCorrection = on; }

    /** For an owner that fades the chorus in and out itself (the ring modulator's chorus section):
        the chorus then processes whatever its switch reads, so the owner can fade its output out
        after the switch went off. Message thread, before processing starts. */
    void setSwitchAppliedByOwner (bool byOwner) noexcept { switchAppliedByOwner = byOwner; }

    /** Silences the delay line and drops pending corrections. Audio thread. */
    void clearHistory() noexcept;

    /** The base delay m and the swing l (both in samples) the parameters give at a sample rate. */
    static double baseDelaySamples (float delayMs, double sampleRate) noexcept;
    double depthSamples (double baseDelay, double sampleRate) const noexcept;

    const ModulatedDelay& getDelay() const noexcept { return delay; }

private:
    void processChunk (juce::AudioBuffer<float>& block, int start, int numSamples) noexcept;

    std::unique_ptr<WaveGenProcessor> lfo = std::make_unique<WaveGenProcessor>();
    ModulatedDelay delay;
    LfoStepCorrector corrector{256.0f};
    juce::AudioBuffer<float> wet{2, 512};   // audio thread; sized in prepare
    std::atomic<bool> stepCorrection{true}; // any thread sets it; the audio thread reads it
    bool switchAppliedByOwner = false;      // set before processing starts
    float overtoneFactor = 8.0f;            // as the flanger's
};
