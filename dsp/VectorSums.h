#pragma once

/** Sums over runs of samples written so that the compiler vectorises them: eight independent
    running sums, added up at the end, instead of one running sum it may not reorder. The result
    differs from a single running sum only in rounding. Any thread; no state.
*/
namespace VectorSums
{
/** The sum of a[i] x b[i]. */
inline float dot (const float* a, const float* b, int n) noexcept
{
    float lanes[8] = {};
    int i = 0;

    for (; i + 8 <= n; i += 8)
        for (int q = 0; q < 8; ++q)
            lanes[q] += a[i + q] * b[i + q];

    float sum = 0.0f;

    for (; i < n; ++i)
        sum += a[i] * b[i];

    for (float lane : lanes)
        sum += lane;

    return sum;
}

/** The sum of x[i] squared. */
inline float sumOfSquares (const float* x, int n) noexcept { return dot (x, x, n); }
} // namespace VectorSums
