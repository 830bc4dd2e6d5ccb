#include "turntable/TimecodeBandFilter.h"

#include <cmath>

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
        s1[lane] = s2[lane] = 0.0f;

    lowPassed[0] = lowPassed[1] = 0.0f;
}

#if GRAVIK_TIMECODE_SSE
void TimecodeBandFilter::keep (__m128 z1, __m128 z2, __m128 out) noexcept
{
    // Denormal memory would slow the next blocks down: a silent input lets it decay towards them.
    const auto tiny = _mm_set1_ps (1.0e-30f);
    const auto sign = _mm_set1_ps (-0.0f);
    z1 = _mm_and_ps (z1, _mm_cmpgt_ps (_mm_andnot_ps (sign, z1), tiny));
    z2 = _mm_and_ps (z2, _mm_cmpgt_ps (_mm_andnot_ps (sign, z2), tiny));
    _mm_store_ps (s1, z1);
    _mm_store_ps (s2, z2);
    _mm_store_sd (reinterpret_cast<double*> (lowPassed), _mm_castps_pd (out));
}
#endif

void TimecodeBandFilter::process (float* left, float* right, int numSamples) noexcept
{
#if GRAVIK_TIMECODE_SSE
    Runner runner (this);

    for (int i = 0; i < numSamples; ++i)
        runner.step (left + i, right + i);

    runner.finish();
#else
    float out[4]{lowPassed[0], lowPassed[1], 0.0f, 0.0f};

    const auto sane = [] (float x)
    { return std::isfinite (x) ? (x < -maxInput ? -maxInput : (x > maxInput ? maxInput : x)) : 0.0f; };

    for (int i = 0; i < numSamples; ++i)
    {
        const float x[4]{sane (left[i]), sane (right[i]), out[0], out[1]};

        for (int lane = 0; lane < 4; ++lane)
        {
            out[lane] = b0[lane] * x[lane] + s1[lane];
            s1[lane] = b1[lane] * x[lane] - a1[lane] * out[lane] + s2[lane];
            s2[lane] = b2[lane] * x[lane] - a2[lane] * out[lane];
        }

        left[i] = out[2];
        right[i] = out[3];
    }

    for (int lane = 0; lane < 4; ++lane)
    {
        s1[lane] = std::abs (s1[lane]) > 1.0e-30f ? s1[lane] : 0.0f;
        s2[lane] = std::abs (s2[lane]) > 1.0e-30f ? s2[lane] : 0.0f;
    }

    lowPassed[0] = out[0];
    lowPassed[1] = out[1];
#endif
}
