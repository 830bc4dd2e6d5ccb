/*
 * Sets the stereo width of a wet signal, views part of a block without copying it, sums dry and
 * wet at fixed levels, and thins signals into scope FIFOs. The stage functions keep no state
 * between calls, while the two feed methods share one phase that they carry from block to block.
 */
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
        // Both values are taken before either channel is overwritten. With left 0.2, right 0.6 and
        // sideGain 2, mid is 0.4 and side 0.4, giving 0 and 0.8.
        const auto mid = (left[k] + right[k]) * 0.5f;
        const auto side = (right[k] - left[k]) * 0.5f * sideGain;
        left[k] = mid - side;
        right[k] = mid + side;
    }
}

juce::AudioBuffer<float> stereoView (juce::AudioBuffer<float>& block, int start, int numSamples) noexcept
{
    const auto channels = juce::jlimit (1, 2, block.getNumChannels());
    // For a mono block both pointers name channel 0 and the view uses the first. The view borrows
    // the block's memory, so it must not outlive it.
    float* pointers[2] = {block.getWritePointer (0, start), block.getWritePointer (channels - 1, start)};
    return juce::AudioBuffer<float> (pointers, channels, numSamples);
}

void sumDryAndWet (juce::AudioBuffer<float>& io, const juce::AudioBuffer<float>& wet, int numSamples) noexcept
{
    constexpr float dryLevel = 0.7f;
    constexpr float wetLevel = 0.7f;

    for (int channel = 0; channel < juce::jmin (io.getNumChannels(), wet.getNumChannels()); ++channel)
    {
        io.applyGain (channel, 0, numSamples, dryLevel);
        io.addFrom (channel, 0, wet, channel, 0, numSamples, wetLevel);
    }
}
} // namespace WetSignalStages

void DecimatedScopeFeed::push (const float* left, const float* right, int numSamples, SampleFifo& leftFifo,
                               SampleFifo* rightFifo) noexcept
{
    if (numSamples <= 0)
        return;

    // The phase stays below decimation, so a block shorter than it divides to 0 and pushes
    // nothing.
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
