#include "filter_design/Elliptic.h"

#include "filter_design/Biquad.h"

#include <algorithm>
#include <cmath>

// Jacobi elliptic functions by descending Landen transformations, with arguments normalised to the quarter
// period K (cd(u K, k) and friends); the pole and zero formulas follow the classical nome / degree-equation
// construction of the elliptic rational function.

namespace Dsp::Elliptic
{
namespace
{
using Complex = std::complex<double>;
constexpr int maxLanden = 16;

/** Descending Landen moduli of k (k' given separately for accuracy near 1). */
struct LandenSequence
{
    double moduli[maxLanden]{};
    int size = 0;

    LandenSequence (double k, double kPrime)
    {
        while (size < maxLanden && k > 1.0e-16)
        {
            const double next = (1.0 - kPrime) / (1.0 + kPrime);
            kPrime = 2.0 * std::sqrt (kPrime) / (1.0 + kPrime);
            k = next;
            moduli[size++] = k;
        }
    }

    double quarterPeriod() const
    {
        double product = 1.0;
        for (int i = 0; i < size; ++i)
            product *= 1.0 + moduli[i];
        return pi / 2.0 * product;
    }

    /** Ascends from sin or cos of the last modulus back to the wanted function. */
    Complex ascend (Complex w) const
    {
        for (int i = size - 1; i >= 0; --i)
            w = (1.0 + moduli[i]) * w / (1.0 + moduli[i] * w * w);
        return w;
    }
};

Complex cde (Complex u, const LandenSequence& landen) { return landen.ascend (std::cos (u * (pi / 2.0))); }

Complex sne (Complex u, const LandenSequence& landen) { return landen.ascend (std::sin (u * (pi / 2.0))); }

/** Inverse of sne: u with sn(u K, k) = w. */
Complex asne (Complex w, double k, const LandenSequence& landen)
{
    double previous = k;

    for (int i = 0; i < landen.size; ++i)
    {
        w = w / (1.0 + std::sqrt (1.0 - w * w * previous * previous)) * (2.0 / (1.0 + landen.moduli[i]));
        previous = landen.moduli[i];
    }

    return std::asin (w) * (2.0 / pi);
}

struct Design
{
    double k = 0.5;  // selectivity: pass-band edge over stop-band edge
    double k1 = 0.0; // discrimination: epsilonPass over epsilonStop
    double epsilonPass = 0.0;
};

Design solve (int order, double rippleDb, double transitionWidth, const LandenSequence& landen)
{
    Design d;
    d.k = 1.0 / stopBandEdge (transitionWidth);
    d.epsilonPass = std::sqrt (std::pow (10.0, rippleDb / 10.0) - 1.0);

    // Degree equation: k1 = k^N times the product of sn^4 (u_i K, k), u_i = (2i - 1) / N.
    double k1 = std::pow (d.k, order);
    for (int i = 1; i <= order / 2; ++i)
        k1 *= std::pow (std::abs (sne ((2.0 * i - 1.0) / order, landen)), 4.0);

    d.k1 = k1;
    return d;
}
} // namespace

double stopBandEdge (double transitionWidth) { return 1.0 + std::pow (2.0, std::clamp (transitionWidth, -8.0, 8.0)); }

double stopBandAttenuation (int order, double rippleDb, double transitionWidth)
{
    const double k = 1.0 / stopBandEdge (transitionWidth);
    const LandenSequence landen (k, std::sqrt (1.0 - k * k));
    const auto d = solve (std::max (1, order), rippleDb, transitionWidth, landen);
    const double epsilonStop = d.epsilonPass / d.k1;
    return 10.0 * std::log10 (1.0 + epsilonStop * epsilonStop);
}

void lowPassPrototype (AnalogPrototype& prototype, int order, double rippleDb, double transitionWidth)
{
    const double k = 1.0 / stopBandEdge (transitionWidth);
    const LandenSequence landen (k, std::sqrt (1.0 - k * k));
    const auto d = solve (order, rippleDb, transitionWidth, landen);

    const LandenSequence landen1 (d.k1, std::sqrt (1.0 - d.k1 * d.k1));
    const double v0 = (asne (Complex (0.0, 1.0 / d.epsilonPass), d.k1, landen1) / Complex (0.0, order)).real();

    prototype.clear();

    for (int i = 1; i <= order / 2; ++i)
    {
        const double u = (2.0 * i - 1.0) / order;
        const auto pole = Complex (0.0, 1.0) * cde (Complex (u, -v0), landen);
        prototype.addPole (Complex (-std::abs (pole.real()), pole.imag()));
        prototype.addZero (Complex (0.0, 1.0 / (k * cde (u, landen).real())));
    }

    if (order % 2 == 1)
        prototype.addPole (-std::abs ((Complex (0.0, 1.0) * sne (Complex (0.0, v0), landen)).real()));

    prototype.setGainAtZero (order % 2 == 0 ? 1.0 / std::sqrt (1.0 + d.epsilonPass * d.epsilonPass) : 1.0);
}
} // namespace Dsp::Elliptic
