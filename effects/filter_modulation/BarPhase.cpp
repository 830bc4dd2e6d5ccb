/*
 * Wraps the play head's quarter-note position into one bar: with 4 beats, a position of 5 leaves 1
 * and gives 0.25.
 */
#include "effects/filter_modulation/BarPhase.h"

#include <cmath>

double getBarPhase (const juce::Optional<juce::AudioPlayHead::PositionInfo>& position) noexcept
{
    if (!position.hasValue())
        return 0.0;

    if (const auto bpm = position->getBpm(); bpm.hasValue() && !(*bpm > 0.0))
        return 0.0;

    const auto signature = position->getTimeSignature();
    const auto beats = juce::jlimit (2, 20, signature.hasValue() ? signature->numerator : 4);
    const auto ppq = position->getPpqPosition().orFallback (0.0);

    auto r = std::fmod (ppq, (double) beats) / (double) beats;
    // Negated so that a position that is not a number also gives 0.
    if (!(r >= 0.0))
        return 0.0;

    r = juce::jmin (r, 1.0);
    return r >= 1.0 ? 0.0 : r;
}
