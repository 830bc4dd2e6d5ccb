#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace gravik::test
{
/** A copy of n samples of every channel of the source from start on. */
inline juce::AudioBuffer<float> block (const juce::AudioBuffer<float>& source, int start, int n)
{
    juce::AudioBuffer<float> part (source.getNumChannels(), n);
    for (int channel = 0; channel < source.getNumChannels(); ++channel)
        part.copyFrom (channel, 0, source, channel, start, n);
    return part;
}
} // namespace gravik::test
