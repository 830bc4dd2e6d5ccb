#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** The fraction of the current bar that has elapsed at a play-head position, in 0 <= r < 1.

    No position, or a tempo that is present and not above 0, gives 0. The bar has N quarter notes,
    N the time-signature numerator (4 without one) limited to 2..20; a negative position gives 0.
    Used by the processing steps of the tempo-synced effects; any thread, no allocation.
*/
double getBarPhase (const juce::Optional<juce::AudioPlayHead::PositionInfo>& position) noexcept;

/** The longest bar the tempo-synced rings are sized for, in seconds: 20 quarter notes (the longest
    bar the play head counts) at 30 bpm. Rings allocate it in prepare, so a slower tempo gives a
    shorter ring rather than an allocation on the audio thread. */
constexpr double longestBarSeconds = 20.0 * 60.0 / 30.0;
