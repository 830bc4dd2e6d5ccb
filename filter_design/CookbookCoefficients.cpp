/*
 * Computes second-order sections from a corner frequency and a quality factor: each method derives
 * cos w0 and alpha, then passes three numerator and three denominator terms to normalised().
 */
#include "filter_design/CookbookCoefficients.h"

#include "filter_design/Biquad.h"

#include <cmath>

namespace Dsp
{
namespace
{
} // namespace

Biquad CookbookCoefficients::lowPass (double w0, double q) noexcept
{
    const double cosW0 = std::cos (w0);
    const double alpha = std::sin (w0) / (2.0 * q);
    // With w0 = π/2 and q = 0.5, alpha is 1 and the division by a0 = 2 leaves 0.25, 0.5, 0.25 over
    // 1, 0, 0.
    return normalised ((1.0 - cosW0) / 2.0, 1.0 - cosW0, (1.0 - cosW0) / 2.0, 1.0 + alpha, -2.0 * cosW0, 1.0 - alpha);
}

Biquad CookbookCoefficients::highPass (double w0, double q) noexcept
{
    const double cosW0 = std::cos (w0);
    const double alpha = std::sin (w0) / (2.0 * q);
    return normalised ((1.0 + cosW0) / 2.0, -(1.0 + cosW0), (1.0 + cosW0) / 2.0, 1.0 + alpha, -2.0 * cosW0,
                       1.0 - alpha);
}

Biquad CookbookCoefficients::allPass (double w0, double q) noexcept
{
    const double cosW0 = std::cos (w0);
    const double alpha = std::sin (w0) / (2.0 * q);
    // The numerator is the denominator in reverse order, which keeps the magnitude at 1 and
    // changes only the phase.
    return normalised (1.0 - alpha, -2.0 * cosW0, 1.0 + alpha, 1.0 + alpha, -2.0 * cosW0, 1.0 - alpha);
}
} // namespace Dsp
