/*
 * Computes one biquad from a filter type and its parameter values. Every type shares the angle w0
 * with its sine and cosine; the low, high and all pass go on to CookbookCoefficients, while the
 * others derive alpha from a bandwidth or slope and pass six coefficients, numerator first, to
 * normalised.
 */
#include "filter_design/RBJ.h"

#include "filter_design/Biquad.h"

#include "filter_design/BilinearTransform.h"
#include "filter_design/CookbookCoefficients.h"

#include <algorithm>
#include <cmath>

namespace Dsp::RBJ
{
namespace
{

/** alpha for a bandwidth in octaves; the sinh argument is capped so extreme bandwidths near Nyquist stay finite. */
double alphaForBandwidth (double w0, double sinW0, double octaves)
{
    // One octave at w0 = pi / 2 gives sinh (0.544), an alpha of about 0.572.
    return sinW0 * std::sinh (std::min (30.0, std::log (2.0) / 2.0 * octaves * w0 / sinW0));
}

/** alpha for a shelf slope. Past the steepest slope a gain allows the square root's argument turns negative;
    it is held at 1/256, which keeps the shelf's resonance at Q 16 instead of producing no filter at all. */
double alphaForSlope (double sinW0, double A, double slope)
{
    // Slope 1 gives 2 whatever the gain, hence a Q of 0.707. At 24 dB (A = 3.98) and slope 4 it is
    // about -1.17, so the floor below takes over.
    const double inverseQSquared = (A + 1.0 / A) * (1.0 / slope - 1.0) + 2.0;
    return sinW0 / 2.0 * std::sqrt (std::max (inverseQSquared, 1.0 / 256.0));
}
} // namespace

Biquad design (Type type, const DesignValues& v)
{
    const double w0 = 2.0 * pi * BilinearTransform::limitNormalisedFrequency (v[idFrequency] / v[idSampleRate]);
    const double cosW0 = std::cos (w0);
    const double sinW0 = std::sin (w0);
    // A is the square root of the linear gain, hence 40 and not 20: 6 dB gives 1.413, whose square
    // is 1.995.
    const double A = std::pow (10.0, v[idGain] / 40.0);

    switch (type)
    {
        case Type::lowPass:
            return CookbookCoefficients::lowPass (w0, v[idQ]);

        case Type::highPass:
            return CookbookCoefficients::highPass (w0, v[idQ]);

        case Type::allPass:
            return CookbookCoefficients::allPass (w0, v[idQ]);

        case Type::bandPass1:
        {
            const double alpha = alphaForBandwidth (w0, sinW0, v[idBandwidth]);
            // The numerator uses sinW0 / 2 where bandPass2 uses alpha, so the peak gain is sinW0 /
            // (2 * alpha), which is Q.
            return normalised (sinW0 / 2.0, 0.0, -sinW0 / 2.0, 1.0 + alpha, -2.0 * cosW0, 1.0 - alpha);
        }

        case Type::bandPass2:
        {
            const double alpha = alphaForBandwidth (w0, sinW0, v[idBandwidth]);
            return normalised (alpha, 0.0, -alpha, 1.0 + alpha, -2.0 * cosW0, 1.0 - alpha);
        }

        case Type::bandStop:
        {
            const double alpha = alphaForBandwidth (w0, sinW0, v[idBandwidth]);
            // The numerator's zeros lie on the unit circle at w0, giving a complete null there.
            return normalised (1.0, -2.0 * cosW0, 1.0, 1.0 + alpha, -2.0 * cosW0, 1.0 - alpha);
        }

        case Type::bandShelf:
        {
            const double alpha = alphaForBandwidth (w0, sinW0, v[idBandwidth]);
            // At w0 the gain is (alpha * A) / (alpha / A) = A * A. With 0 dB, A is 1 and numerator
            // and denominator coincide.
            return normalised (1.0 + alpha * A, -2.0 * cosW0, 1.0 - alpha * A, 1.0 + alpha / A, -2.0 * cosW0,
                               1.0 - alpha / A);
        }

        case Type::lowShelf:
        {
            const double twoSqrtAAlpha = 2.0 * std::sqrt (A) * alphaForSlope (sinW0, A, v[idSlope]);
            // The gain is A * A at DC and 1 at Nyquist.
            return normalised (
                A * ((A + 1.0) - (A - 1.0) * cosW0 + twoSqrtAAlpha), 2.0 * A * ((A - 1.0) - (A + 1.0) * cosW0),
                A * ((A + 1.0) - (A - 1.0) * cosW0 - twoSqrtAAlpha), (A + 1.0) + (A - 1.0) * cosW0 + twoSqrtAAlpha,
                -2.0 * ((A - 1.0) + (A + 1.0) * cosW0), (A + 1.0) + (A - 1.0) * cosW0 - twoSqrtAAlpha);
        }

        case Type::highShelf:
        {
            const double twoSqrtAAlpha = 2.0 * std::sqrt (A) * alphaForSlope (sinW0, A, v[idSlope]);
            // The low shelf with the signs of the cosW0 terms mirrored, so the gain is 1 at DC and
            // A * A at Nyquist.
            return normalised (
                A * ((A + 1.0) + (A - 1.0) * cosW0 + twoSqrtAAlpha), -2.0 * A * ((A - 1.0) + (A + 1.0) * cosW0),
                A * ((A + 1.0) + (A - 1.0) * cosW0 - twoSqrtAAlpha), (A + 1.0) - (A - 1.0) * cosW0 + twoSqrtAAlpha,
                2.0 * ((A - 1.0) - (A + 1.0) * cosW0), (A + 1.0) - (A - 1.0) * cosW0 - twoSqrtAAlpha);
        }
    }

    return {};
}
} // namespace Dsp::RBJ
