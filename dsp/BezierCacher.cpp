/*
 * Supplies the values for a WaveformCacher curve table: setLength sizes and invalidates it, and
 * computeValue loads the current bend and length for the stateless shape.
 */
#include "dsp/BezierCacher.h"

#include <algorithm>
#include <cmath>

BezierCacher::BezierCacher (const std::atomic<float>& bendValue, bool isInverted, int maximumLength)
    : WaveformCacher (maximumLength), bend (bendValue), inverted (isInverted)
{
}

void BezierCacher::setLength (float newLength) noexcept
{
    if (!std::isfinite (newLength))
        newLength = 0.0f;

    newLength = std::clamp (newLength, 0.0f, (float) getMaximumLength());
    length.store (newLength, std::memory_order_relaxed);
    setNumEntries ((int) std::ceil (newLength) + 1);
    invalidate();
}

float BezierCacher::shape (float x, float curveLength, float b) noexcept
{
    // The negated test also catches NaN, so the division below never sees it or zero.
    if (!(curveLength > 0.0f))
        return 1.0f;

    const auto t = std::clamp (std::clamp (x, 0.0f, curveLength) / curveLength, 0.0f, 1.0f);
    // With b = 0.2, t = 0.5 gives 0.05 + 0.3 = 0.35.
    return (t * b) * (1.0f - t) + ((1.0f - t) * b + t) * t;
}

float BezierCacher::computeValue (float x) const noexcept
{
    const auto b = std::clamp (bend.load (std::memory_order_relaxed), 0.0f, 1.0f);
    return shape (x, length.load (std::memory_order_relaxed), inverted ? 1.0f - b : b);
}
