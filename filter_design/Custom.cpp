/*
 * Turns pole and zero positions plus a dB gain into one section, with the gain multiplying the
 * numerator terms only.
 */
#include "filter_design/Custom.h"

#include <cmath>

namespace Dsp::Custom
{
Biquad design (Type type, const DesignValues& v)
{
    const double g = std::pow (10.0, v[idGain] / 20.0);

    if (type == Type::twoPole)
    {
        const double poleRadius = v[idPoleRho], zeroRadius = v[idZeroRho];
        // A conjugate pair at radius r and angle t expands to 1 - 2r cos(t) z^-1 + r^2 z^-2.
        return {g, -2.0 * g * zeroRadius * std::cos (v[idZeroTheta]), g * zeroRadius * zeroRadius,
                -2.0 * poleRadius * std::cos (v[idPoleTheta]), poleRadius * poleRadius};
    }

    return {g, -g * v[idZeroReal], 0.0, -v[idPoleReal], 0.0};
}
} // namespace Dsp::Custom
