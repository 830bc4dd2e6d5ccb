#pragma once

#include "effects/filter_modulation/FeedbackRing.h"
#include "effects/filter_modulation/ModulatedDelay.h"
#include "effects/filter_modulation/WaveGenProcessor.h"
#include "effects/filter_modulation/WetSignalStages.h"

#include <array>

/** The vibrato ("Vibrato", type id 35): the input, plus a feedback ring a sixteenth of a measure long,
    is read back wet only through a delay that a band-limited LFO sweeps, which bends the pitch up
    and down; the wet pair is widened or narrowed in mid/side.

    Parameters, in this order: "Mix" (the base's, not applied by the effect), "Depth" (the sweep's
    depth, read as milliseconds in every mode: in its default measure mode 1/4 gives 0.25 ms, as
    stored presets expect; 0.05..10 ms with the quantisation off), "Feedback" (0..50 %), "Freq" (the
    LFO's rate: 1/64..2 measures, or 0.1..10 Hz), "Skew" (the LFO's warp) and "Spread" (0..200 %).
    The LFO's state travels as a child of the state.

    The feedback ring is exactly a sixteenth of a measure at the shared tempo (up to its capacity),
    shrinking and growing with the tempo; blocks are processed in pieces no longer than the ring, so
    the feedback returns exactly one ring length later even when the host's block is longer.

    Threads: process on the audio thread; parameters and state on the message and load-save threads;
    a scope view reads the two scope FIFOs (single reader).
*/
class VibratoProcessor : public InternalPlugin
{
public:
    enum ParamIndex
    {
        mixParam = 0,
        depthParam,
        feedbackParam,
        freqParam,
        skewParam,
        spreadParam,
        numParams
    };

    VibratoProcessor();
    ~VibratoProcessor() override;

    static constexpr int vibratoTypeId = 35;

    const juce::String getName() const override { return "Vibrato"; }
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

    /** Silences the delay line and the feedback ring. Audio thread. */
    void clearHistory() noexcept;

    int getFeedbackRingLength() const noexcept { return feedback.getLength(); }
    const ModulatedDelay& getDelay() const noexcept { return delay; }

private:
    void processChunk (juce::AudioBuffer<float>& block, int start, int numSamples) noexcept;

    WaveGenProcessor lfo;
    ModulatedDelay delay;
    FeedbackRing feedback;
    juce::AudioBuffer<float> wet{2, 512}; // audio thread; sized in prepare
    std::array<SampleFifo, 2> scopeFifos; // audio thread writes, a view reads
    DecimatedScopeFeed scopeFeed{10};
};
