#include "turntable/TimecodeBiquad.h"

#include <cmath>

namespace
{
constexpr double pi = 3.14159265358979323846;

/** The cookbook's low-pass or high-pass; a pass-through set when no stable filter fits. */
TimecodeBiquad::Coefficients cookbookPass (bool lowPass, double sampleRate, double frequency, double q) noexcept
{
    const bool designable = std::isfinite (sampleRate) && std::isfinite (frequency) && std::isfinite (q)
                            && sampleRate > 0.0 && frequency > 0.0 && frequency < 0.5 * sampleRate && q > 0.0;

    if (!designable)
        return {};

    const auto w0 = 2.0 * pi * frequency / sampleRate;
    const auto cosW0 = std::cos (w0);
    const auto alpha = std::sin (w0) / (2.0 * q);
    const auto a0 = 1.0 + alpha;
    const auto b0 = (lowPass ? 1.0 - cosW0 : 1.0 + cosW0) / 2.0;

    TimecodeBiquad::Coefficients c;
    c.b0 = b0 / a0;
    c.b1 = (lowPass ? 2.0 * b0 : -2.0 * b0) / a0;
    c.b2 = c.b0;
    c.a1 = -2.0 * cosW0 / a0;
    c.a2 = (1.0 - alpha) / a0;
    return c;
}
} // namespace

TimecodeBiquad::Coefficients TimecodeBiquad::Coefficients::lowPass (double sampleRate, double frequency,
                                                                    double q) noexcept
{
    return cookbookPass (true, sampleRate, frequency, q);
}

TimecodeBiquad::Coefficients TimecodeBiquad::Coefficients::highPass (double sampleRate, double frequency,
                                                                     double q) noexcept
{
    return cookbookPass (false, sampleRate, frequency, q);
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
