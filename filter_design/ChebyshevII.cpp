#include "filter_design/ChebyshevII.h"

#include "filter_design/Biquad.h"

#include "filter_design/ChebyshevI.h"

#include <cmath>

namespace Dsp::ChebyshevII
{
namespace
{

double epsilonForStopBand (double stopDb) { return 1.0 / std::sqrt (std::pow (10.0, stopDb / 10.0) - 1.0); }
} // namespace

void lowPassPrototype (AnalogPrototype& prototype, int order, double stopDb)
{
    // |H|^2 = e^2 T^2(1/w) / (1 + e^2 T^2(1/w)): the poles are the reciprocals of the Chebyshev roots for e,
    // the zeros lie where T(1/w) = 0.
    std::complex<double> roots[maxOrderAnyDesign];
    const int n = ChebyshevI::chebyshevRoots (order, epsilonForStopBand (stopDb), roots);

    prototype.clear();
    for (int i = 0; i < n; ++i)
        prototype.addPole (1.0 / roots[i]);

    for (int k = 1; k <= order / 2; ++k)
        prototype.addZero ({0.0, 1.0 / std::cos (pi * (2 * k - 1) / (2.0 * order))});

    prototype.setGainAtZero (1.0);
}

void lowShelfPrototype (AnalogPrototype& prototype, int order, double gainDb, double stopDb)
{
    // G times the ripple shelf for 1/G mirrored in frequency: the ripple lands near 0 dB above the
    // transition and the shelf itself is monotonic.
    const double g = std::pow (10.0, gainDb / 20.0);
    ChebyshevI::rippleShelfPrototype (prototype, order, 1.0 / g, epsilonForStopBand (stopDb));
    prototype.invert();
    prototype.setGainAtZero (g);
}
} // namespace Dsp::ChebyshevII
