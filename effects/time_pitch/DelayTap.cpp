#include "effects/time_pitch/DelayTap.h"

#include "dsp/RingRoutines.h"

void DelayTap::prepare (int ringLength, int maximumBlockSize, double sampleRate)
{
    const auto block = juce::jmax (1, maximumBlockSize);

    if (ring.getNumSamples() != ringLength)
        ring.setSize (2, juce::jmax (1, ringLength));
    if (work.getNumSamples() != block)
        work.setSize (2, block);

    clear();
    writePosition = 0;
    previousOffset = 0;
    filter.prepareToPlay (sampleRate, block);
}

void DelayTap::clear() noexcept
{
    ring.clear();
    work.clear();
    lastFeedbackGain = 0.0f;
}

int DelayTap::wrap (juce::int64 position) const noexcept
{
    const auto size = (juce::int64) ring.getNumSamples();
    if (size <= 0)
        return 0;

    const auto r = position % size;
    return (int) (r < 0 ? r + size : r);
}

void DelayTap::writeInput (const juce::AudioBuffer<float>& block, int numSamples) noexcept
{
    RingRoutines::copyIntoRing (ring, writePosition, block, numSamples, 1.0f, 1.0f);
}

void DelayTap::readEcho (int numSamples, float feedbackGain) noexcept
{
    const auto size = ring.getNumSamples();
    const auto n = juce::jmin (numSamples, work.getNumSamples());
    if (size <= 2 * n || n <= 0)
        return;

    // The ring holds the last `size` samples up to the end of this block's input: the feedback (O
    // behind the write position) and the read (L + O behind it) must both start inside that, and
    // the echo can never be shorter than the block it is read in.
    // Limited before they become whole samples: at a crawling tempo they are beyond what an int holds.
    const auto o = (int) juce::jlimit (0.0, (double) (size - 2 * n), offset);
    const auto l = (int) juce::jlimit ((double) n, (double) (size - n - o), length);

    const auto readStart = wrap ((juce::int64) writePosition - l - o);
    const auto lengthChanged = l != previousLength;
    RingRoutines::copyFromRing (work, n, ring, readStart, lengthChanged ? 0.0f : 1.0f, 1.0f);

    // The continuation of the previous block's read fades out under the new one. It sits where that
    // read left off, behind the offset of then: with the new offset a length and offset changed
    // together could reach into the block just written.
    if (lengthChanged)
    {
        const auto behind = juce::jmin (previousLength + previousOffset, size - n);
        RingRoutines::addFromRing (work, n, ring, wrap ((juce::int64) writePosition - behind), 1.0f, 0.0f);
        previousLength = l;
    }
    previousOffset = o;

    // Taken before the filter, so the repeats are not filtered again and again.
    RingRoutines::addIntoRing (ring, wrap ((juce::int64) writePosition - o), work, n, lastFeedbackGain, feedbackGain);
    lastFeedbackGain = feedbackGain;

    writePosition = wrap ((juce::int64) writePosition + n);
}

void DelayTap::filterEcho (int numSamples, juce::MidiBuffer& midi)
{
    juce::AudioBuffer<float> echo (work.getArrayOfWritePointers(), 2, juce::jmin (numSamples, work.getNumSamples()));
    filter.processBlock (echo, midi);
}

void DelayTap::addEchoTo (juce::AudioBuffer<float>& output, int start, int numSamples,
                          const std::array<float, 2>& gains) noexcept
{
    const auto n = juce::jmin (numSamples, work.getNumSamples());
    const auto channels = juce::jmin (2, output.getNumChannels());

    // The tap's stereo echo is summed to mono and then panned.
    for (int channel = 0; channel < channels; ++channel)
    {
        const auto from = lastOutputGain[(size_t) channel];
        const auto to = gains[(size_t) channel];
        output.addFromWithRamp (channel, start, work.getReadPointer (0), n, from, to);
        output.addFromWithRamp (channel, start, work.getReadPointer (1), n, from, to);
        lastOutputGain[(size_t) channel] = to;
    }
}
