#pragma once

#include "dsp/LinearGlide.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

/** The swept delay line of the flanger, chorus and vibrato: each block is written into a circular line
    and read back through a delay of base - lfo x scale samples, the LFO given per sample and channel.

    Sample k is read at the delay of its own LFO value. A new base delay or LFO scale glides there over
    a fixed time, sample by sample, so neither a new depth nor a new base delay makes the read head
    jump, and the output does not depend on the lengths of the blocks it comes in. The first block
    after prepare or clear starts at its settings. Positions are kept in double precision (a line of
    two seconds leaves a float with steps of 1/128 sample).

    The line's length is fixed in prepare and must exceed the longest delay plus the longest block.

    Threads: prepare on the audio thread's prepare step; everything else on the audio thread, without
    allocation. Views may read the readouts (for display only).
*/
class ModulatedDelay
{
public:
    /** Allocates the line (two channels of lineLength samples) and the per-sample delays for blocks
        of up to maximumBlockSize, clears the line; setting changes glide over glideSamples. The
        write position is kept; the next block starts at its settings. */
    void prepare (int lineLength, int maximumBlockSize, int glideSamples);

    /** Silences the line and forgets the last values, so the next block starts afresh. */
    void clear() noexcept;

    /** Writes the block's first n samples (two channels at most; a mono block fills both) at the
        write position. */
    void write (const juce::AudioBuffer<float>& block, int numSamples) noexcept;

    /** Reads n samples into wet (channels 0 and 1): channel c's delay at sample k is
        base - lfo[c][k] x scale (never below 0), base and scale gliding to baseDelay and lfoScale.
        lfo[1] may equal lfo[0]. Then moves the write position on by n. n is at most the prepared
        maximum block size. */
    void read (const std::array<const float*, 2>& lfo, double lfoScale, double baseDelay, juce::AudioBuffer<float>& wet,
               int numSamples) noexcept;

    /** How long a changed setting takes to glide to its new value: long enough that the largest
        change of the chorus's base delay (30 ms) still moves the read head forwards. The LFOs of the
        swept delays glide their amplitude over the same time. */
    static constexpr double glideMilliseconds = 50.0;
    static int glideSamples (double sampleRate) noexcept { return (int) (glideMilliseconds * sampleRate / 1000.0); }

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
    int getMaximumBlockSize() const noexcept { return (int) delays[0].size(); }

    // Readouts of the last block (audio thread writes; a view may read them for display).
    double getWritePosition() const noexcept { return writePosition; }
    double getLastBaseDelay() const noexcept { return base.getCurrent(); }
    double getLastLfo (int channel) const noexcept { return lastLfo[(size_t) juce::jlimit (0, 1, channel)]; }

private:
    juce::AudioBuffer<float> line{2, 0};
    std::array<std::vector<double>, 2> delays;
    std::array<double, 2> lastDelay{}; // of the last sample read, for the direction of the next
    double writePosition = 0.0;        // always a whole number
    LinearGlide base, scale;
    bool fresh = true; // the next block starts at its settings
    std::array<double, 2> lastLfo{};
};
