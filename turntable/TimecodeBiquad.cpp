/*
 * Designs second-order sections and runs them over stereo blocks. The design functions turn a
 * corner in hertz into radians per sample, and return a default set when the values do not fit.
 * The state in s1 and s2 belongs to one signal; the block loop works on local copies and writes
 * them back at its end, so consecutive blocks join up.
 */
#include "turntable/TimecodeBiquad.h"

#include "filter_design/CookbookCoefficients.h"

#include <cmath>
#include <tuple>

namespace
{
constexpr double twoPi = 6.28318530717958647692;

/** Whether a stable section fits the values: a positive q and a corner strictly inside 0 .. Nyquist. */
bool designable (double sampleRate, double frequency, double q) noexcept
{
    // The finiteness tests are needed because an infinite rate or q would pass the comparisons. At
    // 44100 Hz a corner of 22050 Hz is refused.
    return std::isfinite (sampleRate) && std::isfinite (frequency) && std::isfinite (q) && sampleRate > 0.0
           && frequency > 0.0 && frequency < 0.5 * sampleRate && q > 0.0;
}
} // namespace

TimecodeBiquad::Coefficients TimecodeBiquad::lowPass (double sampleRate, double frequency, double q) noexcept
{
    if (!designable (sampleRate, frequency, q))
        return {};

    return Dsp::CookbookCoefficients::lowPass (twoPi * frequency / sampleRate, q);
}

TimecodeBiquad::Coefficients TimecodeBiquad::highPass (double sampleRate, double frequency, double q) noexcept
{
    if (!designable (sampleRate, frequency, q))
        return {};

    return Dsp::CookbookCoefficients::highPass (twoPi * frequency / sampleRate, q);
}

double TimecodeBiquad::phaseAt (const Coefficients& c, double omega) noexcept
{
    // (b0 + b1 z⁻¹ + b2 z⁻²) / (1 + a1 z⁻¹ + a2 z⁻²) at z = e^{jω}.
    const auto c1 = std::cos (omega), s1 = std::sin (omega);
    const auto c2 = std::cos (2.0 * omega), s2 = std::sin (2.0 * omega);
    const auto numerator = std::atan2 (-c.b1 * s1 - c.b2 * s2, c.b0 + c.b1 * c1 + c.b2 * c2);
    const auto denominator = std::atan2 (-c.a1 * s1 - c.a2 * s2, 1.0 + c.a1 * c1 + c.a2 * c2);
    // The difference of two angles can leave -π .. π, so it is wrapped: 3 - (-3) = 6 becomes about
    // -0.283.
    return std::remainder (numerator - denominator, 2.0 * 3.14159265358979323846);
}

void TimecodeBiquad::reset() noexcept
{
    s1 = 0.0;
    s2 = 0.0;
}

std::pair<double, double> TimecodeBiquad::settledState (const Coefficients& c, double value) noexcept
{
    const auto denominator = 1.0 + c.a1 + c.a2;
    // A denominator of 0 means a pole at z = 1, where no settled output exists; the gain is then
    // taken as 0.
    const auto gain = std::abs (denominator) > 1.0e-300 ? (c.b0 + c.b1 + c.b2) / denominator : 0.0;
    const auto out = gain * value;
    // Both values come from solving the recursion for an unchanging output. With b = 0.25, 0.5,
    // 0.25, no feedback and value 1, out is 1 and the state 0.75, 0.25.
    return {out - c.b0 * value, c.b2 * value - c.a2 * out};
}

void TimecodeBiquad::settleAt (double value) noexcept { std::tie (s1, s2) = settledState (coefficients, value); }

void TimecodeBiquad::processInSeries (TimecodeBiquad (&first)[2], TimecodeBiquad (&second)[2], float* left,
                                      float* right, int numSamples) noexcept
{
    // Four independent recursions in one loop keep the processor busy while each waits for its
    // previous output; one filter after the other would wait four times as long.
    TimecodeBiquad* filters[4] = {&first[0], &second[0], &first[1], &second[1]};
    Coefficients c[4];
    double z1[4], z2[4];

    for (int f = 0; f < 4; ++f)
    {
        c[f] = filters[f]->coefficients;
        z1[f] = filters[f]->s1;
        z2[f] = filters[f]->s2;
    }

    // z1 must be updated before z2, because it takes in the z2 of the previous sample.
    const auto step = [&] (int f, double in) noexcept
    {
        const auto out = c[f].b0 * in + z1[f];
        z1[f] = c[f].b1 * in - c[f].a1 * out + z2[f];
        z2[f] = c[f].b2 * in - c[f].a2 * out;
        return out;
    };

    for (int i = 0; i < numSamples; ++i)
    {
        left[i] = (float) step (1, step (0, (double) left[i]));
        right[i] = (float) step (3, step (2, (double) right[i]));
    }

    for (int f = 0; f < 4; ++f)
    {
        // A decaying tail is cut to 0 once a block, before it reaches the slow denormal range.
        filters[f]->s1 = std::abs (z1[f]) < 1.0e-30 ? 0.0 : z1[f];
        filters[f]->s2 = std::abs (z2[f]) < 1.0e-30 ? 0.0 : z2[f];
    }
}
