#pragma once

#include "filter_design/PoleDesign.h"

namespace Dsp::Butterworth
{
/** Maximally flat low pass, -3.01 dB at 1 rad/s. */
void lowPassPrototype (AnalogPrototype& prototype, int order);

/** Low shelf with the Butterworth pole pattern: gainDb at DC, 0 dB far above, half the gain (in dB) at 1 rad/s.
    Poles and zeros sit on circles whose radii are g^(-1/2N) and g^(1/2N), g the linear gain. */
void lowShelfPrototype (AnalogPrototype& prototype, int order, double gainDb);

namespace Design
{
template <int MaxOrder>
using LowPass = PoleDesign<PoleFamily::butterworth, PassType::lowPass, MaxOrder>;
template <int MaxOrder>
using HighPass = PoleDesign<PoleFamily::butterworth, PassType::highPass, MaxOrder>;
template <int MaxOrder>
using BandPass = PoleDesign<PoleFamily::butterworth, PassType::bandPass, MaxOrder>;
template <int MaxOrder>
using BandStop = PoleDesign<PoleFamily::butterworth, PassType::bandStop, MaxOrder>;
template <int MaxOrder>
using LowShelf = PoleDesign<PoleFamily::butterworth, PassType::lowShelf, MaxOrder>;
template <int MaxOrder>
using HighShelf = PoleDesign<PoleFamily::butterworth, PassType::highShelf, MaxOrder>;
template <int MaxOrder>
using BandShelf = PoleDesign<PoleFamily::butterworth, PassType::bandShelf, MaxOrder>;
} // namespace Design
} // namespace Dsp::Butterworth
