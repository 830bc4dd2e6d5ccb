/*
 * Supplies the names, range and default of each parameter kind and converts between native values
 * and control positions in 0..1. The stored id selects the curve: logarithmic for frequencies,
 * powers of two for Q, octaves and slope, linear for the rest. For the power-of-two kinds the
 * limits exist twice, as numbers in forKind and as exponents in both conversions, so they must be
 * changed together.
 */
#include "filter_design/ParamInfo.h"

#include "filter_design/Biquad.h"

#include <algorithm>
#include <cmath>

namespace Dsp
{
namespace
{

// Frequencies and bandwidths in Hz sweep logarithmically over 10 Hz .. 22040 Hz.
constexpr double frequencyLow = 10.0;
constexpr double frequencyHigh = 22040.0;

// Q and bandwidth in octaves sweep 2^-4 .. 2^4; slope 2^-2 .. 2^2.
double exponentialToNative (double x, double lowExponent, double highExponent)
{
    return std::pow (2.0, lowExponent + (highExponent - lowExponent) * x);
}

// Inverse of exponentialToNative: with exponents -4 and 4, v = 1 gives (0 + 4) / 8 = 0.5. The
// floor keeps the logarithm finite for zero or negative v; the hugely negative result is clamped
// to 0 by toControlValue.
double exponentialToControl (double v, double lowExponent, double highExponent)
{
    return (std::log2 (std::max (v, 1.0e-300)) - lowExponent) / (highExponent - lowExponent);
}
} // namespace

ParamInfo::ParamInfo (ParamID i, const char* l, const char* n, double lo, double hi, double def)
    : id (i), label (l), name (n), minimum (lo), maximum (hi), defaultValue (def)
{
}

ParamInfo ParamInfo::forKind (ParamID id, int maxOrder)
{
    // Keeps maximum >= minimum for idOrder, which std::clamp requires in clamp().
    maxOrder = std::max (1, maxOrder);

    switch (id)
    {
        case idSampleRate:
            return {id, "Fs", "Sample Rate", 1000.0, 768000.0, 44100.0};
        case idFrequency:
            return {id, "Fc", "Frequency", frequencyLow, frequencyHigh, 2000.0};
        case idQ:
            return {id, "Q", "Resonance", 1.0 / 16.0, 16.0, 1.0};
        case idBandwidth:
            return {id, "BW", "Bandwidth (Octaves)", 1.0 / 16.0, 16.0, 1.0};
        case idBandwidthHz:
            return {id, "BW", "Bandwidth (Hz)", frequencyLow, frequencyHigh, 1720.0};
        case idGain:
            return {id, "Gain", "Gain", -24.0, 24.0, -6.0};
        case idSlope:
            return {id, "Slope", "Slope", 0.25, 4.0, 1.0};
        case idOrder:
            return {id, "Order", "Order", 1.0, (double) maxOrder, (double) std::min (2, maxOrder)};
        case idRippleDb:
            return {id, "Ripple", "Pass Band Ripple", 0.001, 12.0, 0.01};
        case idStopDb:
            return {id, "Stop", "Stop Band Attenuation", 3.0, 60.0, 48.0};
        case idTransitionWidth:
            return {id, "Width", "Transition Width", -4.0, 4.0, 0.0};
        case idPoleRho:
            return {id, "Pole Rad", "Pole Radius", 0.0, 0.999, 0.5};
        case idPoleTheta:
            return {id, "Pole Ang", "Pole Angle", 0.0, pi, pi / 2.0};
        case idZeroRho:
            return {id, "Zero Rad", "Zero Radius", 0.0, 1.0, 0.5};
        case idZeroTheta:
            return {id, "Zero Ang", "Zero Angle", 0.0, pi, pi / 2.0};
        case idPoleReal:
            return {id, "Pole", "Pole", -0.999, 0.999, 0.25};
        case idZeroReal:
            return {id, "Zero", "Zero", -1.0, 1.0, -0.25};
    }

    // Reached only when id holds a number outside the enumerators.
    return {idSampleRate, "Fs", "Sample Rate", 1000.0, 768000.0, 44100.0};
}

double ParamInfo::toNativeValue (double x) const
{
    // NaN has to be replaced first, because std::clamp would let it through.
    x = std::clamp (std::isfinite (x) ? x : 0.0, 0.0, 1.0);

    switch (id)
    {
        case idFrequency:
        case idBandwidthHz:
            // Equal slider distances give equal frequency ratios: x = 0.5 lands on the geometric
            // mean, about 469.5 Hz.
            return frequencyLow * std::pow (frequencyHigh / frequencyLow, x);
        case idQ:
        case idBandwidth:
            return exponentialToNative (x, -4.0, 4.0);
        case idSlope:
            return exponentialToNative (x, -2.0, 2.0);
        case idOrder:
            // Rounding makes this a staircase: with a maximum of 5, x = 0.4 gives 2.6 and so order
            // 3, which toControlValue maps back to 0.5.
            return std::round (minimum + x * (maximum - minimum));
        default:
            return minimum + x * (maximum - minimum);
    }
}

double ParamInfo::toControlValue (double v) const
{
    double x = 0.0;

    switch (id)
    {
        case idFrequency:
        case idBandwidthHz:
            x = std::log (std::max (v, 1.0e-300) / frequencyLow) / std::log (frequencyHigh / frequencyLow);
            break;
        case idQ:
        case idBandwidth:
            x = exponentialToControl (v, -4.0, 4.0);
            break;
        case idSlope:
            x = exponentialToControl (v, -2.0, 2.0);
            break;
        default:
            // A maximum order of 1 leaves an empty range, where the division would be 0 / 0.
            x = maximum > minimum ? (v - minimum) / (maximum - minimum) : 0.0;
            break;
    }

    return std::clamp (std::isfinite (x) ? x : 0.0, 0.0, 1.0);
}

double ParamInfo::clamp (double v) const
{
    // Unlike the two conversions, which turn a non-finite number into position 0, this falls back
    // to the default.
    if (!std::isfinite (v))
        return defaultValue;

    v = std::clamp (v, minimum, maximum);
    return id == idOrder ? std::round (v) : v;
}
} // namespace Dsp
