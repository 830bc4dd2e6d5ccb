#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** The tempo and bar bounds that the measure-long buffers of the tempo-synced effects (the delay's
    rings, the stutter's and glitch machine's captures, the flanger's feedback ring) are sized for in
    prepare, so that no tempo or time signature a host sends makes them grow on the audio thread.

    A tempo that is missing, not a number or not above 0 reads as 120 bpm; any other tempo is taken
    as it is, however slow. The buffers hold the longest bar of 20 quarter notes at 30 bpm: a bar
    longer than that (a slower tempo) is cut to the capacity, not the tempo raised, so delay times
    and captures stay right down to where they no longer fit. Any thread; no allocation.
*/
namespace TempoLimits
{
constexpr double defaultTempo = 120.0;
constexpr double slowestTempo = 30.0;
constexpr int mostBeatsPerBar = 20;

/** The longest bar the buffers hold, in seconds: 20 quarter notes (the longest bar the play head
    counts) at 30 bpm. Rings allocate it in prepare; a longer bar is cut to it rather than
    allocating on the audio thread. */
constexpr double longestBarSeconds = mostBeatsPerBar * 60.0 / slowestTempo;

/** The tempo the effects follow for a host tempo. */
double usableTempo (double bpm) noexcept;

/** The numerator the effects follow for a host numerator: 0 or less reads as 4, more than 20 as 20. */
int usableBeatsPerBar (int numerator) noexcept;

/** The tempo of a position, made usable; 120 without one. */
double tempoOf (const juce::AudioPlayHead::PositionInfo& position) noexcept;

/** The numerator of a position, made usable; 4 without one. */
int beatsPerBarOf (const juce::AudioPlayHead::PositionInfo& position) noexcept;

/** Samples in one bar of the position (its bar limited to 2..20 quarter notes, as the bar phase
    counts it) at the rate, cut to longestMeasureSamples. */
int samplesPerMeasure (const juce::AudioPlayHead::PositionInfo& position, double sampleRate) noexcept;

/** Samples in the longest bar the buffers hold at the rate: 20 quarter notes at 30 bpm. */
int longestMeasureSamples (double sampleRate) noexcept;
} // namespace TempoLimits
