#include "effects/filter_modulation/ModulatedDelay.h"

#include "dsp/RingRoutines.h"

void ModulatedDelay::prepare (int lineLength, int maximumBlockSize)
{
    lineLength = juce::jmax (2, lineLength);
    if (line.getNumSamples() != lineLength)
        line.setSize (2, lineLength, false, false, false);
    line.clear();

    for (auto& channel : increments)
        channel.assign ((size_t) juce::jmax (1, maximumBlockSize), 0.0);

    if (writePosition >= (double) lineLength)
        writePosition = 0.0;
}

void ModulatedDelay::clear() noexcept
{
    line.clear();
    lastBaseDelay = 0.0;
    lastLfoScale = 0.0;
    lastLfo = {};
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

    const auto length = (double) line.getNumSamples();
    const auto baseStep = (lastBaseDelay - baseDelay) / (double) n;
    const auto scaleStep = (lfoScale - lastLfoScale) / (double) n;

    for (size_t channel = 0; channel < 2; ++channel)
    {
        auto start = writePosition - lastBaseDelay + lastLfo[channel];
        while (start >= length)
            start -= length;
        while (start < 0.0)
            start += length;
        starts[channel] = start;

        // One sample forward plus the LFO's change: the read head lags the write head by base - lfo.
        auto previous = lastLfo[channel];
        auto* increment = increments[channel].data();
        for (int k = 0; k < n; ++k)
        {
            const auto value = (double) lfo[channel][k] * (lastLfoScale + scaleStep * (k + 1));
            increment[k] = value - previous + 1.0 + baseStep;
            previous = value;
        }
        lastLfo[channel] = previous;
    }

    const double* incrementPointers[2] = {increments[0].data(), increments[1].data()};
    juce::AudioBuffer<float> out (wet.getArrayOfWritePointers(), 2, n);
    RingRoutines::readModulatedDelay (line, out, incrementPointers, starts.data(), n);

    lastBaseDelay = baseDelay;
    lastLfoScale = lfoScale;
    writePosition += (double) n;
    if (writePosition >= length)
        writePosition -= length;
}
