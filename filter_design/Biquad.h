#pragma once

#include <complex>

namespace Dsp
{
/** One second-order section, normalised so that a0 = 1:

        y[n] = b0 x[n] + b1 x[n-1] + b2 x[n-2] - a1 y[n-1] - a2 y[n-2]

    A first-order section has b2 = a2 = 0. Designs produce cascades of these; the filter states run them.
*/
struct Biquad
{
    double b0 = 1.0;
    double b1 = 0.0;
    double b2 = 0.0;
    double a1 = 0.0;
    double a2 = 0.0;

    /** Complex response at a frequency given as a fraction of the sample rate (0.5 is Nyquist). */
    std::complex<double> response (double normalisedFrequency) const;

    /** Complex value of the transfer function at a point z of the plane. */
    std::complex<double> evaluate (std::complex<double> z) const;

    /** True when both poles lie strictly inside the unit circle and every coefficient is finite. */
    bool isStable() const;
};

constexpr double pi = 3.14159265358979323846;

/** The section of unnormalised coefficients, with a0 divided out. */
inline Biquad normalised (double b0, double b1, double b2, double a0, double a1, double a2) noexcept
{
    return {b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0};
}

/** History of one section in direct form I (two inputs and two outputs remembered). Coefficients may change
    between samples without the stored values losing their meaning, which is why gliding designs use it.
*/
struct DirectFormI
{
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;

    double process (double x, const Biquad& s) noexcept
    {
        const double y = s.b0 * x + s.b1 * x1 + s.b2 * x2 - s.a1 * y1 - s.a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }

    /** Drops values too small to matter (they would become slow denormals) and recovers from non-finite ones. */
    void sanitise() noexcept;
};

/** History of one section in direct form II (two internal values); the cheapest form for fixed coefficients. */
struct DirectFormII
{
    double w1 = 0.0, w2 = 0.0;

    double process (double x, const Biquad& s) noexcept
    {
        const double w = x - s.a1 * w1 - s.a2 * w2;
        const double y = s.b0 * w + s.b1 * w1 + s.b2 * w2;
        w2 = w1;
        w1 = w;
        return y;
    }

    void sanitise() noexcept;
};
} // namespace Dsp
