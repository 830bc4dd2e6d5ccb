/*
 * Keeps a coarse level map of a looping bar. Writing splits a block into runs that end at slice
 * borders, adds up their squares and publishes a mean square when the slice changes and again at
 * the block's end; reading averages the published slices. A length must be set before writing,
 * because a length of 0 makes both writing and reading return early.
 */
#include "effects/time_pitch/BarLevelRing.h"

#include <cmath>

void BarLevelRing::setLength (int barSamples) noexcept
{
    length.store (juce::jmax (1, barSamples), std::memory_order_relaxed);
    clear();
}

void BarLevelRing::clear() noexcept
{
    for (auto& channel : meanSquares)
        for (auto& slice : channel)
            slice.store (0.0f, std::memory_order_relaxed);

    // No slice is under way after this, so publish stores nothing until the next write picks one.
    currentSlice = -1;
    sums = {};
    gathered = 0;
}

int BarLevelRing::sliceOf (int position, int barLength) const noexcept
{
    // The product is 64-bit because position times 2048 passes the int range from position
    // 1048576. In a bar of 96000, position 100 gives 2.13, so slice 2.
    return (int) ((juce::int64) position * slicesIn (barLength) / barLength);
}

int BarLevelRing::sliceEnd (int slice, int barLength) const noexcept
{
    // The first position p with sliceOf (p) > slice: ceil ((slice + 1) * length / slices).
    const auto slices = (juce::int64) slicesIn (barLength);
    // In a bar of 96000, slice 2 ends at 3 x 96000 / 2048 = 140.6, rounded up to 141, the first
    // position of slice 3.
    return (int) (((juce::int64) (slice + 1) * barLength + slices - 1) / slices);
}

void BarLevelRing::publish() noexcept
{
    if (currentSlice < 0 || gathered <= 0)
        return;

    for (size_t c = 0; c < (size_t) numChannels; ++c)
    {
        const auto value = (float) (sums[c] / gathered);
        // A NaN or infinity in the sum shows as silence until the slice changes and the sums
        // restart.
        meanSquares[c][(size_t) currentSlice].store (std::isfinite (value) ? value : 0.0f, std::memory_order_relaxed);
    }
}

void BarLevelRing::write (const juce::AudioBuffer<float>& block, int numSamples, int barPosition) noexcept
{
    const auto barLength = getLength();
    numSamples = juce::jmin (numSamples, block.getNumSamples());
    if (barLength <= 0 || numSamples <= 0 || block.getNumChannels() <= 0)
        return;

    // A mono block counts as both channels.
    const float* channels[numChannels] = {block.getReadPointer (0),
                                          block.getReadPointer (juce::jmin (1, block.getNumChannels() - 1))};

    // The second modulo brings negative positions into the bar: -1 in a bar of 96000 becomes
    // 95999.
    auto position = ((barPosition % barLength) + barLength) % barLength;
    for (int done = 0; done < numSamples;)
    {
        const auto slice = sliceOf (position, barLength);
        if (slice != currentSlice)
        {
            publish();
            currentSlice = slice;
            sums = {};
            gathered = 0;
        }

        // The slice's end lies beyond position, so a run has at least one sample and the loop
        // ends. The last slice ends exactly at barLength, so no run crosses the wrap.
        const auto run = juce::jmin (numSamples - done, sliceEnd (slice, barLength) - position);
        for (size_t c = 0; c < (size_t) numChannels; ++c)
        {
            double sum = 0.0;
            for (int i = 0; i < run; ++i)
            {
                const auto x = (double) channels[c][done + i];
                sum += x * x;
            }
            sums[c] += sum;
        }
        gathered += run;
        done += run;
        position += run;
        if (position >= barLength)
            position = 0;
    }

    // The slice under the write position shows what it has so far.
    publish();
}

float BarLevelRing::rms (int channel, int start, int numSamples) const noexcept
{
    const auto barLength = getLength();
    if (channel < 0 || channel >= numChannels || barLength <= 0 || numSamples <= 0 || start < 0 || start >= barLength)
        return 0.0f;

    // A stretch past the bar's end is cut there, not wrapped.
    const auto last = juce::jmin (barLength, start + numSamples) - 1;
    const auto first = sliceOf (start, barLength), end = sliceOf (last, barLength);
    double sum = 0.0;
    for (int s = first; s <= end; ++s)
        sum += (double) meanSquares[(size_t) channel][(size_t) s].load (std::memory_order_relaxed);

    // Mean squares are averaged before the root, and a partly touched slice counts in full: 0.04
    // and 0.12 give the root of 0.08, about 0.28.
    return (float) std::sqrt (sum / (end - first + 1));
}
