#pragma once

#include "filter_design/Biquad.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>

/** Makes one harmonic of a signal: maps it through a Chebyshev polynomial of degree 2, 3, 4 or 5 (the
    order) without its constant and first-degree terms, at 2 x order times the sample rate.

    Each block is up-sampled by 2 x order (5-point Lagrange interpolation), low-passed at the Nyquist
    frequency of the incoming rate (two-pole Butterworth), shaped and decimated back. For a full-scale
    cosine the result is cos (order x angle) plus an offset of +1 (order 2) or -1 (order 4), or plus
    3 x the input (order 3) or minus 5 x the input (order 5); the overdrive removes the offsets with
    its DC blocker and mixes four shapers of orders 2 to 5 by their amounts.

    The interpolators and filters carry their state from block to block whatever the block length, so
    the output does not depend on how the host cuts the stream into blocks.

    Threads: `setOrder` and `prepare` run on the owner's message thread before audio runs (the order
    is read by the audio thread through an atomic); `process` and `reset` on the audio thread, where
    nothing allocates or locks. One or two channels.
*/
class HarmonicShaper
{
public:
    static constexpr int maxChannels = 2;
    static constexpr int minOrder = 2;
    static constexpr int maxOrder = 5;

    HarmonicShaper() = default;

    /** Stores the order, designs the low-pass for it and clears the history; an order outside 2..5
        makes `process` leave the signal as it is. */
    void setOrder (int newOrder);
    int getOrder() const noexcept { return order.load (std::memory_order_relaxed); }

    /** Sizes the oversampled buffer for blocks of up to maximumBlockSize samples (longer blocks are
        processed in pieces) and clears the history. */
    void prepare (int maximumBlockSize);

    /** Clears the interpolators' and filters' history. Audio thread. */
    void reset() noexcept;

    /** Replaces the first numSamples samples of channels 0 and 1 (at most) by the shaped signal.
        Audio thread. */
    void process (juce::AudioBuffer<float>& buffer, int numSamples) noexcept;

    /** The shaping polynomial of an order (0 for an order outside 2..5). */
    static float shape (int order, float x) noexcept;

    /** 2 x order: oversampled samples per input sample (0 while inactive). */
    int getOversamplingFactor() const noexcept;
    /** The oversampled length of a block of n samples. */
    int getOversampledLength (int numSamples) const noexcept { return getOversamplingFactor() * numSamples; }

    /** The low-pass, normalised to the oversampled rate. */
    const Dsp::Biquad& getLowPassDesign() const noexcept { return lowPass; }

private:
    static constexpr int numTaps = 5;

    struct ChannelState
    {
        std::array<float, numTaps> history{}; // last five input samples, oldest first
        double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
    };

    void processPiece (float* const* channels, int numChannels, int numSamples) noexcept;

    std::atomic<int> order{0}; // message thread writes before audio runs; audio thread reads
    int factor = 0;            // 2 x order, or 0
    Dsp::Biquad lowPass;
    // Lagrange weights of the five taps for each of the factor positions between two input samples.
    std::array<std::array<float, numTaps>, 2 * maxOrder> weights{};

    std::array<ChannelState, maxChannels> state{}; // audio thread
    juce::HeapBlock<float> oversampled;            // one channel's piece; allocated in prepare
    int pieceLength = 0;                           // input samples per piece
};
