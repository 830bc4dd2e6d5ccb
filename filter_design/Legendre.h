#pragma once

#include "filter_design/PoleDesign.h"

namespace Dsp::Legendre
{
/** The "optimum L" low pass: the steepest cutoff a monotonic magnitude allows, -3.01 dB at 1 rad/s. */
void lowPassPrototype (AnalogPrototype& prototype, int order);

/** Coefficients of L_N(w), w = omega^2, lowest power first (order + 1 values), with |H|^2 = 1 / (1 + L_N). */
void characteristicPolynomial (int order, long double* coefficients);

/** Builds the prototypes of every order once (see Bessel::prepareTables). */
void prepareTables();

namespace Design
{
template <int MaxOrder>
using LowPass = PoleDesign<PoleFamily::legendre, PassType::lowPass, MaxOrder>;
template <int MaxOrder>
using HighPass = PoleDesign<PoleFamily::legendre, PassType::highPass, MaxOrder>;
template <int MaxOrder>
using BandPass = PoleDesign<PoleFamily::legendre, PassType::bandPass, MaxOrder>;
template <int MaxOrder>
using BandStop = PoleDesign<PoleFamily::legendre, PassType::bandStop, MaxOrder>;
} // namespace Design
} // namespace Dsp::Legendre
