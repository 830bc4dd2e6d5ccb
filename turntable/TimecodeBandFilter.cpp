/*
 * Runs each channel through a low-pass and then a high-pass as four parallel lanes, with vector
 * instructions where available and a scalar loop otherwise. Both paths clean the input, overwrite
 * the buffers with the high-pass lanes and store the last inputs and outputs for the next block.
 */
#include "turntable/TimecodeBandFilter.h"

#include <cmath>

// Each filter takes two neighbouring lanes, left then right; the memory is left alone.
void TimecodeBandFilter::setLanes (int first, const TimecodeBiquad::Coefficients& c) noexcept
{
    for (int lane = first; lane < first + 2; ++lane)
    {
        b0[lane] = (float) c.b0;
        b1[lane] = (float) c.b1;
        b2[lane] = (float) c.b2;
        a1[lane] = (float) c.a1;
        a2[lane] = (float) c.a2;
    }
}

void TimecodeBandFilter::reset() noexcept
{
    for (int lane = 0; lane < 4; ++lane)
        x1[lane] = x2[lane] = y1[lane] = y2[lane] = 0.0f;
}

#if GRAVIK_TIMECODE_SSE
void TimecodeBandFilter::keep (__m128 in1, __m128 in2, __m128 out1, __m128 out2) noexcept
{
    // Denormal memory would slow the next blocks down: a silent input lets it decay towards them.
    const auto tiny = _mm_set1_ps (1.0e-30f);
    const auto sign = _mm_set1_ps (-0.0f);
    // Clearing the sign bit gives the magnitude to compare. A NaN fails the comparison too, so it
    // becomes 0 and does not carry into the next block.
    const auto flushed = [&] (__m128 v) { return _mm_and_ps (v, _mm_cmpgt_ps (_mm_andnot_ps (sign, v), tiny)); };
    _mm_store_ps (x1, flushed (in1));
    _mm_store_ps (x2, flushed (in2));
    _mm_store_ps (y1, flushed (out1));
    _mm_store_ps (y2, flushed (out2));
}
#endif

void TimecodeBandFilter::process (float* left, float* right, int numSamples) noexcept
{
#if GRAVIK_TIMECODE_SSE
    Runner runner (this);

    for (int i = 0; i < numSamples; ++i)
        runner.step (left + i, right + i);

    // The runner works on its own copies of the memory; without this call the next block would
    // start from the old values.
    runner.finish();
#else
    const auto sane = [] (float x)
    { return std::isfinite (x) ? (x < -maxInput ? -maxInput : (x > maxInput ? maxInput : x)) : 0.0f; };

    for (int i = 0; i < numSamples; ++i)
    {
        // The high-pass lanes must read y2 before the shift below: it holds the low-pass output
        // from two samples back, so sample 0 reaches them at i = 2.
        const float x[4]{sane (left[i]), sane (right[i]), y2[0], y2[1]};

        for (int lane = 0; lane < 4; ++lane)
        {
            // Computed before the shift, since laneOut reads the previous inputs and outputs.
            const auto out = laneOut (lane, x[lane]);
            x2[lane] = x1[lane];
            x1[lane] = x[lane];
            y2[lane] = y1[lane];
            y1[lane] = out;
        }

        left[i] = y1[2];
        right[i] = y1[3];
    }

    const auto flushed = [] (float v) { return std::abs (v) > 1.0e-30f ? v : 0.0f; };

    for (int lane = 0; lane < 4; ++lane)
    {
        x1[lane] = flushed (x1[lane]);
        x2[lane] = flushed (x2[lane]);
        y1[lane] = flushed (y1[lane]);
        y2[lane] = flushed (y2[lane]);
    }
#endif
}
