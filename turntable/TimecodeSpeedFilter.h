#pragma once

#include "turntable/TimecodeBiquad.h"

/** The low-pass the timecode decoder runs on its speed output in steady play.

    A second-order section in direct form I, in double precision (at 10 to 200 Hz a single-precision
    section would move the DC gain by several per cent). Its input is a chain of straight lines (the
    decoded speed ramps from value to value), and mostly a constant: for that the section needs one
    multiplication and one subtraction on the path from one output to the next.

    The timecode decoder owns one. Audio thread only.
*/
class TimecodeSpeedFilter
{
public:
    void setCoefficients (const TimecodeBiquad::Coefficients& coefficients) noexcept;
    const TimecodeBiquad::Coefficients& getCoefficients() const noexcept { return c; }

    /** Clears the memory. */
    void reset() noexcept { x1 = x2 = y1 = y2 = 0.0; }

    /** Sets the memory to where a constant input of value would have left it. */
    void settleAt (double value) noexcept;

    /** Filters one value. */
    double processSample (double x) noexcept
    {
        const auto y = c.b0 * x + c.b1 * x1 + c.b2 * x2 - c.a1 * y1 - c.a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }

    /** Filters count values that start at first and rise by step each, into out. */
    void processRamp (double first, double step, int count, float* out) noexcept;

    /** Filters count values all equal to value, into out. */
    void processConstant (double value, int count, float* out) noexcept;

private:
    TimecodeBiquad::Coefficients c;
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0; // the last two inputs and outputs
};
