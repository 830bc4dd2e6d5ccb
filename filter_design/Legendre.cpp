#include "filter_design/Legendre.h"

#include "filter_design/PrototypeTable.h"

#include <algorithm>
#include <cmath>

namespace Dsp::Legendre
{
namespace
{
constexpr int maxDegree = 2 * maxOrderBesselLegendre + 2;
using Polynomial = std::array<long double, maxDegree + 1>; // lowest power first

Polynomial multiply (const Polynomial& a, const Polynomial& b)
{
    Polynomial r{};
    for (int i = 0; i <= maxDegree; ++i)
        if (a[(std::size_t) i] != 0.0L)
            for (int j = 0; i + j <= maxDegree; ++j)
                r[(std::size_t) (i + j)] += a[(std::size_t) i] * b[(std::size_t) j];
    return r;
}

long double evaluate (const Polynomial& p, long double x)
{
    long double v = 0.0L;
    for (int i = maxDegree; i >= 0; --i)
        v = v * x + p[(std::size_t) i];
    return v;
}

/** Legendre polynomials P_0 .. P_count-1 by (i + 1) P_(i+1) = (2i + 1) x P_i - i P_(i-1). */
void legendrePolynomials (Polynomial* p, int count)
{
    p[0] = {};
    p[0][0] = 1.0L;
    if (count > 1)
    {
        p[1] = {};
        p[1][1] = 1.0L;
    }

    for (int i = 1; i + 1 < count; ++i)
    {
        p[i + 1] = {};
        for (int k = 0; k < maxDegree; ++k)
            p[i + 1][(std::size_t) k + 1] += (2 * i + 1) * p[i][(std::size_t) k] / (i + 1);
        for (int k = 0; k <= maxDegree; ++k)
            p[i + 1][(std::size_t) k] -= i * p[i - 1][(std::size_t) k] / (i + 1);
    }
}

struct LegendreTables
{
    std::array<AnalogPrototype, maxOrderBesselLegendre + 1> lowPass{};

    LegendreTables()
    {
        for (int n = 1; n <= maxOrderBesselLegendre; ++n)
        {
            long double coefficients[maxOrderBesselLegendre + 1]{};
            characteristicPolynomial (n, coefficients);
            coefficients[0] += 1.0L; // 1 + L_N(w)

            PolynomialRoots::Complex wRoots[maxOrderBesselLegendre], sRoots[maxOrderBesselLegendre];
            PolynomialRoots::find (coefficients, n, wRoots);

            // w = omega^2 = -s^2: each root gives one left-half-plane pole.
            for (int i = 0; i < n; ++i)
                sRoots[i] = -std::sqrt (-wRoots[i]);

            auto& p = lowPass[(std::size_t) n];
            p.clear();
            PrototypeTable::addRootsAsPoles (p, sRoots, n);
            p.setGainAtZero (1.0);
        }
    }
};

const LegendreTables& legendreTables()
{
    static const LegendreTables t;
    return t;
}
} // namespace

void characteristicPolynomial (int order, long double* out)
{
    order = std::clamp (order, 1, maxOrderBesselLegendre);

    // Odd N = 2k + 1: the integrand is (sum over i <= k of (2i + 1) P_i)^2. Even N = 2k + 2: it is
    // (x + 1) times the square of the same sum over the i of k's parity. Integrated from -1 to 2w - 1 and
    // scaled so that L_N(1) = 1 (half power at 1 rad/s).
    const bool odd = order % 2 == 1;
    const int k = odd ? (order - 1) / 2 : order / 2 - 1;

    Polynomial legendre[maxOrderBesselLegendre / 2 + 2];
    legendrePolynomials (legendre, k + 1);

    Polynomial sum{};
    for (int i = 0; i <= k; ++i)
        if (odd || (i % 2) == (k % 2))
            for (int j = 0; j <= maxDegree; ++j)
                sum[(std::size_t) j] += (2 * i + 1) * legendre[i][(std::size_t) j];

    auto integrand = multiply (sum, sum);
    if (!odd)
    {
        Polynomial onePlusX{};
        onePlusX[0] = onePlusX[1] = 1.0L;
        integrand = multiply (integrand, onePlusX);
    }

    Polynomial integral{};
    for (int j = 0; j < maxDegree; ++j)
        integral[(std::size_t) j + 1] = integrand[(std::size_t) j] / (j + 1);
    integral[0] = -evaluate (integral, -1.0L);

    // Substitute x = 2w - 1 by Horner's scheme on polynomials.
    Polynomial twoWMinusOne{};
    twoWMinusOne[0] = -1.0L;
    twoWMinusOne[1] = 2.0L;
    Polynomial result{};
    for (int j = maxDegree; j >= 0; --j)
    {
        result = multiply (result, twoWMinusOne);
        result[0] += integral[(std::size_t) j];
    }

    const long double atOne = evaluate (result, 1.0L);
    for (int j = 0; j <= order; ++j)
        out[j] = result[(std::size_t) j] / atOne;
}

void prepareTables() { legendreTables(); }

void lowPassPrototype (AnalogPrototype& prototype, int order)
{
    prototype = legendreTables().lowPass[(std::size_t) std::clamp (order, 1, maxOrderBesselLegendre)];
}
} // namespace Dsp::Legendre
