/*
 * Turns blocks of two channels into flips dated to a fraction of a sample. Each detector's run
 * compares the distances from the running average with its hysteresis, and on a flip searches
 * backwards for the sign change that caused it. What that search may need from earlier blocks is
 * carried over in the detector, so blocks must arrive in order. The vector paths and the plain
 * loop fill the same outputs.
 */
#include "turntable/TimecodeCrossingDetector.h"

namespace
{
/** Where the line from before (one sample earlier) to at meets 0: the crossing's distance back from
    the later sample, 0 to 1. */
float crossingBack (float before, float at) noexcept
{
    // From -1 to 3 the step is 4 and the fraction 0.25, so the crossing lies 0.75 back from the
    // later sample.
    const auto step = at - before;
    // Two nearly equal values would make the division blow up; the crossing is then put at the
    // later sample.
    const auto fraction = std::abs (step) > 1.0e-20f ? -before / step : 1.0f;
    return 1.0f - (fraction < 0.0f ? 0.0f : (fraction > 1.0f ? 1.0f : fraction));
}
} // namespace

// Must run before carryOver replaces the members it reads, which still describe the previous
// block.
float TimecodeCrossingDetector::ageOfFlip (const float* distances, int stride, int k) const noexcept
{
    // The flip's own sample lies on the far side; the run of samples on that side began at the
    // crossing.
    const bool positive = distances[k * stride] > 0.0f;
    auto j = k - 1;

    // A distance of exactly 0 counts as below, here as in carryOver, so both find the same change
    // of side.
    while (j >= 0 && (distances[j * stride] > 0.0f) == positive)
        --j;

    // With distances -1, 3, 5 and a flip at k = 2, j stops at 0: one whole sample plus 0.75 gives
    // an age of 1.75.
    if (j >= 0)
        return (float) (k - j - 1) + crossingBack (distances[j * stride], distances[(j + 1) * stride]);

    // The whole block so far is on that side: the run began in an earlier block, or at its start.
    if (wasRawAbove == positive)
        return (float) (k + sinceCrossing) + crossingBack (before, at);

    // The side changed between the blocks, so the crossing lies between the last distance of the
    // previous block and the first of this one.
    return (float) k + crossingBack (previous, distances[0]);
}

// Needs at least one sample, which run checks before calling.
void TimecodeCrossingDetector::carryOver (const float* distances, int stride, int numSamples) noexcept
{
    const auto last = numSamples - 1;
    const bool positive = distances[last * stride] > 0.0f;
    auto j = last - 1;

    while (j >= 0 && (distances[j * stride] > 0.0f) == positive)
        --j;

    if (j >= 0)
    {
        before = distances[j * stride];
        at = distances[(j + 1) * stride];
        // Counted from the first sample on the new side to the next block's sample 0: in a block
        // of 8 with that sample at index 5 it is 3, so a flip at k = 2 of the next block is 5
        // samples after it.
        sinceCrossing = numSamples - (j + 1);
    }
    else if (wasRawAbove == positive)
    {
        // The cap of 16777216 keeps the count from overflowing on a channel that never changes
        // side; up to there a float also holds each whole number exactly.
        sinceCrossing = sinceCrossing + numSamples < (1 << 24) ? sinceCrossing + numSamples : (1 << 24);
    }
    else
    {
        // Reads previous while it still holds the last block's final distance, which is why that
        // member is updated last.
        before = previous;
        at = distances[0];
        sinceCrossing = numSamples;
    }

    wasRawAbove = positive;
    previous = distances[last * stride];
}

namespace
{
#if GRAVIK_TIMECODE_AVX2
bool processorHasAvx2AndFma() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
}

// Chosen once, as the program loads.
const TimecodeCrossingDetector::VectorPath fastestOnThisProcessor =
    processorHasAvx2AndFma() ? TimecodeCrossingDetector::VectorPath::avx2 : TimecodeCrossingDetector::VectorPath::plain;
#else
const TimecodeCrossingDetector::VectorPath fastestOnThisProcessor = TimecodeCrossingDetector::VectorPath::plain;
#endif
} // namespace

