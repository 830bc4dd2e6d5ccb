#pragma once

#include "dsp/LinearGlide.h"
#include "dsp/WaveGenerator.h"
#include "plugin_base/InternalPlugin.h"
#include "widgets/WaveGeneratorGraph.h"

#include <array>
#include <memory>

/** The LFO processor ("LFO"): one band-limited WaveGenerator with seven parameters, so that effects
    can embed a tempo-syncable LFO and re-expose its parameters under their own names.

    The tremolo, the auto filter and the modulated effects own one as a member: they prepare it, give
    it their play head, and either render a block of it (`renderLfo`, then read `getOutput`) or only
    move it on and read its value once per block (`advanceAndGetValue`). Run on its own its output is
    the wave in both channels, scaled by "Amp" (the input is replaced).

    Parameters, in this order (the order is an interface: owners re-expose them by index): "Freq",
    "Amp", "Skew" (state key "Warp"), "Phase", "Tone", "Tone Depth", "Pitch Offset". "Freq" is read
    by its unit: "meas" (measures per cycle at the shared tempo), "Hz", "sec", "ms" or "semis".

    Threads: `renderLfo`, `advanceAndGetValue`, `syncToHostPosition` and `process` run on the audio
    thread and neither allocate nor lock; each block takes up the parameters that moved since the
    last, so automation and MIDI shape the wave in their own block, also when no message thread runs
    between blocks. The parameter listener (message thread) writes the same settings (atomics) for a
    generator that no block runs, and repairs an unknown "Freq" unit.
*/
class WaveGenProcessor : public InternalPlugin
{
public:
    enum ParamIndex
    {
        freqParam = 0,
        ampParam,
        skewParam,
        phaseParam,
        toneParam,
        toneDepthParam,
        pitchOffsetParam,
        numParams
    };

    WaveGenProcessor();
    ~WaveGenProcessor() override;

    const juce::String getName() const override { return "LFO"; }
    void releaseResources() override {}

    /** Sizes the output block and prepares the generator; the next block re-derives the rate. */
    void prepare (double sampleRate, int maximumBlockSize) override;

    /** Replaces the input with the LFO (channels 0 and 1). Audio thread. */
    void process (juce::AudioBuffer<float>& block, juce::MidiBuffer& midi) override;

    /** The effect's own editor. Message thread. */
    juce::Component* createEffectUI() override;

    void loadExtraState (juce::ValueTree tree) override;
    void saveExtraState (juce::ValueTree tree) override;
    void parameterValueChanged (int parameterIndex, float newValue) override;

    //==============================================================================
    /** The next n samples of the LFO into the output block: re-derives the rate, re-phases to the bar
        when the transport has just started, renders the wave (each channel at -3 dB, pan centre) and
        applies a gain ramp from the last block's "Amp" gain to the current one. n is at most
        getMaximumBlockSize(). Audio thread. */
    void renderLfo (int numSamples) noexcept;

    /** For owners whose output must not depend on the host's block lengths (the swept delays): "Amp"
        then moves to a new gain over this many milliseconds, sample by sample, in place of the ramp
        across one block; the first block after prepare fades in over it. 0, the default, keeps the
        ramp across the block. Message thread, before prepare. */
    void setAmpGlideMilliseconds (double milliseconds) noexcept { ampGlideMs = juce::jmax (0.0, milliseconds); }

    /** Channel 0 or 1 of the last renderLfo. Audio thread. */
    const float* getOutput (int channel) const noexcept { return output.getReadPointer (juce::jlimit (0, 1, channel)); }

    /** The longest block renderLfo takes (the prepared block size). */
    int getMaximumBlockSize() const noexcept { return output.getNumSamples(); }

    /** Moves the generator on by n samples without audio (re-deriving the rate on a tempo change) and
        returns its value at the warped phase, -1..1. Audio thread. */
    float advanceAndGetValue (int numSamples) noexcept;

    /** Recomputes the generator's increments from "Freq" and its unit; nothing without a sample rate
        or a play head. Any thread. */
    void updateFrequency() noexcept;

    /** While the transport plays and "Freq" counts measures: moves the LFO forward to the phase it
        would have at this point of the bar (at most 15000 samples per call). Audio thread. */
    void syncToHostPosition (const juce::AudioPlayHead::PositionInfo& position) noexcept;

    /** Hz of a cycle length in measures: bpm / (beatsPerBar x 60) / measures; a tempo of 0 or below
        counts as 120, 0 beats as 4, and lengths below 1/256 measure as 1/256. */
    static double beatsToHz (double measures, double bpm, double beatsPerBar) noexcept;

    /** Makes the LFO an audio-rate carrier (the ring modulator's): band-limited mode, "Freq" in pitch
        mode over the notes 0..127 with every note of the scale, "Amp" in dB (-80..0, at 0 dB).
        Message thread, before processing starts. */
    void configureAsCarrier();

    WaveGenerator& getGenerator() noexcept { return generator; }

    /** The wave view of this LFO for an editor: its wave chooser picks the generator's shape, and its
        XY pad drives "Freq" across and "Amp" up. The view lets go of the generator when the
        processor goes first. Message thread. */
    std::unique_ptr<WaveGeneratorGraph> createWaveGraph();
    MidiParam& getParam (ParamIndex index) const noexcept { return *params[(size_t) index]; }

    static constexpr int maximumSyncAdvance = 15000;

private:
    /** Writes the generator setting a shape parameter drives ("Skew", "Phase", "Tone", "Tone Depth",
        "Pitch Offset"; the others drive none). Any thread. */
    void applyShape (int parameterIndex, float value) noexcept;
    /** Applies the parameters that moved since the last call; true when the rate must be derived
        again. Audio thread. */
    bool followParameters() noexcept;

    /** The rate the LFO runs at: its own prepared rate, else the shared one. */
    double currentRate() const noexcept;
    /** Message thread: a "Freq" unit the LFO cannot read becomes measures at half a measure. */
    void repairFrequencyUnit();
    float currentAmpGain() const noexcept;
    void applyAmpGlide (juce::AudioBuffer<float>& block, int numSamples, float gain) noexcept;

    WaveGenerator generator;
    juce::AudioBuffer<float> output{2, 1024};   // sized in prepare; audio thread writes
    std::array<MidiParam*, numParams> params{}; // owned by the parameter array

    // Audio thread only.
    double lastBpm = 0.0;
    float lastAmp = 0.0f;
    LinearGlide ampGlide; // used instead of lastAmp when ampGlideMs is set
    double ampGlideMs = 0.0;
    bool wasPlaying = false;
    std::array<float, numParams> followedValues{}; // plain values last taken up; set at construction
    std::atomic<bool> rateStale{true};             // prepare sets it; the audio thread clears it
};
