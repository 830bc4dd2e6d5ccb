#include "turntable/TimecodeBiquad.h"

#include "filter_design/CookbookCoefficients.h"

#include <cmath>

namespace
{
constexpr double twoPi = 6.28318530717958647692;

/** Whether a stable section fits the values: a positive q and a corner strictly inside 0 .. Nyquist. */
bool designable (double sampleRate, double frequency, double q) noexcept
{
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

void TimecodeBiquad::reset() noexcept
{
    s1 = 0.0;
    s2 = 0.0;
}

void TimecodeBiquad::settleAt (float value) noexcept
{
    const auto [b0, b1, b2, a1, a2] = coefficients;
    const auto denominator = 1.0 + a1 + a2;
    const auto gain = std::abs (denominator) > 1.0e-300 ? (b0 + b1 + b2) / denominator : 0.0;
    const auto out = gain * value;
    s1 = out - b0 * value;
    s2 = b2 * value - a2 * out;
}

void TimecodeBiquad::process (float* samples, int numSamples) noexcept
{
    const auto [b0, b1, b2, a1, a2] = coefficients;
    auto z1 = s1, z2 = s2;

    for (int i = 0; i < numSamples; ++i)
    {
        const double in = samples[i];
        const auto out = b0 * in + z1;
        z1 = b1 * in - a1 * out + z2;
        z2 = b2 * in - a2 * out;
        samples[i] = (float) out;
    }

    // A decaying state would otherwise crawl through the denormal range.
    s1 = std::abs (z1) < 1.0e-30 ? 0.0 : z1;
    s2 = std::abs (z2) < 1.0e-30 ? 0.0 : z2;
}
