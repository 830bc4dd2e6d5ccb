#pragma once

/** The program's one soft clipper: y = 1.5 (x - x^3 / 3) for |x| <= 1 and +-1 beyond.

    The curve is continuous and smooth at the knee (its slope reaches 0 at +-1), so a signal driven
    into it rounds off instead of stepping; small signals pass with a gain of 1.5. The drive effects
    and the main output stage clip through it. Any thread; no state.
*/
namespace SoftClip
{
inline float apply (float x) noexcept
{
    if (x >= 1.0f)
        return 1.0f;

    if (x <= -1.0f)
        return -1.0f;

    // NaN fails both tests above and stays NaN; callers guard their blocks against non-finite input.
    return 1.5f * (x - x * x * x * (1.0f / 3.0f));
}

/** In place over a run of samples. */
inline void apply (float* samples, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        samples[i] = apply (samples[i]);
}
} // namespace SoftClip
