/*
 * Evaluates a section's transfer function, tests its stability and cleans the filter histories;
 * response() is evaluate() on the unit circle, and both sanitise() methods share one per-value
 * check.
 */
#include "filter_design/Biquad.h"

#include <cmath>

namespace Dsp
{
namespace
{
constexpr double twoPi = 6.28318530717958647692;
constexpr double tiny = 1.0e-30;

void sanitiseValue (double& v, bool& bad) noexcept
{
    if (!std::isfinite (v))
        bad = true;
    else if (std::abs (v) < tiny)
        v = 0.0;
}
} // namespace

std::complex<double> Biquad::evaluate (std::complex<double> z) const
{
    const auto zi = 1.0 / z;
    // Horner form in 1/z, so z = 0 is outside its domain.
    const auto numerator = b0 + zi * (b1 + zi * b2);
    const auto denominator = 1.0 + zi * (a1 + zi * a2);
    return numerator / denominator;
}

std::complex<double> Biquad::response (double normalisedFrequency) const
{
    return evaluate (std::polar (1.0, twoPi * normalisedFrequency));
}

bool Biquad::isStable() const
{
    if (!(std::isfinite (b0) && std::isfinite (b1) && std::isfinite (b2) && std::isfinite (a1) && std::isfinite (a2)))
        return false;

    // Jury conditions for 1 + a1 z^-1 + a2 z^-2.
    return std::abs (a2) < 1.0 && std::abs (a1) < 1.0 + a2;
}

void DirectFormI::sanitise() noexcept
{
    bool bad = false;
    sanitiseValue (x1, bad);
    sanitiseValue (x2, bad);
    sanitiseValue (y1, bad);
    sanitiseValue (y2, bad);

    // One non-finite value clears the whole history, since the feedback would carry it into later
    // outputs.
    if (bad)
        *this = {};
}

void DirectFormII::sanitise() noexcept
{
    bool bad = false;
    sanitiseValue (w1, bad);
    sanitiseValue (w2, bad);

    if (bad)
        *this = {};
}
} // namespace Dsp
