#pragma once

#include "filter_design/AnalogPrototype.h"
#include "filter_design/PolynomialRoots.h"

namespace Dsp
{
/** Helpers shared by the families whose poles come from a polynomial's roots (Bessel, Legendre). */
struct PrototypeTable
{
    /** Adds the left-half-plane roots as poles, one per conjugate pair. */
    static void addRootsAsPoles (AnalogPrototype& prototype, const PolynomialRoots::Complex* roots, int count);

    /** Scales an all-pole prototype so that its magnitude is half power (-3.01 dB) at 1 rad/s; the magnitude
        must fall monotonically. */
    static void normaliseToHalfPower (AnalogPrototype& prototype);
};
} // namespace Dsp
