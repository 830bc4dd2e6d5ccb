#pragma once

#include "filter_design/PoleDesign.h"

namespace Dsp::Elliptic
{
/** Equiripple in both bands: pass band up to 1 rad/s within rippleDb, stop band from stopBandEdge (width) up.
    The transition width w places the stop-band edge at (1 + 2^w) times the pass-band edge (w = 0: one octave). */
void lowPassPrototype (AnalogPrototype& prototype, int order, double rippleDb, double transitionWidth);

/** Ratio of stop-band edge to pass-band edge for a transition width. */
double stopBandEdge (double transitionWidth);

/** The stop-band attenuation in dB that order, ripple and transition width give (the degree equation). */
double stopBandAttenuation (int order, double rippleDb, double transitionWidth);

namespace Design
{
template <int MaxOrder>
using LowPass = PoleDesign<PoleFamily::elliptic, PassType::lowPass, MaxOrder>;
template <int MaxOrder>
using HighPass = PoleDesign<PoleFamily::elliptic, PassType::highPass, MaxOrder>;
template <int MaxOrder>
using BandPass = PoleDesign<PoleFamily::elliptic, PassType::bandPass, MaxOrder>;
template <int MaxOrder>
using BandStop = PoleDesign<PoleFamily::elliptic, PassType::bandStop, MaxOrder>;
} // namespace Design
} // namespace Dsp::Elliptic
