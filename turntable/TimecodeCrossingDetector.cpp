#include "turntable/TimecodeCrossingDetector.h"

namespace
{
/** Where the line from before (one sample earlier) to at meets 0: the crossing's distance back from
    the later sample, 0 to 1. */
float crossingBack (float before, float at) noexcept
{
    const auto step = at - before;
    const auto fraction = std::abs (step) > 1.0e-20f ? -before / step : 1.0f;
    return 1.0f - (fraction < 0.0f ? 0.0f : (fraction > 1.0f ? 1.0f : fraction));
}
} // namespace

float TimecodeCrossingDetector::ageOfFlip (const float* distances, int stride, int k) const noexcept
{
    // The flip's own sample lies on the far side; the run of samples on that side began at the
    // crossing.
    const bool positive = distances[k * stride] > 0.0f;
    auto j = k - 1;

    while (j >= 0 && (distances[j * stride] > 0.0f) == positive)
        --j;

    if (j >= 0)
        return (float) (k - j - 1) + crossingBack (distances[j * stride], distances[(j + 1) * stride]);

    // The whole block so far is on that side: the run began in an earlier block, or at its start.
    if (wasRawAbove == positive)
        return (float) (k + sinceCrossing) + crossingBack (before, at);

    return (float) k + crossingBack (previous, distances[0]);
}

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
        sinceCrossing = numSamples - (j + 1);
    }
    else if (wasRawAbove == positive)
    {
        sinceCrossing = sinceCrossing + numSamples < (1 << 24) ? sinceCrossing + numSamples : (1 << 24);
    }
    else
    {
        before = previous;
        at = distances[0];
        sinceCrossing = numSamples;
    }

    wasRawAbove = positive;
    previous = distances[last * stride];
}

