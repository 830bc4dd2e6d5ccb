/*
 * Each mix reads the wet share where the last block ended, advances it by the block length and
 * blends the two buffers between those two gains.
 */
#include "dsp/DryWetRamp.h"

namespace
{
/** into × g + from × (1 − g) in place, g ramping from gStart to gEnd across the block. */
void crossfade (juce::AudioBuffer<float>& into, float gStart, float gEnd, const juce::AudioBuffer<float>& from,
                int numChannels, int numSamples) noexcept
{
    for (int channel = 0; channel < numChannels; ++channel)
    {
        into.applyGainRamp (channel, 0, numSamples, gStart, gEnd);

        if (channel < from.getNumChannels())
            into.addFromWithRamp (channel, 0, from.getReadPointer (channel), numSamples, 1.0f - gStart, 1.0f - gEnd);
    }
}
} // namespace

void DryWetRamp::mixIntoWet (juce::AudioBuffer<float>& wet, const juce::AudioBuffer<float>& dry, int numSamples,
                             float target) noexcept
{
    // Read before setTarget, which moves the current share at once when the ramp length is 0; the
    // block then still fades from the old share.
    const auto start = wetShare.getCurrent();
    wetShare.setTarget (target);
    const auto end = wetShare.skip (numSamples);
    crossfade (wet, start, end, dry, wet.getNumChannels(), numSamples);
}

void DryWetRamp::mixIntoDry (juce::AudioBuffer<float>& dry, const juce::AudioBuffer<float>& wet, int numChannels,
                             int numSamples, float target) noexcept
{
    const auto start = wetShare.getCurrent();
    wetShare.setTarget (target);
    const auto end = wetShare.skip (numSamples);
    // The gain belongs to the buffer mixed into, here the dry one: a share going from 0.25 to 0.5
    // takes dry from 0.75 to 0.5.
    crossfade (dry, 1.0f - start, 1.0f - end, wet, numChannels, numSamples);
}
