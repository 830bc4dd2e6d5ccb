/*
 * Supplies Bessel low-pass and low-shelf prototypes from one shared table. The table finds and
 * normalises the poles of each order on first use; afterwards a low-pass is a plain copy, and a
 * shelf is derived by scaling the same poles twice.
 */
#include "filter_design/Bessel.h"

#include "filter_design/PrototypeTable.h"

#include <algorithm>
#include <cmath>

namespace Dsp::Bessel
{
namespace
{
/** Low-pass prototypes of orders 1..25, built once from the roots of the reverse Bessel polynomials. */
struct BesselTables
{
    // Indexed directly by order, so entry 0 stays empty.
    std::array<AnalogPrototype, maxOrderBesselLegendre + 1> lowPass{};

    BesselTables()
    {
        for (int n = 1; n <= maxOrderBesselLegendre; ++n)
        {
            // theta_N(s) = sum a_k s^k with a_N = 1 and a_(k-1) = a_k k (2N - k + 1) / (2 (N - k + 1)).
            long double coefficients[maxOrderBesselLegendre + 1]{};
            // The recursion runs down from the leading coefficient: for n = 2 it gives 1, 3, 3,
            // that is s^2 + 3s + 3.
            coefficients[n] = 1.0L;
            for (int k = n; k >= 1; --k)
                coefficients[k - 1] = coefficients[k] * k * (2 * n - k + 1) / (2.0L * (n - k + 1));

            PolynomialRoots::Complex roots[maxOrderBesselLegendre];
            PolynomialRoots::find (coefficients, n, roots);

            auto& p = lowPass[(std::size_t) n];
            p.clear();
            PrototypeTable::addRootsAsPoles (p, roots, n);
            // Needs the poles in place, since it rescales them.
            PrototypeTable::normaliseToHalfPower (p);
            p.setGainAtZero (1.0);
        }
    }
};

const BesselTables& besselTables()
{
    // A function-local static is built on the first call, and concurrent first calls wait for it.
    static const BesselTables t;
    return t;
}
} // namespace

void prepareTables() { besselTables(); }

void lowPassPrototype (AnalogPrototype& prototype, int order)
{
    prototype = besselTables().lowPass[(std::size_t) std::clamp (order, 1, maxOrderBesselLegendre)];
}

void lowShelfPrototype (AnalogPrototype& prototype, int order, double gainDb)
{
    const auto& poles = besselTables().lowPass[(std::size_t) std::clamp (order, 1, maxOrderBesselLegendre)];
    const double g = std::pow (10.0, gainDb / 20.0);
    // For g = 2 and order 2 the poles scale by 0.84 and the zeros by 1.19. At DC the ratio (1.19 /
    // 0.84)^2 gives back 2; far above, equal numbers of poles and zeros cancel to 1.
    const double poleScale = std::pow (g, -0.5 / order);
    const double zeroScale = std::pow (g, 0.5 / order);

    prototype.clear();
    for (int i = 0; i < poles.getNumPoleEntries(); ++i)
    {
        prototype.addPole (poles.getPole (i).value * poleScale);
        prototype.addZero (poles.getPole (i).value * zeroScale);
    }

    prototype.setGainAtZero (g);
}
} // namespace Dsp::Bessel
