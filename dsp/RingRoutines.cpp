#include "dsp/RingRoutines.h"

#include <cmath>

namespace
{
enum class Transfer
{
    add,
    copy
};

void transfer (float* dest, const float* source, int numSamples, float startGain, float endGain, Transfer how) noexcept
{
    // The same tolerance as the framework's approximatelyEqual: a ramp that does not move is a gain.
    const bool constant = juce::approximatelyEqual (startGain, endGain);

    if (how == Transfer::copy)
    {
        if (constant)
            juce::FloatVectorOperations::copyWithMultiply (dest, source, startGain, numSamples);
        else
        {
            const auto step = (endGain - startGain) / (float) numSamples;
            for (int k = 0; k < numSamples; ++k)
                dest[k] = source[k] * (startGain + step * (float) k);
        }
        return;
    }

    if (constant)
        juce::FloatVectorOperations::addWithMultiply (dest, source, startGain, numSamples);
    else
    {
        const auto step = (endGain - startGain) / (float) numSamples;
        for (int k = 0; k < numSamples; ++k)
            dest[k] += source[k] * (startGain + step * (float) k);
    }
}

/** Walks the block through the ring in stretches that end at the ring's end, calling the transfer
    for each with the part of the gain ramp that belongs to it. toRing: the ring is the destination. */
void walk (juce::AudioBuffer<float>& ring, int index, juce::AudioBuffer<float>& block, int numSamples, float startGain,
           float endGain, bool toRing, Transfer how) noexcept
{
    const auto length = ring.getNumSamples();
    const auto n = juce::jmin (numSamples, block.getNumSamples());

    if (!juce::isPositiveAndBelow (index, length) || n <= 0)
        return;

    const auto channels = juce::jmin (ring.getNumChannels(), block.getNumChannels());
    const auto gainStep = (double) (endGain - startGain) / (double) n;

    for (int done = 0; done < n;)
    {
        const auto stretch = juce::jmin (n - done, length - index);
        const auto from = (float) (startGain + gainStep * done);
        const auto to = (float) (startGain + gainStep * (done + stretch));

        for (int channel = 0; channel < channels; ++channel)
        {
            auto* ringData = ring.getWritePointer (channel, index);
            auto* blockData = block.getWritePointer (channel, done);
            if (toRing)
                transfer (ringData, blockData, stretch, from, to, how);
            else
                transfer (blockData, ringData, stretch, from, to, how);
        }

        done += stretch;
        index = 0;
    }
}

// The routines never change what they read; the walk takes both buffers as writable only so that one
// loop serves both directions.
juce::AudioBuffer<float>& writable (const juce::AudioBuffer<float>& buffer)
{
    return const_cast<juce::AudioBuffer<float>&> (buffer);
}
/** The line at a fractional position, blended toward the neighbour in the direction of travel (a
    step above 0 is forwards). */
float readBetween (const float* line, int length, double position, double step) noexcept
{
    const auto index = (int) position;
    const auto fraction = position - (double) index;
    const auto s0 = (double) line[index];

    if (fraction == 0.0)
        return (float) s0;

    auto neighbour = step > 0.0 ? index + 1 : index - 1;
    if (neighbour >= length)
        neighbour -= length;
    else if (neighbour < 0)
        neighbour += length;

    // Between 0 and 1 going backwards the neighbour stays at index 0, as the line's start is not
    // joined to its end for this one blend.
    if (step <= 0.0 && index == 0)
        neighbour = 0;

    const auto weight = step > 0.0 ? fraction : 1.0 - fraction;
    return (float) ((1.0 - weight) * s0 + weight * (double) line[neighbour]);
}
} // namespace

namespace RingRoutines
{
void addFromRing (juce::AudioBuffer<float>& block, int numSamples, const juce::AudioBuffer<float>& ring, int readIndex,
                  float startGain, float endGain) noexcept
{
    walk (writable (ring), readIndex, block, numSamples, startGain, endGain, false, Transfer::add);
}

void copyIntoRing (juce::AudioBuffer<float>& ring, int writeIndex, const juce::AudioBuffer<float>& block,
                   int numSamples, float startGain, float endGain) noexcept
{
    walk (ring, writeIndex, writable (block), numSamples, startGain, endGain, true, Transfer::copy);
}

void addIntoRing (juce::AudioBuffer<float>& ring, int writeIndex, const juce::AudioBuffer<float>& block, int numSamples,
                  float startGain, float endGain) noexcept
{
    walk (ring, writeIndex, writable (block), numSamples, startGain, endGain, true, Transfer::add);
}

void copyFromRing (juce::AudioBuffer<float>& block, int numSamples, const juce::AudioBuffer<float>& ring, int readIndex,
                   float startGain, float endGain) noexcept
{
    walk (writable (ring), readIndex, block, numSamples, startGain, endGain, false, Transfer::copy);
}

void readModulatedDelay (const juce::AudioBuffer<float>& delayLine, juce::AudioBuffer<float>& out,
                         const double* const* increments, const double* startPositions, int numSamples) noexcept
{
    const auto length = delayLine.getNumSamples();
    const auto lineLength = (double) length;
    const auto n = juce::jmin (numSamples, out.getNumSamples());

    if (length <= 0 || n <= 0 || increments == nullptr || startPositions == nullptr)
        return;

    const auto channels = juce::jmin (out.getNumChannels(), delayLine.getNumChannels());

    for (int channel = 0; channel < channels; ++channel)
    {
        const auto* line = delayLine.getReadPointer (channel);
        const auto* increment = increments[channel];
        auto* dest = out.getWritePointer (channel);
        auto position = startPositions[channel];

        for (int k = 0; k < n; ++k)
        {
            if (position >= lineLength)
                position -= lineLength;
            else if (position < 0.0)
                position += lineLength;

            if (!(position >= 0.0 && position < lineLength))
                return;

            dest[k] = readBetween (line, length, position, increment[k]);
            position += increment[k];
        }
    }
}

void readDelayed (const juce::AudioBuffer<float>& delayLine, juce::AudioBuffer<float>& out, int writeIndex,
                  const double* const* delays, const double* previousDelays, int numSamples) noexcept
{
    const auto length = delayLine.getNumSamples();
    const auto lineLength = (double) length;
    const auto n = juce::jmin (numSamples, out.getNumSamples());

    if (length <= 0 || n <= 0 || delays == nullptr || previousDelays == nullptr)
        return;

    const auto channels = juce::jmin (out.getNumChannels(), delayLine.getNumChannels());

    for (int channel = 0; channel < channels; ++channel)
    {
        const auto* line = delayLine.getReadPointer (channel);
        const auto* delay = delays[channel];
        auto* dest = out.getWritePointer (channel);
        auto previous = previousDelays[channel];

        for (int k = 0; k < n; ++k)
        {
            auto position = std::fmod ((double) writeIndex + (double) k - delay[k], lineLength);
            if (position < 0.0)
                position += lineLength;
            if (position >= lineLength) // a tiny negative rounds up to the length itself
                position = 0.0;

            // The head arrived here from the previous sample's position: that is its direction.
            const auto step = 1.0 - (delay[k] - previous);
            previous = delay[k];

            dest[k] = position >= 0.0 ? readBetween (line, length, position, step) : 0.0f; // NaN reads silence
        }
    }
}
} // namespace RingRoutines
