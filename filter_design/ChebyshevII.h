#pragma once

#include "filter_design/PoleDesign.h"

namespace Dsp::ChebyshevII
{
/** Monotonic pass band, equiripple stop band from 1 rad/s up, at least stopDb down. */
void lowPassPrototype (AnalogPrototype& prototype, int order, double stopDb);

/** Low shelf that is monotonic through the shelf and equiripple (within the tiny ripple stopDb implies)
    around 0 dB above the transition; half the gain (in dB) at 1 rad/s. */
void lowShelfPrototype (AnalogPrototype& prototype, int order, double gainDb, double stopDb);

namespace Design
{
template <int MaxOrder>
using LowPass = PoleDesign<PoleFamily::chebyshevII, PassType::lowPass, MaxOrder>;
template <int MaxOrder>
using HighPass = PoleDesign<PoleFamily::chebyshevII, PassType::highPass, MaxOrder>;
template <int MaxOrder>
using BandPass = PoleDesign<PoleFamily::chebyshevII, PassType::bandPass, MaxOrder>;
template <int MaxOrder>
using BandStop = PoleDesign<PoleFamily::chebyshevII, PassType::bandStop, MaxOrder>;
template <int MaxOrder>
using LowShelf = PoleDesign<PoleFamily::chebyshevII, PassType::lowShelf, MaxOrder>;
template <int MaxOrder>
using HighShelf = PoleDesign<PoleFamily::chebyshevII, PassType::highShelf, MaxOrder>;
template <int MaxOrder>
using BandShelf = PoleDesign<PoleFamily::chebyshevII, PassType::bandShelf, MaxOrder>;
} // namespace Design
} // namespace Dsp::ChebyshevII
