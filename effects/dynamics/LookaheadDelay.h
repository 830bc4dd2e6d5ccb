#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** The compressor's lookahead: delays the first two channels of a block by a whole number of samples
    through a ring, so the gains computed from the undelayed detector signal land ahead of the sound
    they react to. A delay of 0 leaves the block as it is.

    Blocks of any length are taken: a block longer than the ring can hold at once is delayed in
    pieces, each short enough that the samples still to be read are never overwritten.

    Owned by the compressor; `prepare` where it prepares, the rest on the audio thread without
    allocation.
*/
class LookaheadDelay
{
public:
    static constexpr int numChannels = 2;

    /** A ring of the given length (at least 2), cleared; a ring of that length already there is kept. */
    void prepare (int ringLength);

    /** Silence in the ring. Audio thread. */
    void clear() noexcept;

    /** Delays channels 0 and 1 (those present) by delaySamples, which is limited to the ring length
        less one. Audio thread. */
    void process (juce::AudioBuffer<float>& block, int delaySamples) noexcept;

    int getRingLength() const noexcept { return ring.getNumSamples(); }

private:
    void processPiece (juce::AudioBuffer<float>& block, int start, int numSamples, int channels, int delay) noexcept;

    juce::AudioBuffer<float> ring{numChannels, 441};
    int writePosition = 0;
};
