#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** The circular-buffer routines of the delay-line effects (flanger, chorus, vibrato, delay, stutter).

    A ring is a two-channel buffer whose end joins its start. The four block routines move a whole
    block into or out of a ring from an index, wrapping at the ring's end as often as needed (a block
    longer than the ring wraps more than once), with a linear gain ramp from the start gain to the end
    gain that runs on unbroken across the seam: sample k of the block gets g0 + k x (g1 - g0) / n. An
    index outside the ring does nothing. Channels are the lesser of the two buffers' channel counts.

    `readModulatedDelay` reads a ring at a moving fractional position, one increment per sample.

    All are audio-thread safe: no allocation, no lock.
*/
namespace RingRoutines
{
/** Adds n samples of the ring, read from readIndex, into the block's first n samples. */
void addFromRing (juce::AudioBuffer<float>& block, int numSamples, const juce::AudioBuffer<float>& ring, int readIndex,
                  float startGain, float endGain) noexcept;

/** Overwrites the ring from writeIndex with the block's first n samples (the last ring length of
    them survive when the block is longer than the ring). */
void copyIntoRing (juce::AudioBuffer<float>& ring, int writeIndex, const juce::AudioBuffer<float>& block,
                   int numSamples, float startGain, float endGain) noexcept;

/** Adds the block's first n samples into the ring from writeIndex. */
void addIntoRing (juce::AudioBuffer<float>& ring, int writeIndex, const juce::AudioBuffer<float>& block, int numSamples,
                  float startGain, float endGain) noexcept;

/** Fills the block's first n samples from the ring, beginning at readIndex. */
void copyFromRing (juce::AudioBuffer<float>& block, int numSamples, const juce::AudioBuffer<float>& ring, int readIndex,
                   float startGain, float endGain) noexcept;

/** Reads the delay line (length L) into out's first n samples of each of out's channels. Channel c
    starts at startPositions[c] and moves by increments[c][k] after sample k. Between two samples
    the value is interpolated linearly toward the neighbour in the direction of travel: forwards
    (increment > 0) sample i blends with i + 1 by the fraction, otherwise with i - 1 by 1 - fraction,
    so a position of 2.25 gives 0.75 x[2] + 0.25 x[3] going forwards and 0.25 x[2] + 0.75 x[1]
    going backwards. A position is wrapped into the line once per sample; one that is still outside
    (a step longer than the line, or not a number) ends the read, leaving the rest of out unwritten.
    increments and startPositions need as many channels as out has. */
void readModulatedDelay (const juce::AudioBuffer<float>& delayLine, juce::AudioBuffer<float>& out,
                         const double* const* increments, const double* startPositions, int numSamples) noexcept;

/** Reads the delay line into out's first n samples of each of out's channels, sample k of channel c
    delays[c][k] samples behind writeIndex + k (a delay of 0 reads the sample written there). The
    blend follows readModulatedDelay's, the direction of travel being the step from the previous
    sample's position (previousDelays[c] before the first). Each position is taken modulo the line,
    so no block length or delay reads outside it. */
void readDelayed (const juce::AudioBuffer<float>& delayLine, juce::AudioBuffer<float>& out, int writeIndex,
                  const double* const* delays, const double* previousDelays, int numSamples) noexcept;
} // namespace RingRoutines
