#pragma once

#include "filter_design/Biquad.h"

namespace Dsp
{
/** The quality-factor sections of the Audio EQ Cookbook (bilinear transform, corner prewarped), in
    double precision and normalised so that a0 = 1.

    w0 is the corner frequency in radians per sample (2π f0 / fs), strictly inside 0 .. π; q is above
    0. Callers decide what to do with values outside those ranges: the cookbook designs keep the
    frequency just inside Nyquist, the timecode decoder passes its signal unchanged instead.
*/
struct CookbookCoefficients
{
    static Biquad lowPass (double w0, double q) noexcept;
    static Biquad highPass (double w0, double q) noexcept;
    static Biquad allPass (double w0, double q) noexcept;
};
} // namespace Dsp
