/*
 * Delays stereo audio by an amount that changes with every sample, using a circular line. Each
 * block must be written first and then read with the same length: write leaves the write position
 * at the block's start, and read measures its delays from there before moving it on. Between
 * blocks the object carries the glides' progress, the last delay of each channel and the write
 * position.
 */
#include "effects/filter_modulation/ModulatedDelay.h"

#include "dsp/RingRoutines.h"

void ModulatedDelay::prepare (int lineLength, int maximumBlockSize, int glideSamples)
{
    lineLength = juce::jmax (2, lineLength);
    if (line.getNumSamples() != lineLength)
        line.setSize (2, lineLength, false, false, false);

    // The size of these vectors is also what getMaximumBlockSize reports, and so what limits read.
    for (auto& channel : delays)
        channel.assign ((size_t) juce::jmax (1, maximumBlockSize), 0.0);

    base.setLength (glideSamples);
    scale.setLength (glideSamples);

    // The position survives a new prepare unless it falls outside the new line.
    if (writePosition >= (double) lineLength)
        writePosition = 0.0;

    clear();
}

void ModulatedDelay::clear() noexcept
{
    line.clear();
    lastLfo = {};
    fresh = true;
}

void ModulatedDelay::write (const juce::AudioBuffer<float>& block, int numSamples) noexcept
{
    const auto n = juce::jmin (numSamples, block.getNumSamples());
    if (n <= 0 || block.getNumChannels() == 0)
        return;

    // A mono block feeds both sides of the line.
    const float* channels[2] = {block.getReadPointer (0),
                                block.getReadPointer (juce::jmin (1, block.getNumChannels() - 1))};
    const juce::AudioBuffer<float> stereo (const_cast<float**> (channels), 2, n);
    RingRoutines::copyIntoRing (line, (int) writePosition, stereo, n, 1.0f, 1.0f);
}

void ModulatedDelay::read (const std::array<const float*, 2>& lfo, double lfoScale, double baseDelay,
                           juce::AudioBuffer<float>& wet, int numSamples) noexcept
{
    const auto n = juce::jmin (numSamples, getMaximumBlockSize(), wet.getNumSamples());
    if (n <= 0 || wet.getNumChannels() < 2)
        return;

    if (fresh)
    {
        base.reset (baseDelay);
        scale.reset (lfoScale);
    }
    else
    {
        base.setTarget (baseDelay);
        scale.setTarget (lfoScale);
    }

    // The longest delay that still reads what this block has not yet overwritten.
    const auto length = (double) line.getNumSamples();
    // A line of 1000 samples and a block of 100 give 899; the zero keeps the range valid when the
    // block fills the line.
    const auto longest = juce::jmax (0.0, length - (double) n - 1.0);

    for (size_t channel = 0; channel < 2; ++channel)
    {
        auto* delay = delays[channel].data();
        for (int k = 0; k < n; ++k)
        {
            const auto swing = (double) lfo[channel][k] * scale.valueAt (k);
            delay[k] = juce::jlimit (0.0, longest, base.valueAt (k) - swing);
        }

        lastLfo[channel] = (double) lfo[channel][n - 1] * scale.valueAt (n - 1);
        // With no earlier sample to compare with, the first one counts as an unmoving read head.
        if (fresh)
            lastDelay[channel] = delay[0];
    }

    const double* delayPointers[2] = {delays[0].data(), delays[1].data()};
    juce::AudioBuffer<float> out (wet.getArrayOfWritePointers(), 2, n);
    RingRoutines::readDelayed (line, out, (int) writePosition, delayPointers, lastDelay.data(), n);

    for (size_t channel = 0; channel < 2; ++channel)
        lastDelay[channel] = delays[channel][(size_t) n - 1];

    base.advance (n);
    scale.advance (n);
    fresh = false;

    // One subtraction is enough to wrap because a block is shorter than the line.
    writePosition += (double) n;
    if (writePosition >= length)
        writePosition -= length;
}
