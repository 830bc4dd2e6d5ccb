#include "effects/filter_modulation/WetSignalStages.h"

namespace WetSignalStages
{
void applySpread (juce::AudioBuffer<float>& wet, int numSamples, float sideGain) noexcept
{
    if (wet.getNumChannels() < 2)
        return;

    auto* left = wet.getWritePointer (0);
    auto* right = wet.getWritePointer (1);
    const auto n = juce::jmin (numSamples, wet.getNumSamples());

    for (int k = 0; k < n; ++k)
    {
        const auto mid = (left[k] + right[k]) * 0.5f;
        const auto side = (right[k] - left[k]) * 0.5f * sideGain;
        left[k] = mid - side;
        right[k] = mid + side;
    }
}
} // namespace WetSignalStages

void DecimatedScopeFeed::push (const float* left, const float* right, int numSamples, SampleFifo& leftFifo,
                               SampleFifo* rightFifo) noexcept
{
    if (numSamples <= 0)
        return;

    const auto count = (numSamples - phase) / decimation;
    for (int j = 0; j < count; ++j)
    {
        const auto k = phase + decimation * j;
        leftFifo.push (left[k]);
        if (right != nullptr && rightFifo != nullptr)
            rightFifo->push (right[k]);
    }

    phase = (phase + numSamples) % decimation;
}

void DecimatedScopeFeed::pushSum (const float* first, const float* second, int numSamples, SampleFifo& fifo) noexcept
{
    if (numSamples <= 0)
        return;

    const auto count = (numSamples - phase) / decimation;
    for (int j = 0; j < count; ++j)
        fifo.push (first[phase + decimation * j] + second[phase + decimation * j]);

    phase = (phase + numSamples) % decimation;
}
