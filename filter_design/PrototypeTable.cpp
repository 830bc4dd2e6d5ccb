/*
 * Converts polynomial roots into prototype poles and then rescales the frequency axis so the
 * half-power point sits at 1 rad/s. The poles must be added before normalising, which measures the
 * prototype's own response.
 */
#include "filter_design/PrototypeTable.h"

#include <algorithm>
#include <cmath>

namespace Dsp
{
void PrototypeTable::addRootsAsPoles (AnalogPrototype& prototype, const PolynomialRoots::Complex* roots, int count)
{
    for (int i = 0; i < count; ++i)
    {
        const std::complex<double> z ((double) roots[i].real(), (double) roots[i].imag());
        const double tolerance = 1.0e-9 * std::max (1.0, std::abs (z));

        // Rounding can leave a real root with a tiny imaginary part; without the tolerance it
        // would count as a pair or be dropped.
        if (std::abs (z.imag()) <= tolerance)
            prototype.addPole (-std::abs (z.real()));
        else if (z.imag() > 0.0)
            prototype.addPole ({-std::abs (z.real()), z.imag()});
    }
}

void PrototypeTable::normaliseToHalfPower (AnalogPrototype& prototype)
{
    const auto atZero = prototype.monicValueAt (0.0);
    const auto level = [&] (double w) { return std::norm (prototype.monicValueAt ({0.0, w}) / atZero); };

    // Doubling brackets the half-power frequency, then bisection narrows it.
    double low = 0.0, high = 1.0;
    while (level (high) > 0.5 && high < 1.0e6)
        high *= 2.0;

    for (int i = 0; i < 200 && high - low > 1.0e-15 * high; ++i)
    {
        const double mid = 0.5 * (low + high);
        (level (mid) > 0.5 ? low : high) = mid;
    }

    prototype.scaleFrequency (2.0 / (low + high));
}
} // namespace Dsp
