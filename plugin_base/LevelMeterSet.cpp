#include "plugin_base/LevelMeterSet.h"

#include <cmath>

namespace
{
/** The sum of squares, added up exactly as VectorSums::sumOfSquares adds it, and the largest
    magnitude of a run, in one pass: the meters run on every processor's block. A NaN is skipped by
    the largest magnitude and shows in the sum. */
void squaresAndLargest (const float* x, int n, float& sumOfSquares, float& largest) noexcept
{
    float sums[8] = {};
    float peaks[8] = {};
    int i = 0;

    for (; i + 8 <= n; i += 8)
        for (int q = 0; q < 8; ++q)
        {
            const auto v = x[i + q];
            sums[q] += v * v;
            const auto magnitude = std::abs (v);
            peaks[q] = magnitude > peaks[q] ? magnitude : peaks[q];
        }

    float sum = 0.0f;
    float peak = 0.0f;

    for (; i < n; ++i)
    {
        sum += x[i] * x[i];
        const auto magnitude = std::abs (x[i]);
        peak = magnitude > peak ? magnitude : peak;
    }

    for (int q = 0; q < 8; ++q)
    {
        sum += sums[q];
        peak = peaks[q] > peak ? peaks[q] : peak;
    }

    sumOfSquares = sum;
    largest = peak;
}
} // namespace

void LevelMeterSet::reserveChannels (int count) noexcept
{
    count = juce::jlimit (0, maxChannels, count);
    auto current = numChannels.load (std::memory_order_relaxed);
    while (current < count && !numChannels.compare_exchange_weak (current, count))
    {
    }
}

float LevelMeterSet::fall (float meter, float level, float keep, float take, float floor) noexcept
{
    if (level > meter)
        meter = level;
    else
        meter = meter * keep + level * take;

    return std::abs (meter) < floor ? 0.0f : meter;
}

void LevelMeterSet::measure (const juce::AudioBuffer<float>& buffer, int numSamples,
                             const Ballistics& ballistics) noexcept
{
    const auto channels = juce::jmin (buffer.getNumChannels(), maxChannels);
    reserveChannels (channels);
    numSamples = juce::jmin (numSamples, buffer.getNumSamples());
    const bool silent = buffer.hasBeenCleared() || numSamples <= 0;

    for (int channel = 0; channel < channels; ++channel)
    {
        float blockRms = 0.0f;
        float blockPeak = 0.0f;

        if (!silent)
        {
            // A NaN reaches the sum of squares (and so the check below), whatever the peak makes of it.
            float sumOfSquares = 0.0f, largest = 0.0f;
            squaresAndLargest (buffer.getReadPointer (channel), numSamples, sumOfSquares, largest);

            const auto meanRms = std::sqrt (sumOfSquares / (float) numSamples);
            // A NaN or infinity shows as full scale instead of poisoning the meter for good.
            blockRms = std::isfinite (meanRms) ? juce::jlimit (0.0f, 1.0f, meanRms) : 1.0f;
            blockPeak = std::isfinite (largest) && !std::isnan (meanRms) ? juce::jlimit (0.0f, 1.0f, largest) : 1.0f;
        }

        auto& r = rms[(size_t) channel];
        auto& p = peak[(size_t) channel];
        r.store (fall (r.load (std::memory_order_relaxed), blockRms, ballistics.rmsKeep, ballistics.rmsTake,
                       ballistics.rmsFloor),
                 std::memory_order_relaxed);
        p.store (fall (p.load (std::memory_order_relaxed), blockPeak, ballistics.peakKeep, ballistics.peakTake,
                       ballistics.peakFloor),
                 std::memory_order_relaxed);
    }
}

float LevelMeterSet::getRms (int channel) const noexcept
{
    return juce::isPositiveAndBelow (channel, getNumChannels()) ? rms[(size_t) channel].load (std::memory_order_relaxed)
                                                                : 0.0f;
}

float LevelMeterSet::getPeak (int channel) const noexcept
{
    return juce::isPositiveAndBelow (channel, getNumChannels())
               ? peak[(size_t) channel].load (std::memory_order_relaxed)
               : 0.0f;
}

void LevelMeterSet::setLevels (int channel, float newRms, float newPeak) noexcept
{
    if (!juce::isPositiveAndBelow (channel, maxChannels))
        return;

    reserveChannels (channel + 1);
    rms[(size_t) channel].store (newRms, std::memory_order_relaxed);
    peak[(size_t) channel].store (newPeak, std::memory_order_relaxed);
}
