/*
 * Finds NaNs and infinities with one multiply-and-add pass per channel, and clears the block if it
 * meets one.
 */
#include "effects/filter_modulation/NonFiniteGuard.h"

#include <cmath>

bool NonFiniteGuard::isFinite (const juce::AudioBuffer<float>& block, int numChannels, int numSamples) noexcept
{
    const auto channels = numChannels < 0 ? block.getNumChannels() : juce::jmin (numChannels, block.getNumChannels());
    const auto samples = numSamples < 0 ? block.getNumSamples() : juce::jmin (numSamples, block.getNumSamples());

    // The flag says the samples are all zero, so there is nothing to scan.
    if (block.hasBeenCleared())
        return true;

    for (int channel = 0; channel < channels; ++channel)
    {
        // x * 0 is 0 for every finite x and NaN otherwise, so one sum tells and the loop vectorises.
        const auto* data = block.getReadPointer (channel);
        float probe = 0.0f;
        for (int i = 0; i < samples; ++i)
            probe += data[i] * 0.0f;

        // Once a NaN is in the sum, no later sample can remove it.
        if (!std::isfinite (probe))
            return false;
    }

    return true;
}

bool NonFiniteGuard::silenceIfNonFinite (juce::AudioBuffer<float>& block) noexcept
{
    if (isFinite (block))
        return false;

    // Clearing all channels also sets the buffer's cleared flag, so another check returns at once.
    block.clear();
    return true;
}
