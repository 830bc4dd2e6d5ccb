/*
 * Turns a detected level into a gain reduction in dB: getGainReduction converts the level, takes
 * the hard curve, blends it inside the knee and limits the boost last.
 */
#include "effects/dynamics/GainComputer.h"

#include <algorithm>
#include <cmath>

float GainComputer::toDecibels (float level) noexcept
{
    return level > 0.0f ? std::max (floorDb, 20.0f * std::log10 (level)) : floorDb;
}

float GainComputer::hardReduction (float h, const Settings& s) noexcept
{
    const auto t = s.thresholdDb;
    const auto r = s.ratio;

    switch (s.mode)
    {
        case compressDownward:
            return h > t ? (h - t) * r : 0.0f;
        case compressUpward:
            return h < t ? -(t - h) * r : 0.0f;
        case expandDownward:
            return h < t ? (t - h) * r : 0.0f;
        case expandUpward:
            return h > t ? -(h - t) * r : 0.0f;
        default:
            return 0.0f;
    }
}

float GainComputer::getGainReduction (float level, const Settings& s) noexcept
{
    const auto h = toDecibels (level);
    auto reduction = hardReduction (h, s);

    const auto w = kneeWidthDb * s.knee;
    // The 0.1 dB margin leaves a very narrow knee hard. With threshold -15, ratio 0.5 and knee 0.5
    // in mode 0, the knee runs from -27 to -3; at -15, t is 0.5 and the result 0.25 * 6 = 1.5 dB,
    // where the hard curve gives 0.
    if (s.knee != 0.0f && w - 0.1f > std::abs (h - s.thresholdDb))
    {
        // The Bezier through (lo, lo - r_lo), (T, T) and (hi, hi - r_hi), taken at the input's place
        // across the knee, as a reduction: (1 - t)^2 r_lo + t^2 r_hi.
        const auto lo = std::max (floorDb, s.thresholdDb - w);
        const auto hi = s.thresholdDb + w;
        const auto rLo = hardReduction (lo, s);
        const auto rHi = hardReduction (hi, s);
        const auto t = std::clamp ((h - lo) / (2.0f * w), 0.0f, 1.0f);
        reduction = (1.0f - t) * (1.0f - t) * rLo + t * t * rHi;
    }

    // Boost is negative, so a reduction of -85 becomes -40.
    return std::max (reduction, -maximumBoostDb);
}
