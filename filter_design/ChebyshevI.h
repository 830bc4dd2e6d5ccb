#pragma once

#include "filter_design/PoleDesign.h"

namespace Dsp::ChebyshevI
{
/** Equiripple pass band up to 1 rad/s with the given ripple, then monotonic. */
void lowPassPrototype (AnalogPrototype& prototype, int order, double rippleDb);

/** Low shelf whose shelf region is equiripple (within rippleDb of gainDb); half the gain (in dB) at 1 rad/s. */
void lowShelfPrototype (AnalogPrototype& prototype, int order, double gainDb, double rippleDb);

/** The left-half-plane roots of 1 + epsilon^2 T_N^2(s / j), one per conjugate pair (positive imaginary part)
    plus the real one of an odd order; returns how many it wrote. */
int chebyshevRoots (int order, double epsilon, std::complex<double>* out);

/** The shelf |H|^2 = (G^2 + e^2 T_N^2(w)) / (1 + e^2 T_N^2(w)) for G >= 1 and its reciprocal form for a cut,
    moved so that half the gain (in dB) falls at 1 rad/s. Shared by both Chebyshev families. */
void rippleShelfPrototype (AnalogPrototype& prototype, int order, double linearGain, double epsilon);

namespace Design
{
template <int MaxOrder>
using LowPass = PoleDesign<PoleFamily::chebyshevI, PassType::lowPass, MaxOrder>;
template <int MaxOrder>
using HighPass = PoleDesign<PoleFamily::chebyshevI, PassType::highPass, MaxOrder>;
template <int MaxOrder>
using BandPass = PoleDesign<PoleFamily::chebyshevI, PassType::bandPass, MaxOrder>;
template <int MaxOrder>
using BandStop = PoleDesign<PoleFamily::chebyshevI, PassType::bandStop, MaxOrder>;
template <int MaxOrder>
using LowShelf = PoleDesign<PoleFamily::chebyshevI, PassType::lowShelf, MaxOrder>;
template <int MaxOrder>
using HighShelf = PoleDesign<PoleFamily::chebyshevI, PassType::highShelf, MaxOrder>;
template <int MaxOrder>
using BandShelf = PoleDesign<PoleFamily::chebyshevI, PassType::bandShelf, MaxOrder>;
} // namespace Design
} // namespace Dsp::ChebyshevI
