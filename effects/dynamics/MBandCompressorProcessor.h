#pragma once

#include "effects/dynamics/BandSplitter.h"
#include "effects/dynamics/CompressorProcessor.h"
#include "effects/filter_modulation/SubBlockMidi.h"

#include <array>

/** The multiband compressor ("Multiband Compressor", type id 3): the block is split into low, mid and
    high bands (Linkwitz-Riley crossovers at 200 Hz and 8 kHz), each band runs through its own
    compressor, and the bands are added up again. Made by the effect factory for stored chains; not
    offered in the effect lists.

    "Lo Mix", "Mid Mix" and "Hi Mix" share one value: how much of each compressed band replaces the
    uncompressed one (parallel compression; 100 % at start). Bands with different lookaheads are
    delayed to the longest one, which is the effect's latency, so the bands stay aligned and the sum
    stays flat.

    Parameters, in this order: the three mixes, then for "Lo", "Mid" and "Hi" (prefixes):
    "Threshold", "Ratio", "Attack", "Release", "Lookahead", "Window", "Gain" (the band's post-gain)
    and "Knee".

    Threads: process on the audio thread; the band compressors' levels are read by the meter view.
*/
class MBandCompressorProcessor : public InternalPlugin
{
public:
    static constexpr int multibandTypeId = 3;
    static constexpr int numBands = BandSplitter::numBands;
    static constexpr int paramsPerBand = 8;
    static constexpr int firstBandParam = 3;

    MBandCompressorProcessor();
    ~MBandCompressorProcessor() override;

    const juce::String getName() const override { return "Multiband Compressor"; }
    void releaseResources() override {}

    /** Stores the play head and hands it to the band compressors. */
    void setPlayHead (juce::AudioPlayHead* playHead) override;

    void prepare (double sampleRate, int maximumBlockSize) override;

    /** Split, compress each band, add up. Audio thread. */
    void process (juce::AudioBuffer<float>& block, juce::MidiBuffer& midi) override;

    /** A new MBandCompressorUI; the caller owns it. Message thread. */
    juce::Component* createEffectUI() override;

    void parameterValueChanged (int parameterIndex, float newValue) override;

    /** The compressor of a band (BandSplitter::low, mid or high). */
    CompressorProcessor& getBand (int band) noexcept { return *bands[(size_t) juce::jlimit (0, numBands - 1, band)]; }

private:
    void processPiece (juce::AudioBuffer<float>& block, int start, int numSamples, juce::MidiBuffer& midi) noexcept;
    int longestLookahead() const noexcept;
    void updateLatency();

    // Members in the order of construction: high, mid and low compressor, the crossover.
    CompressorProcessor highBand, midBand, lowBand;
    BandSplitter splitter;
    std::array<CompressorProcessor*, numBands> bands{&lowBand, &midBand, &highBand};

    // Audio thread only (sized in prepare).
    std::array<juce::AudioBuffer<float>, numBands> bandBuffers, dryBuffers;
    std::array<LookaheadDelay, numBands> dryDelays, alignDelays;
    MidiParam* bandMixParam = nullptr; // owned by the parameter array
    float lastMix = 1.0f;
    int maximumPiece = 512;
    SubBlockMidi subBlockMidi; // the inner processors' MIDI; audio thread, reserved in prepare
};
