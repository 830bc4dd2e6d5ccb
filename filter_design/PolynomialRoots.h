#pragma once

#include <complex>

namespace Dsp
{
/** Roots of a real polynomial by the Aberth-Ehrlich iteration in extended precision. Used once per order to
    build the Bessel and Legendre prototypes, never on the audio thread.
*/
class PolynomialRoots
{
public:
    using Complex = std::complex<long double>;

    static constexpr int maxDegree = 64;

    /** Roots of c[0] + c[1] x + ... + c[degree] x^degree (c[degree] != 0), written to roots[0 .. degree).
        Returns false when the iteration did not settle or the degree is out of range. */
    static bool find (const long double* coefficients, int degree, Complex* roots);
};
} // namespace Dsp
