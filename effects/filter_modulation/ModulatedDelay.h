#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

/** The swept delay line of the flanger, chorus and vibrato: each block is written into a circular line
    and read back through a delay of base - lfo samples, the LFO given per sample and channel.

    The read head of a block starts where the last one ended and moves by one sample plus the LFO's
    change per sample, a change of the base delay being spread evenly over the block; so neither a
    new depth nor a new base delay ever makes the read head jump, and the LFO is heard at full
    resolution. Positions are kept in double precision (a line of two seconds leaves a float with
    steps of 1/128 sample).

    The line's length is fixed in prepare and must exceed the longest delay plus the longest block.

    Threads: prepare on the audio thread's prepare step; everything else on the audio thread, without
    allocation. Views may read the readouts (for display only).
*/
class ModulatedDelay
{
public:
    /** Allocates the line (two channels of lineLength samples) and the per-sample increments for
        blocks of up to maximumBlockSize, clears the line. The positions and last values are kept. */
    void prepare (int lineLength, int maximumBlockSize);

    /** Silences the line and forgets the last values, so the next block starts afresh. */
    void clear() noexcept;

    /** Writes the block's first n samples (two channels at most; a mono block fills both) at the
        write position. */
    void write (const juce::AudioBuffer<float>& block, int numSamples) noexcept;

    /** Reads n samples into wet (channels 0 and 1): channel c's delay at sample k is
        base - lfo[c][k - 1] x scale, base and scale each ramping across the block from the last
        block's values to baseDelay and lfoScale (a new depth never throws the read head). lfo[1] may
        equal lfo[0]. Then moves the write position on by n. n is at most the prepared maximum block
        size. */
    void read (const std::array<const float*, 2>& lfo, double lfoScale, double baseDelay, juce::AudioBuffer<float>& wet,
               int numSamples) noexcept;

    /** Calls piece (start, length) for consecutive pieces of at most longest samples covering n. */
    template <typename Piece>
    static void inPieces (int numSamples, int longest, Piece&& piece)
    {
        longest = juce::jmax (1, longest);
        for (int done = 0; done < numSamples;)
        {
            const auto length = juce::jmin (numSamples - done, longest);
            piece (done, length);
            done += length;
        }
    }

    int getLength() const noexcept { return line.getNumSamples(); }
    int getMaximumBlockSize() const noexcept { return (int) increments[0].size(); }

    // Readouts of the last block (audio thread writes; a view may read them for display).
    double getWritePosition() const noexcept { return writePosition; }
    double getLastBaseDelay() const noexcept { return lastBaseDelay; }
    double getLastLfo (int channel) const noexcept { return lastLfo[(size_t) juce::jlimit (0, 1, channel)]; }

private:
    juce::AudioBuffer<float> line{2, 0};
    std::array<std::vector<double>, 2> increments;
    std::array<double, 2> starts{};
    double writePosition = 0.0; // always a whole number
    double lastBaseDelay = 0.0;
    double lastLfoScale = 0.0;
    std::array<double, 2> lastLfo{};
};
