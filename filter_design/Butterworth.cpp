/*
 * Places Butterworth roots on circles in the left half-plane: a unit circle of poles for the low
 * pass, and separate pole and zero circles for the shelf.
 */
#include "filter_design/Butterworth.h"

#include "filter_design/Biquad.h"

#include <cmath>

namespace Dsp::Butterworth
{
namespace
{

void addPolesOnCircle (AnalogPrototype& prototype, int order, double radius, bool asZeros)
{
    for (int k = 0; k < order / 2; ++k)
    {
        // Order 4 gives pi/8 and 3 pi/8, both upper-half-plane roots; their conjugates are not
        // added.
        const double theta = pi * (2 * k + 1) / (2.0 * order);
        const std::complex<double> root (-radius * std::sin (theta), radius * std::cos (theta));
        asZeros ? prototype.addZero (root) : prototype.addPole (root);
    }

    if (order % 2 == 1)
        asZeros ? prototype.addZero (-radius) : prototype.addPole (-radius);
}
} // namespace

void lowPassPrototype (AnalogPrototype& prototype, int order)
{
    prototype.clear();
    addPolesOnCircle (prototype, order, 1.0, false);
    prototype.setGainAtZero (1.0);
}

void lowShelfPrototype (AnalogPrototype& prototype, int order, double gainDb)
{
    const double g = std::pow (10.0, gainDb / 20.0);
    prototype.clear();
    // For g = 16 and order 2 the radii are 0.5 and 2, so the DC gain is 4 / 0.25 = 16.
    addPolesOnCircle (prototype, order, std::pow (g, -0.5 / order), false);
    addPolesOnCircle (prototype, order, std::pow (g, 0.5 / order), true);
    prototype.setGainAtZero (g);
}
} // namespace Dsp::Butterworth
