/*
 * Runs the section over whole blocks of speed values. The block calls share the two past inputs
 * and outputs with processSample, so ramps and constants can follow one another without a break.
 */
#include "turntable/TimecodeSpeedFilter.h"

#include <cmath>

void TimecodeSpeedFilter::setCoefficients (const TimecodeBiquad::Coefficients& coefficients) noexcept
{
    c = coefficients;
}

void TimecodeSpeedFilter::settleAt (double value) noexcept
{
    const auto denominator = 1.0 + c.a1 + c.a2;
    // At DC the gain is the b terms' sum over 1 + a1 + a2; a vanishing denominator settles the
    // outputs at 0.
    const auto gain = std::abs (denominator) > 1.0e-300 ? (c.b0 + c.b1 + c.b2) / denominator : 0.0;
    x1 = x2 = value;
    y1 = y2 = gain * value;
}

void TimecodeSpeedFilter::processRamp (double first, double step, int count, float* out) noexcept
{
    auto x = first;

    for (int k = 0; k < count; ++k, x += step)
        out[k] = (float) processSample (x);
}

void TimecodeSpeedFilter::processConstant (double value, int count, float* out) noexcept
{
    int k = 0;

    // Until the inputs before it are the same value too.
    for (; k < count && (x1 != value || x2 != value); ++k)
        out[k] = (float) processSample (value);

    // Equal inputs fold three products into one.
    const auto fed = (c.b0 + c.b1 + c.b2) * value;
    const auto a1 = c.a1, a2 = c.a2;
    auto last = y1, beforeLast = y2;

    for (; k < count; ++k)
    {
        const auto y = (fed - a2 * beforeLast) - a1 * last;
        beforeLast = last;
        last = y;
        out[k] = (float) y;
    }

    y1 = last;
    y2 = beforeLast;
}
