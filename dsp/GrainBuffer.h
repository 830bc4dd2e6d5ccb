#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** Lets a player jump to another read position without a click.

    When a player abandons the audio it was reading (a new grain starts, a repeat restarts, a seek
    happens) it hands over the place it was reading from; writeGrain renders up to one grain length
    of the abandoned audio onward from there, fading from its level to silence, into a two-channel
    output ring of ten grain lengths that runs ahead of the player's output. Once per block the
    player calls mixInto, which adds the ring's next block to its output, so the old sound dies away
    under the new one.

    Used by the Glitch Machine, the stutter effect and the tempo shifter. All calls come from the
    owner's processing thread (or its prepare step), never concurrently; no locks of its own.
*/
class GrainBuffer
{
public:
    static constexpr int defaultGrainLength = 2000;
    static constexpr int grainsPerRing = 10;

    GrainBuffer() = default;

    /** Owner's prepare step (may allocate): the ring becomes 2 channels of ten grain lengths and is
        cleared; pending tails are discarded. A length below 1 counts as 1. */
    void setGrainLength (int samples);

    int getGrainLength() const noexcept { return grainLength; }
    int getRingLength() const noexcept { return ring.getNumSamples(); }

    /** Audio thread. Renders one fading tail of source into the ring.
        @param start      fractional read position in source where the abandoned audio was; the
                          first sample read lies one increment after it. Nothing happens unless
                          0 < start < source length.
        @param source     channels 0 and 1 are read (a mono source feeds both).
        @param startGain  linear level the abandoned sound had; the tail fades from it to -100 dB,
                          linearly in decibels, over one grain length.
        @param increment  source samples advanced per output sample (negative reads backwards).
        @param offset     where the tail starts relative to the next block's first sample; the
                          samples of a tail starting before it (a negative offset) are dropped.
        @param sum        false: a later tail overwrites an earlier one at the same place (grain
                          players restart one voice); true: tails add up (a player that jumps
                          twice within one tail length lets both old places die away).  */
    void writeGrain (double start, const juce::AudioBuffer<float>& source, float startGain, float increment, int offset,
                     bool sum = false) noexcept;

    /** Audio thread, once per block after that block's writeGrain calls: adds the ring's next
        numSamples (the whole output when -1) to the output's first two channels, clears them in
        the ring and moves on. Blocks longer than the ring get silence after its end. */
    void mixInto (juce::AudioBuffer<float>& output, int numSamples = -1) noexcept;

private:
    juce::AudioBuffer<float> ring; // owner's thread only; its clear flag skips clearing silent stretches
    int origin = 0;                // ring index of the next block's first sample
    int grainLength = defaultGrainLength;
};
