#include "dsp/GrainBuffer.h"

#include <cmath>

void GrainBuffer::setGrainLength (int samples)
{
    // Ten grains must fit an int; a million-sample grain is far beyond any sample rate / 20.
    grainLength = juce::jlimit (1, 1 << 20, samples);
    const int length = grainsPerRing * grainLength;

    if (ring.getNumChannels() != 2 || ring.getNumSamples() != length)
        ring.setSize (2, length);

    ring.clear();
    origin %= length;
}

void GrainBuffer::writeGrain (double start, const juce::AudioBuffer<float>& source, float startGain, float increment,
                              int offset, bool sum) noexcept
{
    const int ringLength = ring.getNumSamples();
    const int sourceLength = source.getNumSamples();
    const int sourceChannels = source.getNumChannels();

    if (ringLength <= 0 || sourceChannels <= 0 || !std::isfinite (increment))
        return;

    if (!(start > 0.0 && start < (double) sourceLength))
        return;

    // The tail stops at the end of the source.
    const double tailLength =
        (double) grainLength + start >= (double) sourceLength ? (double) sourceLength - start : (double) grainLength;

    const float startDb =
        startGain > 0.0f && std::isfinite (startGain) ? std::max (20.0f * std::log10 (startGain), -100.0f) : -100.0f;

    const float* channels[2] = {source.getReadPointer (0), source.getReadPointer (std::min (1, sourceChannels - 1))};
    float* ringChannels[2] = {ring.getWritePointer (0), ring.getWritePointer (1)};

    // A tail that starts before the next block (a jump on a block's first sample, which callers pass
    // as offset -1) has its first samples in output already played: they are dropped, never wrapped
    // round to the far end of the ring, where they would sound as a stray click much later.
    const int skipped = offset < 0 ? (int) std::min ((juce::int64) -(juce::int64) offset, (juce::int64) tailLength + 1) : 0;
    const auto first = (int) (((juce::int64) std::max (offset, 0) + origin) % ringLength);

    // The position is kept in double precision: whole tracks are longer than a float counts exactly.
    double position = start;

    // Linear in decibels is a constant factor per sample: one multiplication per sample instead of
    // a power (in double precision, so that a tail of thousands of steps does not drift).
    const double factor = std::pow (10.0, ((double) (-100.0f - startDb) / tailLength) / 20.0);
    double level = startDb <= -100.0f ? 0.0 : std::pow (10.0, (double) startDb / 20.0);

    for (int i = 0; (double) i < tailLength; ++i, level *= factor)
    {
        position += increment;

        // Keep both interpolation points well inside the source.
        if (position <= 1.0 || position + 1.0 >= (double) (sourceLength - 1))
            continue;

        // The position is above 1 here: truncation is its floor, without a library call.
        const auto lower = (int) position;
        const auto frac = (float) (position - (double) lower);
        const auto upper = frac > 0.0f ? lower + 1 : lower;

        const auto gain = (float) level;
        if (i < skipped)
            continue;

        const int index = (first + i - skipped) % ringLength;

        for (int c = 0; c < 2; ++c)
        {
            const float a = channels[c][lower], b = channels[c][upper];
            const float value = gain * (a + frac * (b - a));
            ringChannels[c][index] = sum ? ringChannels[c][index] + value : value;
        }
    }
}

void GrainBuffer::mixInto (juce::AudioBuffer<float>& output, int numSamples) noexcept
{
    const int ringLength = ring.getNumSamples();
    const int total = numSamples < 0 ? output.getNumSamples() : std::min (numSamples, output.getNumSamples());
    const int channels = std::min (2, output.getNumChannels());

    if (ringLength <= 0 || total <= 0)
        return;

    // A block longer than the ring is taken in ring-sized pieces; after the first the ring is silent.
    for (int done = 0; done < total;)
    {
        const int length = std::min (total - done, ringLength);
        const int first = std::min (length, ringLength - origin);
        const int second = length - first;

        for (int c = 0; c < channels; ++c)
        {
            output.addFrom (c, done, ring, c, origin, first);

            if (second > 0)
                output.addFrom (c, done + first, ring, c, 0, second);
        }

        ring.clear (origin, first);

        if (second > 0)
            ring.clear (0, second);

        origin = (origin + length) % ringLength;
        done += length;
    }
}
