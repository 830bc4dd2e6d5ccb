/*
 * Delays the scaled wet signal by one ring length using a single position for reading and writing.
 * For each piece the owner calls addInto first, which leaves the position alone, and then store
 * with the same count, which overwrites the samples just read and moves on.
 */
#include "effects/filter_modulation/FeedbackRing.h"

#include "dsp/RingRoutines.h"

void FeedbackRing::prepare (int capacity, int initialLength, int glideSamples)
{
    capacity = juce::jmax (1, capacity);
    // Preparing again with the same capacity reuses the storage, and only the contents are
    // cleared.
    if (storage.getNumSamples() != capacity)
        storage.setSize (2, capacity, false, false, false);
    storage.clear();
    length = juce::jlimit (1, capacity, initialLength);
    position %= length;
    gain.setLength (glideSamples);
    fresh = true;
}

void FeedbackRing::clear() noexcept
{
    storage.clear();
    fresh = true;
}

void FeedbackRing::setLength (int newLength) noexcept
{
    newLength = juce::jlimit (1, juce::jmax (1, storage.getNumSamples()), newLength);
    if (newLength == length)
        return;

    // Samples beyond the old length may date from a time when the ring was longer, so they are
    // silenced before they can be heard.
    if (newLength > length)
        for (int channel = 0; channel < storage.getNumChannels(); ++channel)
            storage.clear (channel, length, newLength - length);

    length = newLength;
    position %= length;
}

juce::AudioBuffer<float> FeedbackRing::view() noexcept
{
    // Refers to the storage without copying, limited to the logical length so that the ring
    // routines wrap there.
    return juce::AudioBuffer<float> (storage.getArrayOfWritePointers(), storage.getNumChannels(), length);
}

void FeedbackRing::addInto (juce::AudioBuffer<float>& block, int numSamples) noexcept
{
    if (storage.getNumSamples() == 0)
        return;
    RingRoutines::addFromRing (block, numSamples, view(), position, 1.0f, 1.0f);
}

void FeedbackRing::store (const juce::AudioBuffer<float>& wet, int numSamples, float newGain) noexcept
{
    numSamples = juce::jmin (numSamples, wet.getNumSamples());
    if (storage.getNumSamples() == 0 || numSamples <= 0)
        return;

    if (fresh)
        gain.reset (newGain);
    else
        gain.setTarget (newGain);
    fresh = false;

    // The glide's remaining stretch ramps, the rest of the block holds the target.
    auto ring = view();
    // With 100 glide samples left and 256 to store, the first 100 are ramped and the other 156 are
    // written at the target gain.
    const auto gliding = juce::jmin (numSamples, gain.getRemaining());
    if (gliding > 0)
        RingRoutines::copyIntoRing (ring, position, wet, gliding, (float) gain.valueAt (0),
                                    (float) gain.valueAt (gliding));

    if (gliding < numSamples)
    {
        // A mono wet block supplies channel 0 for both pointers, which avoids asking for a channel
        // that does not exist.
        const float* rest[2] = {wet.getReadPointer (0, gliding),
                                wet.getReadPointer (juce::jmin (1, wet.getNumChannels() - 1), gliding)};
        const juce::AudioBuffer<float> tail (const_cast<float**> (rest), juce::jmin (2, wet.getNumChannels()),
                                             numSamples - gliding);
        const auto target = (float) gain.getTarget();
        RingRoutines::copyIntoRing (ring, (position + gliding) % length, tail, numSamples - gliding, target, target);
    }

    gain.advance (numSamples);
    position = (position + numSamples) % length;
}
