#pragma once

#include "effects/filter_modulation/AutoFilterProcessor.h"

#include <array>
#include <atomic>

/** One echo tap of the delay: a circular two-channel ring, the echo read from it each block, the
    feedback written back into it, and the auto filter that colours the echo.

    Each block the input is written into the ring at the write position; the echo is read L + O
    samples behind it (L the length, O the extra offset) and its feedback added back O samples behind
    the write position, so ring[x] = input[x] + f x ring[x - L]: the first echo comes after L + O,
    the later ones every L. A new length fades the read in over the block while the old read fades
    out under it. All positions wrap with a true positive modulo, and L and O are limited so that
    every read and write of a block stays within the audio the ring still holds.

    Threads: prepare on the prepare step; everything else on the audio thread, without allocation.
    The length and offset are set by the owner's audio thread.
*/
class DelayTap
{
public:
    static constexpr double initialLength = 1000.0;

    /** Allocates the ring (two channels of ringLength samples) and the work buffer (maximumBlockSize),
        clears both and prepares the filter. */
    void prepare (int ringLength, int maximumBlockSize, double sampleRate);

    /** Silences the ring and the echo, and forgets the gains the next block would fade from. */
    void clear() noexcept;

    /** Overwrites the ring at the write position with the block's first n samples. */
    void writeInput (const juce::AudioBuffer<float>& block, int numSamples) noexcept;

    /** Reads the echo of the block (n samples, at most the prepared block size) into the work buffer,
        crossfading a length change, adds its feedback (gain ramping to feedbackGain) into the ring
        and moves the write position on by n. */
    void readEcho (int numSamples, float feedbackGain) noexcept;

    /** The tap filter on the echo (its whole block frame). */
    void filterEcho (int numSamples, juce::MidiBuffer& midi);

    /** Adds the echo's two channels, summed, into the output's channels 0 and 1 (those it has) from
        start, each ramping from its last gain to its new one. */
    void addEchoTo (juce::AudioBuffer<float>& output, int start, int numSamples,
                    const std::array<float, 2>& gains) noexcept;

    void setLength (double samples) noexcept { length = samples; }
    void setOffset (double samples) noexcept { offset = samples; }
    double getLength() const noexcept { return length; }
    double getOffset() const noexcept { return offset; }
    int getRingLength() const noexcept { return ring.getNumSamples(); }
    int getWritePosition() const noexcept { return writePosition; }
    const juce::AudioBuffer<float>& getRing() const noexcept { return ring; }

    /** Forgets the output gains, so the next block fades the echo in (after a state load). */
    void resetOutputGains() noexcept { lastOutputGain = {0.0f, 0.0f}; }

    AutoFilterProcessor& getFilter() noexcept { return filter; }

private:
    /** The ring index at position, wrapped into the ring (a true positive modulo). */
    int wrap (juce::int64 position) const noexcept;

    AutoFilterProcessor filter;
    juce::AudioBuffer<float> ring{2, 0};
    juce::AudioBuffer<float> work{2, 0};
    double length = initialLength;
    double offset = 0.0;
    int previousLength = (int) initialLength;
    int previousOffset = 0; // the offset the previous block read behind
    int writePosition = 0;
    float lastFeedbackGain = 0.0f;
    std::array<float, 2> lastOutputGain{0.0f, 0.0f};
};
