/*
 * Delays a stereo signal through a circular buffer that is written first and read second. prepare
 * fixes the length and the limits, samplesFor turns a time into a delay within them, and process
 * moves one write position on by each chunk.
 */
#include "effects/time_pitch/PreDelayRing.h"

void PreDelayRing::prepare (double sampleRate, double ringSeconds, float maximumDelayMs)
{
    rate = sampleRate;
    maximumMs = juce::jmax (0.0f, maximumDelayMs);
    const auto length = juce::jmax (2, (int) (sampleRate * ringSeconds));
    // Longest delay and longest chunk together fill the ring exactly. At 48000 Hz, 0.5 s and 200
    // ms the ring holds 24000 samples, the delay reaches 9600 and a chunk 14400.
    maximumDelay = juce::jlimit (0, length - 1, (int) (rate / 1000.0 * (double) maximumMs));
    maximumChunk = length - maximumDelay;
    ring.setSize (2, length);
    clear();
}

int PreDelayRing::samplesFor (float ms) const noexcept
{
    return juce::jmin (maximumDelay, (int) (rate / 1000.0 * (double) juce::jlimit (0.0f, maximumMs, ms)));
}

void PreDelayRing::clear() noexcept
{
    ring.clear();
    writePosition = 0;
}

void PreDelayRing::process (juce::AudioBuffer<float>& wet, int numSamples, int delaySamples) noexcept
{
    const auto length = ring.getNumSamples();
    if (length == 0 || numSamples <= 0)
        return;

    jassert (numSamples <= maximumChunk);
    numSamples = juce::jmin (numSamples, maximumChunk);

    const auto delay = juce::jlimit (0, maximumDelay, delaySamples);
    // Adding the length keeps the remainder from going negative when the delay reaches back past
    // the ring's start.
    const auto readPosition = (writePosition - delay + length) % length;
    const auto channels = juce::jmin (2, wet.getNumChannels());

    for (int channel = 0; channel < channels; ++channel)
    {
        // A chunk that crosses the ring's end is copied in two parts, the second from index 0.
        for (int done = 0, position = writePosition; done < numSamples; position = 0)
        {
            const auto part = juce::jmin (numSamples - done, length - position);
            ring.copyFrom (channel, position, wet, channel, done, part);
            done += part;
        }

        for (int done = 0, position = readPosition; done < numSamples; position = 0)
        {
            const auto part = juce::jmin (numSamples - done, length - position);
            wet.copyFrom (channel, done, ring, channel, position, part);
            done += part;
        }
    }

    writePosition = (writePosition + numSamples) % length;
}
