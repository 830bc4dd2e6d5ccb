#pragma once

#include "dsp/SampleFifo.h"

#include <juce_audio_basics/juce_audio_basics.h>

/** Small stages the swept-delay effects share on their wet signal. Audio thread, no allocation. */
namespace WetSignalStages
{
/** Mid/side width over channels 0 and 1: side x sideGain (0 mono, 1 unchanged, 2 twice as wide). */
void applySpread (juce::AudioBuffer<float>& wet, int numSamples, float sideGain) noexcept;

/** A view (no copy) of samples start .. start + n of the block's first two channels (one for a mono
    block). The block must have a channel. */
juce::AudioBuffer<float> stereoView (juce::AudioBuffer<float>& block, int start, int numSamples) noexcept;

/** io = 0.7 x io + 0.7 x wet over io's channels: the fixed sum of the flanger and chorus. */
void sumDryAndWet (juce::AudioBuffer<float>& io, const juce::AudioBuffer<float>& wet, int numSamples) noexcept;
} // namespace WetSignalStages

/** Feeds a scope every d-th sample of a block from the carried phase p: samples p, p + d, ... for
    (n - p) / d values, then the phase becomes (p + n) mod d. Audio thread writes the FIFOs; a view's
    timer reads them. */
class DecimatedScopeFeed
{
public:
    explicit DecimatedScopeFeed (int everyNth) noexcept : decimation (juce::jmax (1, everyNth)) {}

    /** Pushes the block's samples of left (and right, when both it and its FIFO are given). */
    void push (const float* left, const float* right, int numSamples, SampleFifo& leftFifo,
               SampleFifo* rightFifo) noexcept;

    /** Pushes the sum of two signals' samples into one FIFO. */
    void pushSum (const float* first, const float* second, int numSamples, SampleFifo& fifo) noexcept;

    int getPhase() const noexcept { return phase; }

private:
    int decimation;
    int phase = 0; // audio thread
};
