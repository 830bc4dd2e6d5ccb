#pragma once

#include "dsp/WaveformCacher.h"

#include <atomic>

/** The curve cache of the envelope's stage shapes: a quadratic Bezier from 0 at x = 0 to 1 at
    x = length whose middle control point is a bend value (0..1; 0.5 gives a straight line, smaller
    values a late rise, larger ones an early rise). The inverted kind uses 1 - bend.

    The bend is read from a value the owner keeps (its "Slope" setting, normalised); after the bend
    or the length changes the owner calls `invalidate` (setLength does it itself). Any thread may
    read; nothing locks.
*/
class BezierCacher : public WaveformCacher
{
public:
    /** Curves up to 10000 long (the envelope's longest stage in milliseconds). */
    static constexpr int defaultMaximumLength = 10000;

    BezierCacher (const std::atomic<float>& bendValue, bool isInverted, int maximumLength = defaultMaximumLength);

    /** The x extent; longer than the table's maximum counts as the maximum. Invalidates. Any thread. */
    void setLength (float newLength) noexcept;
    float getLength() const noexcept { return length.load (std::memory_order_relaxed); }
    bool isInverted() const noexcept { return inverted; }

    /** 2t(1 - t) b + t^2 with t = clamp(x / length, 0, 1); a curve of length 0 is 1 everywhere. */
    static float shape (float x, float length, float bend) noexcept;

protected:
    float computeValue (float x) const noexcept override;

private:
    const std::atomic<float>& bend; // the owner writes it; readers load it
    const bool inverted;
    std::atomic<float> length{0.0f}; // owner's thread writes; readers load it
};
