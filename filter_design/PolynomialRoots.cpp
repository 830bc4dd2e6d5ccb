#include "filter_design/PolynomialRoots.h"

#include <cmath>

namespace Dsp
{
bool PolynomialRoots::find (const long double* c, int degree, Complex* roots)
{
    if (degree < 1 || degree > maxDegree || c[degree] == 0.0L)
        return false;

    // Start on a circle of the roots' geometric-mean radius, rotated off the axes.
    const long double radius = c[0] != 0.0L ? std::pow (std::abs (c[0] / c[degree]), 1.0L / degree) : 1.0L;
    constexpr long double twoPi = 6.283185307179586476925286766559L;

    for (int k = 0; k < degree; ++k)
        roots[k] = std::polar (radius, twoPi * k / degree + 0.4L);

    // Once every step is small the iteration converges cubically; a few further passes take the roots to the
    // limit the polynomial's conditioning sets, where the steps stop shrinking (about 1e-7 relative for the
    // degree-25 Bessel polynomial), so asking for a fixed smaller step would only spin.
    int polishingPasses = -1;

    for (int iteration = 0; iteration < 500; ++iteration)
    {
        long double largestStep = 0.0L;

        for (int i = 0; i < degree; ++i)
        {
            const auto z = roots[i];
            Complex p = c[degree], dp = 0.0L;

            for (int k = degree - 1; k >= 0; --k)
            {
                dp = dp * z + p;
                p = p * z + c[k];
            }

            if (p == 0.0L)
                continue;

            Complex repulsion = 0.0L;
            for (int j = 0; j < degree; ++j)
                if (j != i)
                    repulsion += 1.0L / (z - roots[j]);

            const auto ratio = p / dp;
            const auto step = ratio / (1.0L - ratio * repulsion);
            roots[i] = z - step;
            largestStep = std::max (largestStep, std::abs (step) / std::max (std::abs (roots[i]), 1.0e-30L));
        }

        if (polishingPasses < 0 && largestStep < 1.0e-5L)
            polishingPasses = 4;

        if (polishingPasses >= 0 && polishingPasses-- == 0)
            return true;
    }

    return false;
}
} // namespace Dsp