void TimecodeCrossingDetector::detectPair (TimecodeCrossingDetector (&pair)[2], float* left, float* right,
                                           int numSamples, TimecodeBandFilter* band, const Settings& settings,
                                           float (&averages)[2], float* distancesOfPair, Flip* foundLeft,
                                           Flip* foundRight, int (&counts)[2]) noexcept
{
    counts[0] = counts[1] = 0;

    if (numSamples <= 0)
        return;

#if GRAVIK_TIMECODE_SSE
    // Lanes 0 and 1 are the left and the right channel; lanes 2 and 3 idle (they never flip).
    Flip* found[2]{foundLeft, foundRight};
    const auto gain = _mm_set1_ps (settings.gain), keep = _mm_set1_ps (settings.keep);
    const auto take = _mm_set1_ps (settings.take), floor = _mm_set1_ps (settings.floor);
    const auto sign = _mm_set1_ps (-0.0f);
    const auto fade = _mm_setr_ps (pair[0].fade, pair[1].fade, 1.0f, 1.0f);
    auto mean = _mm_setr_ps (averages[0], averages[1], 0.0f, 0.0f);
    auto highest = _mm_setr_ps (pair[0].peak, pair[1].peak, 0.0f, 0.0f);
    auto faded = _mm_setr_ps (pair[0].fadedHysteresis, pair[1].fadedHysteresis, 1.0e30f, 1.0e30f);

    // The comparator looks at the distance with the sign it needs to flip: negated while above.
    const auto flipSign = [] (const TimecodeCrossingDetector& d) { return d.above ? -0.0f : 0.0f; };
    const auto spikeScaleOf = [] (const TimecodeCrossingDetector& d) { return spikeScaleFor (d.amplitude); };
    const auto never = std::numeric_limits<float>::infinity();
    auto toward = _mm_setr_ps (flipSign (pair[0]), flipSign (pair[1]), 0.0f, 0.0f);
    auto spikeScale = _mm_setr_ps (spikeScaleOf (pair[0]), spikeScaleOf (pair[1]), never, never);

    TimecodeBandFilter::Runner runner (band);

    for (int k = 0; k < numSamples; ++k)
    {
        const auto x = _mm_mul_ps (gain, runner.step (left + k, right + k));
        mean = _mm_add_ps (_mm_mul_ps (keep, mean), _mm_mul_ps (take, x));
        const auto d = _mm_sub_ps (x, mean);
        _mm_storel_pi (reinterpret_cast<__m64*> (distancesOfPair + 2 * k), d);

        const auto size = _mm_andnot_ps (sign, d);
        highest = _mm_max_ps (highest, size);
        faded = _mm_mul_ps (faded, fade);
        const auto h = _mm_max_ps (faded, floor);
        const auto spike = _mm_cmpgt_ps (size, _mm_mul_ps (spikeScale, h));
        const auto flips = _mm_cmpgt_ps (_mm_xor_ps (d, toward), h);
        const auto lanes = _mm_movemask_ps (_mm_or_ps (spike, flips)) & 3;

        if (lanes == 0)
            continue;

        // A flip or a spike: the lanes' state goes back to the detectors, which carry on there.
        alignas (16) float peaks[4], fadeds[4];
        _mm_store_ps (peaks, highest);
        _mm_store_ps (fadeds, faded);
        const auto flipped = _mm_movemask_ps (flips);
        const auto spiked = _mm_movemask_ps (spike);

        for (int ch = 0; ch < 2; ++ch)
        {
            if ((lanes & (1 << ch)) == 0)
                continue;

            auto& detector = pair[ch];
            auto& flip = found[ch][counts[ch]++];
            flip.index = k;
            flip.spike = (spiked & (1 << ch)) != 0;
            flip.direction = 0;

            if ((flipped & (1 << ch)) != 0)
            {
                detector.peak = peaks[ch];
                detector.fadedHysteresis = fadeds[ch];
                flip.age = detector.ageOfFlip (distancesOfPair + ch, 2, k);
                detector.flipped (settings.threshold);
                flip.direction = detector.above ? 1 : -1;
                peaks[ch] = detector.peak;
                fadeds[ch] = detector.fadedHysteresis;
            }

            flip.amplitude = detector.amplitude;
        }

        highest = _mm_load_ps (peaks);
        faded = _mm_load_ps (fadeds);
        toward = _mm_setr_ps (flipSign (pair[0]), flipSign (pair[1]), 0.0f, 0.0f);
        spikeScale = _mm_setr_ps (spikeScaleOf (pair[0]), spikeScaleOf (pair[1]), never, never);
    }

    runner.finish();
    alignas (16) float means[4], peaks[4], fadeds[4];
    _mm_store_ps (means, mean);
    _mm_store_ps (peaks, highest);
    _mm_store_ps (fadeds, faded);

    for (int ch = 0; ch < 2; ++ch)
    {
        averages[ch] = means[ch];
        pair[ch].peak = peaks[ch];
        pair[ch].fadedHysteresis = fadeds[ch];
        pair[ch].carryOver (distancesOfPair + ch, 2, numSamples);
    }
#else
    if (band != nullptr)
        band->process (left, right, numSamples);
    else
        for (auto* samples : {left, right})
            for (int k = 0; k < numSamples; ++k)
            {
                const auto x = samples[k], limit = TimecodeBandFilter::maxInput;
                samples[k] = std::isfinite (x) ? (x < -limit ? -limit : (x > limit ? limit : x)) : 0.0f;
            }

    const float* samples[2]{left, right};
    Flip* found[2]{foundLeft, foundRight};

    for (int ch = 0; ch < 2; ++ch)
    {
        auto mean = averages[ch];
        auto* distances = distancesOfPair + ch;
        counts[ch] = pair[ch].run (
            numSamples,
            [&] (int k)
            {
                const auto x = settings.gain * samples[ch][k];
                mean = settings.keep * mean + settings.take * x;
                const auto d = x - mean;
                distances[2 * k] = d;
                return d;
            },
            distances, 2, settings, found[ch]);
        averages[ch] = mean;
    }
#endif
}
