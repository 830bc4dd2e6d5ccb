#include "filter_design/ChebyshevI.h"

#include "filter_design/Biquad.h"

#include <algorithm>
#include <cmath>

namespace Dsp::ChebyshevI
{
namespace
{

double epsilonForRipple (double rippleDb) { return std::sqrt (std::pow (10.0, rippleDb / 10.0) - 1.0); }
} // namespace

int chebyshevRoots (int order, double epsilon, std::complex<double>* out)
{
    const double a = std::asinh (1.0 / epsilon) / order;
    int n = 0;

    for (int k = 1; k <= order / 2; ++k)
    {
        const double theta = pi * (2 * k - 1) / (2.0 * order);
        out[n++] = {-std::sinh (a) * std::sin (theta), std::cosh (a) * std::cos (theta)};
    }

    if (order % 2 == 1)
        out[n++] = -std::sinh (a);

    return n;
}

void lowPassPrototype (AnalogPrototype& prototype, int order, double rippleDb)
{
    const double epsilon = epsilonForRipple (rippleDb);
    std::complex<double> roots[maxOrderAnyDesign];
    const int n = chebyshevRoots (order, epsilon, roots);

    prototype.clear();
    for (int i = 0; i < n; ++i)
        prototype.addPole (roots[i]);

    // An even order starts at the bottom of the ripple.
    prototype.setGainAtZero (order % 2 == 0 ? 1.0 / std::sqrt (1.0 + epsilon * epsilon) : 1.0);
}

void rippleShelfPrototype (AnalogPrototype& prototype, int order, double g, double epsilon)
{
    // Numerator and denominator both factor like a Chebyshev pole polynomial: G^2 + e^2 T^2 is
    // G^2 (1 + (e/G)^2 T^2), so the zeros are the Chebyshev roots for e / G and no constant remains.
    const bool boost = g >= 1.0;
    const double gMax = boost ? g : 1.0 / g;

    std::complex<double> poles[maxOrderAnyDesign], zeros[maxOrderAnyDesign];
    const int np = chebyshevRoots (order, boost ? epsilon : epsilon / gMax, poles);
    const int nz = chebyshevRoots (order, boost ? epsilon / gMax : epsilon, zeros);

    prototype.clear();
    for (int i = 0; i < np; ++i)
        prototype.addPole (poles[i]);
    for (int i = 0; i < nz; ++i)
        prototype.addZero (zeros[i]);

    // Half the gain in dB where e^2 T^2(w) = G.
    const double halfGain = std::cosh (std::acosh (std::max (1.0, std::sqrt (gMax) / epsilon)) / order);
    prototype.scaleFrequency (1.0 / halfGain);
    prototype.setGainAtZero (prototype.monicValueAt (0.0).real());
}

void lowShelfPrototype (AnalogPrototype& prototype, int order, double gainDb, double rippleDb)
{
    rippleShelfPrototype (prototype, order, std::pow (10.0, gainDb / 20.0), epsilonForRipple (rippleDb));
}
} // namespace Dsp::ChebyshevI
