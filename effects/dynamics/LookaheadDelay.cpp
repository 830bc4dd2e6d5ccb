#include "effects/dynamics/LookaheadDelay.h"

void LookaheadDelay::prepare (int ringLength)
{
    ringLength = juce::jmax (2, ringLength);
    if (ring.getNumSamples() != ringLength)
    {
        ring.setSize (numChannels, ringLength);
        writePosition = 0;
    }
    ring.clear();
}

void LookaheadDelay::clear() noexcept { ring.clear(); }

void LookaheadDelay::process (juce::AudioBuffer<float>& block, int delaySamples) noexcept
{
    const auto length = ring.getNumSamples();
    const auto delay = juce::jlimit (0, length - 1, delaySamples);
    const auto channels = juce::jmin (numChannels, block.getNumChannels());
    if (channels == 0)
        return;

    // With no delay the ring still takes the audio in, so a lookahead switched on later starts from
    // real history. Reading a piece back reaches delay samples behind where it was written, so a piece may be at most
    // length - delay long.
    const auto pieceLength = length - delay;
    for (int start = 0; start < block.getNumSamples(); start += pieceLength)
        processPiece (block, start, juce::jmin (pieceLength, block.getNumSamples() - start), channels, delay);
}

void LookaheadDelay::processPiece (juce::AudioBuffer<float>& block, int start, int numSamples, int channels,
                                   int delay) noexcept
{
    const auto length = ring.getNumSamples();
    const auto readPosition = (writePosition + length - delay) % length;

    for (int c = 0; c < channels; ++c)
    {
        auto* samples = block.getWritePointer (c, start);
        auto* stored = ring.getWritePointer (c);

        auto w = writePosition;
        for (int i = 0; i < numSamples; ++i)
        {
            stored[w] = samples[i];
            if (++w == length)
                w = 0;
        }

        auto r = readPosition;
        for (int i = 0; i < numSamples; ++i)
        {
            samples[i] = stored[r];
            if (++r == length)
                r = 0;
        }
    }

    writePosition = (writePosition + numSamples) % length;
}
