#pragma once

#include "filter_design/Biquad.h"

#include <utility>

/** A second-order IIR section in double precision, with the low- and high-pass designs of the
    Audio EQ Cookbook.

    The timecode decoder runs its band limits and the low-pass on its speed output through it. The
    speed filter sits at 10 to 200 Hz at audio rates, where single-precision coefficients move the
    DC gain by several per cent (a record at nominal speed would play measurably fast or slow), so
    both coefficients and state are kept in double.

    Not thread-safe: one thread designs, one thread processes; the decoder hands coefficient sets
    over with its own mailbox.
*/
class TimecodeBiquad
{
public:
    /** Normalised coefficients (a0 = 1). The default set passes its input unchanged. */
    using Coefficients = Dsp::Biquad;

    /** The cookbook low-pass at frequency with quality q; a pass-through set when the rate,
        frequency or q cannot make a stable filter (frequency at or beyond Nyquist, or not above 0). */
    static Coefficients lowPass (double sampleRate, double frequency, double q) noexcept;

    /** The cookbook high-pass, with the same rules. */
    static Coefficients highPass (double sampleRate, double frequency, double q) noexcept;

    /** The phase (radians, positive where the output leads) of a section at omega radians a sample. */
    static double phaseAt (const Coefficients& coefficients, double omega) noexcept;

    void setCoefficients (const Coefficients& newCoefficients) noexcept { coefficients = newCoefficients; }
    const Coefficients& getCoefficients() const noexcept { return coefficients; }

    /** Clears the filter's memory. */
    void reset() noexcept;

    /** Sets the memory to where a constant input of value would have left it, so that the output
        continues from there without a jump. */
    void settleAt (double value) noexcept;

    /** The memory where a constant input of value would have left a section, as settleAt sets it. */
    static std::pair<double, double> settledState (const Coefficients& coefficients, double value) noexcept;

    /** The memory, for a caller that runs the section's recursion itself. */
    std::pair<double, double> getState() const noexcept { return {s1, s2}; }
    void setState (double first, double second) noexcept
    {
        s1 = first;
        s2 = second;
    }

    /** Filters one value. Audio thread. */
    double processSample (double in) noexcept
    {
        const auto out = coefficients.b0 * in + s1;
        s1 = coefficients.b1 * in - coefficients.a1 * out + s2;
        s2 = coefficients.b2 * in - coefficients.a2 * out;
        return out;
    }

    /** Filters two channels in place, each through first[channel] and then second[channel], in one
        pass. Audio thread. */
    static void processInSeries (TimecodeBiquad (&first)[2], TimecodeBiquad (&second)[2], float* left, float* right,
                                 int numSamples) noexcept;

private:
    Coefficients coefficients;
    double s1 = 0.0, s2 = 0.0; // transposed direct form II state
};
