#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** The arithmetic a sample player uses to fit clips to the shared tempo and to its triggers: the
    position inside the bar, tempo and loop-length guesses from a clip's length, the loop's phase at
    a song position, the velocity law and the level of a clip that follows a slow deck.

    Pure functions; any thread, the audio thread included (no allocation, no locks).
*/
struct ClipTempo
{
    /** Beats in a bar of a position: the time-signature numerator (4 when absent) limited to 2..20. */
    static int beatsPerBar (const juce::AudioPlayHead::PositionInfo& position) noexcept;

    /** Where a position lies inside its bar, 0..1 (1 counts as 0): the quarter-note position modulo
        the beats per bar, over the beats per bar. 0 when the position carries a tempo of exactly 0. */
    static double barFraction (const juce::AudioPlayHead::PositionInfo& position) noexcept;

    /** A tempo guess for a clip of one 4-beat measure: 240 / seconds, doubled below 80 and halved
        above 200 (20 steps at most); 120 when it still lies outside 80..200, for a rate or length of
        0, and 0 (no guess) for a clip longer than a minute. */
    static float estimateBpm (juce::int64 clipLength, double sampleRate) noexcept;

    /** The loop length in measures of a clip: one measure at 240 / seconds bpm, doubled while the
        tempo is below 80 and halved while it is above 180, rounded to a power of two. 1 for a
        length or rate of 0. */
    static float guessMeasures (juce::int64 clipLength, int sampleRate) noexcept;

    /** The place in a loop of syncedMeasures measures at a song position, as a sample of a clip of
        clipLength: (ppq modulo the loop's quarter notes) over them, times the length, truncated. */
    static double syncedPosition (double ppq, float syncedMeasures, int beats, int clipLength) noexcept;

    /** The velocity law of triggers: x = v^(1/5) within 0..1, level 80 x - 80 dB, silence at or
        below -100 dB. 1 gives 0 dB, 0.5 about -10.4 dB, 0.1 about -29.5 dB. */
    static float velocityToGain (float velocity) noexcept;

    /** The level of a clip read at a deck's speed: -40 dB at standstill rising linearly in dB to
        0 dB at a speed magnitude of 0.1 and above. */
    static float linkedDeckGain (float speed) noexcept;

    static constexpr float fullLevelSpeed = 0.1f;
};
