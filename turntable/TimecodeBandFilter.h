#pragma once

#include "turntable/TimecodeBiquad.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define GRAVIK_TIMECODE_SSE 1
#else
#define GRAVIK_TIMECODE_SSE 0
#endif

/** The noise band of the timecode decoder: a low-pass and then a high-pass on each channel of a
    pair, in place.

    The four sections run as one recursion over four lanes (the two low-passes on the new samples,
    the two high-passes on what the low-passes gave one sample earlier), so the output comes one
    sample late; a delay the decoder does not notice, while the recursion costs a quarter of four
    sections run one after the other. Single precision: the band's corners lie far from 0 and from
    Nyquist, where a float section holds its response to well within what the decoding needs.

    Coefficients are changed between blocks (the high-pass follows the record's speed); the
    section's memory carries over, so a small change gives a small step.

    The timecode decoder owns one. Audio thread only.
*/
class TimecodeBandFilter
{
public:
    void setLowPass (const TimecodeBiquad::Coefficients& coefficients) noexcept { setLanes (0, coefficients); }
    void setHighPass (const TimecodeBiquad::Coefficients& coefficients) noexcept { setLanes (2, coefficients); }

    /** Clears the memory of all four sections. */
    void reset() noexcept;

    /** Input beyond ±maxInput (60 dB over full scale) is not audio: it is clipped there, and what is
        not a number at all is silenced, so that no sum or filter of the decoder can overflow. */
    static constexpr float maxInput = 1000.0f;

    /** Filters numSamples of both channels in place, the input clipped and silenced as above;
        sample n comes out at n + 1. */
    void process (float* left, float* right, int numSamples) noexcept;

    /** What the next call gives out first, whatever its input (the output is a sample late). */
    void nextOutput (float& left, float& right) const noexcept
    {
        left = b0[2] * lowPassed[0] + s1[2];
        right = b0[3] * lowPassed[1] + s1[3];
    }

#if GRAVIK_TIMECODE_SSE
    /** The band run sample by sample inside another loop (the crossing detection's), so that the
        processor works on both at once: start() takes the filter's memory, step() filters one
        sample of each channel in place and returns them as lanes 0 and 1, finish() gives the memory
        back. Without a band (noise filter off) step() only clips and silences the input. */
    class Runner
    {
    public:
        Runner (TimecodeBandFilter* bandToRun) noexcept : band (bandToRun)
        {
            if (band == nullptr)
                return;

            c0 = _mm_load_ps (band->b0);
            c1 = _mm_load_ps (band->b1);
            c2 = _mm_load_ps (band->b2);
            d1 = _mm_load_ps (band->a1);
            d2 = _mm_load_ps (band->a2);
            z1 = _mm_load_ps (band->s1);
            z2 = _mm_load_ps (band->s2);
            out = _mm_castpd_ps (_mm_load_sd (reinterpret_cast<const double*> (band->lowPassed)));
        }

        inline __m128 step (float* left, float* right) noexcept
        {
            auto fresh = _mm_unpacklo_ps (_mm_load_ss (left), _mm_load_ss (right));
            // x − x is 0 exactly for every finite x.
            const auto finite = _mm_cmpeq_ps (_mm_sub_ps (fresh, fresh), _mm_setzero_ps());
            fresh =
                _mm_and_ps (finite, _mm_max_ps (_mm_min_ps (fresh, _mm_set1_ps (maxInput)), _mm_set1_ps (-maxInput)));

            if (band == nullptr)
            {
                _mm_store_ss (left, fresh);
                _mm_store_ss (right, _mm_shuffle_ps (fresh, fresh, 1));
                return fresh;
            }

            // Lanes 0 and 1 of out hold the low-passes' last output, which lanes 2 and 3 take next.
            const auto x = _mm_movelh_ps (fresh, out);
            out = _mm_add_ps (_mm_mul_ps (c0, x), z1);
            z1 = _mm_add_ps (_mm_sub_ps (_mm_mul_ps (c1, x), _mm_mul_ps (d1, out)), z2);
            z2 = _mm_sub_ps (_mm_mul_ps (c2, x), _mm_mul_ps (d2, out));
            const auto high = _mm_movehl_ps (out, out);
            _mm_store_ss (left, high);
            _mm_store_ss (right, _mm_shuffle_ps (high, high, 1));
            return high;
        }

        void finish() noexcept
        {
            if (band != nullptr)
                band->keep (z1, z2, out);
        }

    private:
        TimecodeBandFilter* band;
        __m128 c0{}, c1{}, c2{}, d1{}, d2{}, z1{}, z2{}, out{};
    };
#endif

private:
#if GRAVIK_TIMECODE_SSE
    void keep (__m128 z1, __m128 z2, __m128 out) noexcept;
#endif

    void setLanes (int first, const TimecodeBiquad::Coefficients& coefficients) noexcept;

    // Per lane: left low-pass, right low-pass, left high-pass, right high-pass.
    alignas (16) float b0[4]{1.0f, 1.0f, 1.0f, 1.0f}, b1[4]{}, b2[4]{}, a1[4]{}, a2[4]{};
    alignas (16) float s1[4]{}, s2[4]{}; // transposed direct form II memory
    alignas (16) float lowPassed[2]{};   // the low-passes' last output, for the high-passes
};
