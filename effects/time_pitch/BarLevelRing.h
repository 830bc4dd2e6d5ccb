#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>

/** The level of a recording that loops over one bar, for views: the audio thread adds each recorded
    sample at its place in the bar, and a view reads the level of any stretch of the bar without
    locks and without touching the recorded samples themselves.

    The bar is cut into at most `numSlices` slices of (nearly) equal length, each holding the mean
    square of its two channels; a slice that is being written shows what it holds so far. The
    storage is fixed, so nothing allocates.

    Threads: one writer, the audio thread (setLength, clear, write); any thread reads. A read racing a
    write sees each slice either before or after it changed: display only.
*/
class BarLevelRing
{
public:
    static constexpr int numSlices = 2048;
    static constexpr int numChannels = 2;

    /** Audio thread: the bar's length in samples (at least 1); the levels start again from silence. */
    void setLength (int barSamples) noexcept;

    /** Audio thread: every slice back to silence. */
    void clear() noexcept;

    /** Audio thread: adds the first numSamples of the block (its first two channels), recorded at
        barPosition onwards, wrapping at the bar's end. */
    void write (const juce::AudioBuffer<float>& block, int numSamples, int barPosition) noexcept;

    /** The bar's length in samples (0 before the first setLength). Any thread. */
    int getLength() const noexcept { return length.load (std::memory_order_relaxed); }

    /** The RMS level of the channel over the samples start .. start + numSamples - 1 of the bar, from
        the slices they touch; 0 for an empty or out-of-range stretch. Any thread. */
    float rms (int channel, int start, int numSamples) const noexcept;

private:
    int slicesIn (int barLength) const noexcept { return juce::jmin (numSlices, barLength); }
    int sliceOf (int position, int barLength) const noexcept;
    /** The first position after the slice. */
    int sliceEnd (int slice, int barLength) const noexcept;
    void publish() noexcept;

    // Audio thread writes, any thread reads: each slice's mean square, channel by channel.
    std::array<std::array<std::atomic<float>, numSlices>, numChannels> meanSquares{};
    // Audio thread writes, any thread reads.
    std::atomic<int> length{0};

    // Audio thread only: the slice being written and what it has gathered so far.
    int currentSlice = -1;
    std::array<double, numChannels> sums{};
    int gathered = 0;
};