TimecodeCrossingDetector::VectorPath TimecodeCrossingDetector::fastestPath() noexcept { return fastestOnThisProcessor; }

void TimecodeCrossingDetector::detectPair (TimecodeCrossingDetector (&pair)[2], float* left, float* right,
                                           int numSamples, TimecodeBandFilter* band, const Settings& settings,
                                           float (&averages)[2], float* distancesOfPair, Flip* foundLeft,
                                           Flip* foundRight, int (&counts)[2]) noexcept
{
    detectPairOn (fastestOnThisProcessor, pair, left, right, numSamples, band, settings, averages, distancesOfPair,
                  foundLeft, foundRight, counts);
}

void TimecodeCrossingDetector::detectPairOn (VectorPath path, TimecodeCrossingDetector (&pair)[2], float* left,
                                             float* right, int numSamples, TimecodeBandFilter* band,
                                             const Settings& settings, float (&averages)[2], float* distancesOfPair,
                                             Flip* foundLeft, Flip* foundRight, int (&counts)[2]) noexcept
{
    (void) path; // one path only where the processor offers no other
    // Cleared before the early return, so an empty block reports no flips instead of leaving old
    // counts.
    counts[0] = counts[1] = 0;

    if (numSamples <= 0)
        return;

#if GRAVIK_TIMECODE_SSE
#if GRAVIK_TIMECODE_AVX2
    // The request is checked against the processor as well, since running unsupported instructions
    // would end the program.
    if (path == VectorPath::avx2 && fastestOnThisProcessor == VectorPath::avx2)
    {
        detectPairAvx2 (pair, left, right, numSamples, band, settings, averages, distancesOfPair, foundLeft, foundRight,
                        counts);
        return;
    }
#endif
    detectPairSse2 (pair, left, right, numSamples, band, settings, averages, distancesOfPair, foundLeft, foundRight,
                    counts);
#else
    if (band != nullptr)
        band->process (left, right, numSamples);
    else
        for (auto* samples : {left, right})
            for (int k = 0; k < numSamples; ++k)
            {
                // A single NaN or infinity would otherwise stay in the running average for good.
                const auto x = samples[k], limit = TimecodeBandFilter::maxInput;
                samples[k] = std::isfinite (x) ? (x < -limit ? -limit : (x > limit ? limit : x)) : 0.0f;
            }

    const float* samples[2]{left, right};
    Flip* found[2]{foundLeft, foundRight};

    for (int ch = 0; ch < 2; ++ch)
    {
        auto mean = averages[ch];
        // Offset by channel and written with a stride of 2: left fills 0, 2, 4 and right 1, 3, 5.
        auto* distances = distancesOfPair + ch;
        counts[ch] = pair[ch].run (
            numSamples,
            [&] (int k)
            {
                const auto x = settings.gain * samples[ch][k];
                // The average takes in the sample before the distance is measured: with keep 0.75,
                // take 0.25, mean 0 and x = 4, the mean becomes 1 and d is 3.
                mean = settings.keep * mean + settings.take * x;
                const auto d = x - mean;
                // Has to be stored before returning, because a flip at this sample makes run read
                // it back through distances.
                distances[2 * k] = d;
                return d;
            },
            distances, 2, settings, found[ch]);
        averages[ch] = mean;
    }
#endif
}

#if GRAVIK_TIMECODE_SSE
#define GRAVIK_TIMECODE_PAIR_FUNCTION detectPairSse2
#define GRAVIK_TIMECODE_PAIR_FUSED 0
#include "turntable/TimecodeCrossingDetectorPair.inl"
#undef GRAVIK_TIMECODE_PAIR_FUNCTION
#undef GRAVIK_TIMECODE_PAIR_FUSED
#endif

#if GRAVIK_TIMECODE_AVX2
#define GRAVIK_TIMECODE_PAIR_FUNCTION detectPairAvx2
#define GRAVIK_TIMECODE_PAIR_FUSED 1
#include "turntable/TimecodeCrossingDetectorPair.inl"
#undef GRAVIK_TIMECODE_PAIR_FUNCTION
#undef GRAVIK_TIMECODE_PAIR_FUSED
#endif
