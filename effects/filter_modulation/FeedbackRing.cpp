#include "effects/filter_modulation/FeedbackRing.h"

#include "dsp/RingRoutines.h"

void FeedbackRing::prepare (int capacity, int initialLength)
{
    capacity = juce::jmax (1, capacity);
    if (storage.getNumSamples() != capacity)
        storage.setSize (2, capacity, false, false, false);
    storage.clear();
    length = juce::jlimit (1, capacity, initialLength);
    position %= length;
    lastGain = 0.0f;
}

void FeedbackRing::clear() noexcept
{
    storage.clear();
    lastGain = 0.0f;
}

void FeedbackRing::setLength (int newLength) noexcept
{
    newLength = juce::jlimit (1, juce::jmax (1, storage.getNumSamples()), newLength);
    if (newLength == length)
        return;

    if (newLength > length)
        for (int channel = 0; channel < storage.getNumChannels(); ++channel)
            storage.clear (channel, length, newLength - length);

    length = newLength;
    position %= length;
}

juce::AudioBuffer<float> FeedbackRing::view() noexcept
{
    return juce::AudioBuffer<float> (storage.getArrayOfWritePointers(), storage.getNumChannels(), length);
}

void FeedbackRing::addInto (juce::AudioBuffer<float>& block, int numSamples) noexcept
{
    if (storage.getNumSamples() == 0)
        return;
    RingRoutines::addFromRing (block, numSamples, view(), position, 1.0f, 1.0f);
}

void FeedbackRing::store (const juce::AudioBuffer<float>& wet, int numSamples, float gain) noexcept
{
    if (storage.getNumSamples() == 0 || numSamples <= 0)
        return;

    auto ring = view();
    RingRoutines::copyIntoRing (ring, position, wet, numSamples, lastGain, gain);
    lastGain = gain;
    position = (position + numSamples) % length;
}
