#include "plugin_base/OutputGuard.h"

#include <cmath>

bool OutputGuard::isChannelSafe (const float* samples, int numSamples) noexcept
{
    // One comparison catches both faults: a NaN compares false, and so does a magnitude over the limit
    // (infinity included). Counted without an early exit, so that the compiler vectorises the loop.
    int unsafe = 0;
    for (int i = 0; i < numSamples; ++i)
        unsafe += std::abs (samples[i]) <= limit ? 0 : 1;

    return unsafe == 0;
}

int OutputGuard::silenceUnsafeChannels (juce::AudioBuffer<float>& block) noexcept
{
    if (block.hasBeenCleared())
        return 0;

    int silenced = 0;
    const auto numSamples = block.getNumSamples();

    for (int channel = 0; channel < block.getNumChannels(); ++channel)
    {
        auto* samples = block.getWritePointer (channel);
        if (!isChannelSafe (samples, numSamples))
        {
            juce::FloatVectorOperations::clear (samples, numSamples);
            ++silenced;
        }
    }

    return silenced;
}
