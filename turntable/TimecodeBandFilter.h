#pragma once

#include "turntable/TimecodeBiquad.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define GRAVIK_TIMECODE_SSE 1
#else
#define GRAVIK_TIMECODE_SSE 0
#endif

// Where the compiler can build code for AVX2 and FMA beside the plain code, the processor chooses at
// run time.
#if GRAVIK_TIMECODE_SSE && defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define GRAVIK_TIMECODE_AVX2 1
#else
#define GRAVIK_TIMECODE_AVX2 0
#endif

/** The noise band of the timecode decoder: a low-pass and then a high-pass on each channel of a
    pair, in place.

    The four sections run as one recursion over four lanes (the two low-passes on the new samples,
    the two high-passes on what the low-passes gave two samples earlier), so the output comes two
    samples late; a delay the decoder does not notice, while the recursion costs a quarter of four
    sections run one after the other. Each section is in direct form I with the last output's
    feedback subtracted last: from one output to the next lies one multiplication and one
    subtraction, and the high-passes' input, taken two samples back, is off that path too. Single
    precision: the band's corners lie far from 0 and from Nyquist, where a float section holds its
    response to well within what the decoding needs.

    Coefficients are changed between blocks (the high-pass follows the record's speed); the
    section's memory (its last inputs and outputs) carries over, so a small change gives a small step.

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
        sample n comes out at n + 2. */
    void process (float* left, float* right, int numSamples) noexcept;

    /** What the next call gives out first, whatever its input (the output is two samples late). */
    void nextOutput (float& left, float& right) const noexcept
    {
        left = laneOut (2, y2[0]);
        right = laneOut (3, y2[1]);
    }

#if GRAVIK_TIMECODE_SSE
    /** Four samples clipped and silenced as the band's input is. */
    static __m128 clean (__m128 x) noexcept
    {
        // x − x is 0 exactly for every finite x.
        const auto finite = _mm_cmpeq_ps (_mm_sub_ps (x, x), _mm_setzero_ps());
        return _mm_and_ps (finite, _mm_max_ps (_mm_min_ps (x, _mm_set1_ps (maxInput)), _mm_set1_ps (-maxInput)));
    }

    /** Clips and silences numSamples in place as the band's input is, four at a time: done ahead of
        a run of step() calls, it takes that work off the recursion's loop. */
    static void cleanInput (float* samples, int numSamples) noexcept
    {
        int k = 0;

        for (; k + 4 <= numSamples; k += 4)
            _mm_storeu_ps (samples + k, clean (_mm_loadu_ps (samples + k)));

        for (; k < numSamples; ++k)
            _mm_store_ss (samples + k, clean (_mm_load_ss (samples + k)));
    }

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
            x1 = _mm_load_ps (band->x1);
            x2 = _mm_load_ps (band->x2);
            y1 = _mm_load_ps (band->y1);
            y2 = _mm_load_ps (band->y2);
        }

        /** inputClean: the samples went through cleanInput() already. */
        inline __m128 step (float* left, float* right, bool inputClean = false) noexcept
        {
            const auto fresh = take (left, right, inputClean);
            if (band == nullptr)
                return give (left, right, fresh);

            // Lanes 0 and 1 of y2 hold the low-passes' output two samples back, which lanes 2 and 3
            // take now. All but the last output's feedback is summed beside the recursion.
            const auto x = _mm_movelh_ps (fresh, y2);
            const auto early = _mm_sub_ps (_mm_add_ps (_mm_mul_ps (c1, x1), _mm_mul_ps (c2, x2)), _mm_mul_ps (d2, y2));
            const auto out = _mm_sub_ps (_mm_add_ps (_mm_mul_ps (c0, x), early), _mm_mul_ps (d1, y1));
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = out;
            return give (left, right, _mm_movehl_ps (out, out));
        }

#if GRAVIK_TIMECODE_AVX2
        /** step() with its multiply-adds fused, for processors with FMA (only called where it is there). */
        __attribute__ ((target ("fma"))) inline __m128 stepFused (float* left, float* right,
                                                                  bool inputClean = false) noexcept
        {
            const auto fresh = take (left, right, inputClean);
            if (band == nullptr)
                return give (left, right, fresh);

            const auto x = _mm_movelh_ps (fresh, y2);
            const auto early = _mm_fnmadd_ps (d2, y2, _mm_fmadd_ps (c1, x1, _mm_mul_ps (c2, x2)));
            const auto out = _mm_fnmadd_ps (d1, y1, _mm_fmadd_ps (c0, x, early));
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = out;
            return give (left, right, _mm_movehl_ps (out, out));
        }
#endif

        void finish() noexcept
        {
            if (band != nullptr)
                band->keep (x1, x2, y1, y2);
        }

    private:
        // The left and right samples in lanes 0 and 1, cleaned unless they were already.
        static inline __m128 take (const float* left, const float* right, bool inputClean) noexcept
        {
            const auto fresh = _mm_unpacklo_ps (_mm_load_ss (left), _mm_load_ss (right));
            return inputClean ? fresh : clean (fresh);
        }

        // Lanes 0 and 1 back to the left and right samples; returns them.
        static inline __m128 give (float* left, float* right, __m128 pair) noexcept
        {
            _mm_store_ss (left, pair);
            _mm_store_ss (right, _mm_shuffle_ps (pair, pair, 1));
            return pair;
        }

        TimecodeBandFilter* band;
        __m128 c0{}, c1{}, c2{}, d1{}, d2{}, x1{}, x2{}, y1{}, y2{};
    };
#endif

private:
#if GRAVIK_TIMECODE_SSE
    void keep (__m128 in1, __m128 in2, __m128 out1, __m128 out2) noexcept;
#endif

    void setLanes (int first, const TimecodeBiquad::Coefficients& coefficients) noexcept;

    /** One lane's output from its memory and its newest input x, summed in the order step() sums. */
    float laneOut (int lane, float x) const noexcept
    {
        return (b0[lane] * x + ((b1[lane] * x1[lane] + b2[lane] * x2[lane]) - a2[lane] * y2[lane]))
               - a1[lane] * y1[lane];
    }

    // Per lane: left low-pass, right low-pass, left high-pass, right high-pass.
    alignas (16) float b0[4]{1.0f, 1.0f, 1.0f, 1.0f}, b1[4]{}, b2[4]{}, a1[4]{}, a2[4]{};
    alignas (16) float x1[4]{}, x2[4]{}; // the last two inputs
    alignas (16) float y1[4]{}, y2[4]{}; // the last two outputs (lanes 0 and 1 feed the high-passes)
};
