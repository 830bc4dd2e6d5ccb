/*
 * Turns a crossfader position into a cut amount, then through a curve in decibels into a linear
 * gain, keeping no state between calls.
 */
#include "turntable/CrossfaderLaw.h"

#include <algorithm>
#include <cmath>

float CrossfaderLaw::cutAmount (int deckIndex, float b, float a) noexcept
{
    if (!std::isfinite (b) || b < 0.001f)
        b = 0.0f;

    if (deckIndex == 0)
    {
        // With the offset at 1 no position up to 1 exceeds it; this case still gives a full cut at
        // the end.
        if (a == 1.0f && b == 1.0f)
            return 1.0f;
        // Offset 0.5 and position 0.75 give 0.25 / 0.5 = 0.5.
        return b > a ? (b - a) / (1.0f - a) : 0.0f;
    }

    if (deckIndex == 1)
    {
        if (a == 1.0f && b == 0.0f)
            return 1.0f;
        return 1.0f - b > a ? (1.0f - b - a) / (1.0f - a) : 0.0f;
    }

    return 0.0f;
}

float CrossfaderLaw::deckGain (int deckIndex, float position, float offset, float curve) noexcept
{
    const auto u = cutAmount (deckIndex, position, offset);
    const auto db = silenceDb * std::pow (u, curve);

    // The negated test also turns a NaN level into silence.
    if (!(db > silenceDb))
        return 0.0f;

    return std::clamp (std::pow (10.0f, db / 20.0f), 0.0f, 1.0f);
}
