#pragma once

#include "filter_design/PoleDesign.h"

namespace Dsp::Bessel
{
/** Maximally flat group delay, scaled so that the magnitude is -3.01 dB at 1 rad/s. */
void lowPassPrototype (AnalogPrototype& prototype, int order);

/** Low shelf on the Bessel pole pattern: gainDb at DC, 0 dB far above; poles and zeros are the low-pass poles
    scaled by g^(-1/2N) and g^(1/2N), g the linear gain. */
void lowShelfPrototype (AnalogPrototype& prototype, int order, double gainDb);

/** Builds the prototypes of every order once; designs call it on construction so that the audio thread
    never pays for the root finding. */
void prepareTables();

namespace Design
{
template <int MaxOrder>
using LowPass = PoleDesign<PoleFamily::bessel, PassType::lowPass, MaxOrder>;
template <int MaxOrder>
using HighPass = PoleDesign<PoleFamily::bessel, PassType::highPass, MaxOrder>;
template <int MaxOrder>
using BandPass = PoleDesign<PoleFamily::bessel, PassType::bandPass, MaxOrder>;
template <int MaxOrder>
using BandStop = PoleDesign<PoleFamily::bessel, PassType::bandStop, MaxOrder>;
template <int MaxOrder>
using LowShelf = PoleDesign<PoleFamily::bessel, PassType::lowShelf, MaxOrder>;
} // namespace Design
} // namespace Dsp::Bessel
