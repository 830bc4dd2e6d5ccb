#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** The pre-delay of a reverb's wet path: a two-channel ring of a fixed length into which each chunk is
    written before the chunk delayed by the requested number of samples is read back, so a delay of
    0 passes the chunk unchanged. Chunks may be at most getMaximumChunk() long, which keeps the write
    from overwriting samples the read still needs.

    prepare allocates (message thread); everything else belongs to the owner's audio thread.
*/
class PreDelayRing
{
public:
    /** A ring of ringSeconds at the rate, for delays up to maximumDelayMs. */
    void prepare (double sampleRate, double ringSeconds, float maximumDelayMs);

    /** The delay in samples at the prepared rate of a time in milliseconds (limited to 0..maximum). */
    int samplesFor (float ms) const noexcept;

    void clear() noexcept;

    /** The longest chunk process accepts. */
    int getMaximumChunk() const noexcept { return maximumChunk; }

    /** Writes the first two channels' numSamples into the ring, then replaces them with the samples
        delaySamples older (limited to the prepared maximum). */
    void process (juce::AudioBuffer<float>& wet, int numSamples, int delaySamples) noexcept;

private:
    juce::AudioBuffer<float> ring{2, 0};
    double rate = 44100.0;
    float maximumMs = 0.0f;
    int writePosition = 0;
    int maximumDelay = 0;
    int maximumChunk = 0;
};
