#pragma once

#include "effects/filter_modulation/FeedbackRing.h"
#include "effects/filter_modulation/LfoStepCorrector.h"
#include "effects/filter_modulation/ModulatedDelay.h"
#include "effects/filter_modulation/WaveGenProcessor.h"
#include "effects/filter_modulation/WetSignalStages.h"

#include <array>

/** The flanger ("Flanger", type id 8): the input is read back through a delay that an LFO sweeps
    around a centre equal to "Depth" (from 0 to twice the depth); a sixteenth of a measure later the
    wet signal, scaled by "Feedback", joins the input again; the wet pair is widened or narrowed in
    mid/side by "Spread"; the LFO's edges (square, saw) are de-clicked in the wet signal with
    band-limited steps; dry and wet are summed at 0.7 each.

    Parameters, in this order: "Mix" (the base's, not applied by the effect), "Depth" (the LFO's
    amplitude, 0.025..10 ms: the LFO is scaled by its normalised value, so the read head swings
    normalised depth x depth either side of the centre), "Feedback" (0..50 %), "Freq" (the LFO's rate:
    1/64..4 measures, or 0.1..10 Hz), "Warp" (the LFO's warp) and "Spread" (0..200 %, 100 % leaves the
    pair as it is). The LFO's state travels as a child of the state.

    Blocks are processed in pieces no longer than the feedback ring (a sixteenth of a measure at the
    shared tempo, growing with it up to the ring's capacity) or the prepared block size, so the
    feedback delay is exact and nothing is allocated on the audio thread.

    Threads: process on the audio thread; parameters and state on the message and load-save threads;
    a scope view reads the two scope FIFOs (single reader).
*/
class FlangerProcessor : public InternalPlugin
{
public:
    enum ParamIndex
    {
        mixParam = 0,
        depthParam,
        feedbackParam,
        freqParam,
        warpParam,
        spreadParam,
        numParams
    };

    FlangerProcessor();
    ~FlangerProcessor() override;

    static constexpr int flangerTypeId = 8;

    const juce::String getName() const override { return "Flanger"; }
    void releaseResources() override {}

    void prepare (double sampleRate, int maximumBlockSize) override;

    /** Audio thread. A block with a non-finite sample becomes silence and clears the lines. */
    void process (juce::AudioBuffer<float>& block, juce::MidiBuffer& midi) override;

    /** Stores the play head and hands it to the LFO. */
    void setPlayHead (juce::AudioPlayHead* playHead) override;

    /** The effect's own editor. Message thread. */
    juce::Component* createEffectUI() override;

    void loadExtraState (juce::ValueTree tree) override;
    void saveExtraState (juce::ValueTree tree) override;

    MidiParam& getParam (ParamIndex index) const noexcept { return *getParamAt ((int) index); }
    WaveGenProcessor& getLfo() noexcept { return lfo; }
    SampleFifo& getScopeFifo (int channel) noexcept { return scopeFifos[(size_t) juce::jlimit (0, 1, channel)]; }

    /** The de-click stage; always on in use (comparisons in tests switch it off). Any thread. */
    void setStepCorrection (bool on) noexcept { stepCorrection = on; }

    /** Silences the delay line and the feedback ring and drops pending corrections. Audio thread. */
    void clearHistory() noexcept;

    // Readouts for views and tests.
    int getFeedbackRingLength() const noexcept { return feedback.getLength(); }
    const ModulatedDelay& getDelay() const noexcept { return delay; }

private:
    void processChunk (juce::AudioBuffer<float>& block, int start, int numSamples) noexcept;

    WaveGenProcessor lfo;
    ModulatedDelay delay;
    FeedbackRing feedback;
    LfoStepCorrector corrector{1024.0f};
    juce::AudioBuffer<float> wet{2, 512}; // audio thread; sized in prepare
    std::array<SampleFifo, 2> scopeFifos; // audio thread writes, a view reads
    DecimatedScopeFeed scopeFeed{10};
    std::atomic<bool> stepCorrection{true}; // any thread sets it; the audio thread reads it
    float overtoneFactor = 8.0f;
};
