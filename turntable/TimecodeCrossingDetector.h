#pragma once

#include "turntable/TimecodeBandFilter.h"

#include <cmath>
#include <limits>

/** Finds where one channel of a timecode signal crosses its running average.

    A comparator with hysteresis confirms a crossing once the signal is clear of the average on the
    other side; the crossing itself is dated where the signal last passed the average, interpolated
    between samples, so that the hysteresis delays the confirmation but not the time measured.

    The hysteresis follows the channel's own amplitude (the peaks between its crossings, fading
    while there are none): at least 30 % of it, so that clicks and noise well below the carrier
    cannot flip the comparator and flip it back, and never more than half, so that a quiet or slowly
    moving record still crosses. Within that span the user's threshold holds; below it a floor set
    from the gate keeps noise under the gate from crossing at all.

    The timecode decoder owns one per channel. Audio thread only.
*/
class TimecodeCrossingDetector
{
public:
    /** A flip of the comparator, or a spike, at a sample of a block. */
    struct Flip
    {
        int index = 0;          // the sample
        int direction = 0;      // +1 up, −1 down, 0 for a spike alone
        float age = 0.0f;       // how far back the crossing lies, samples (fractional)
        bool spike = false;     // the sample stands far above the channel's amplitude (a click)
        float amplitude = 0.0f; // the channel's amplitude after the flip
    };

    /** Forgets the signal (no amplitude known, below the average). */
    void reset() noexcept { *this = {}; }

    /** Starts again from the sample x, keeping the amplitude: no crossing lies before it. */
    void restartAt (float x, float average) noexcept
    {
        previous = before = at = x - average;
        sinceCrossing = 0;
        wasRawAbove = above = x > average;
        peak = 0.0f;
    }

    /** How fast the amplitude fades while no crossings come: a factor per sample. */
    void setFade (float factorPerSample) noexcept { fade = factorPerSample; }

    /** What a block is detected with: the gain on the samples, the running average's keep and take
        (average = keep × average + take × sample), the user's hysteresis and the least hysteresis
        (signal units). */
    struct Settings
    {
        float gain = 1.0f, keep = 0.0f, take = 1.0f, threshold = 0.0f, floor = 0.0f;
    };

    /** Feeds a block of both channels of a pair, first through the band in place (clipped and
        silenced as the band does, where there is none): each sample times the gain, against its channel's
        running average (running on), its distance from the average written to distancesOfPair
        interleaved (left, right, left, ...). Every flip and spike goes to foundLeft or foundRight
        (room for numSamples each), how many to counts. A spike is flagged once the amplitude is
        known. Where the processor offers it, both channels run in one vector. Audio thread. */
    static void detectPair (TimecodeCrossingDetector (&pair)[2], float* left, float* right, int numSamples,
                            TimecodeBandFilter* band, const Settings& settings, float (&averages)[2],
                            float* distancesOfPair, Flip* foundLeft, Flip* foundRight, int (&counts)[2]) noexcept;

    /** The code detectPair can run: the plain one any processor runs, or the one for processors with
        AVX2 and FMA (the same detection; the band's sums are rounded once less). */
    enum class VectorPath
    {
        plain,
        avx2
    };

    /** The path detectPair takes on this processor, chosen once as the program loads. */
    static VectorPath fastestPath() noexcept;

    /** detectPair on the given path (the plain one where the processor lacks the other). */
    static void detectPairOn (VectorPath path, TimecodeCrossingDetector (&pair)[2], float* left, float* right,
                              int numSamples, TimecodeBandFilter* band, const Settings& settings, float (&averages)[2],
                              float* distancesOfPair, Flip* foundLeft, Flip* foundRight, int (&counts)[2]) noexcept;

    /** Feeds one sample x against the running average: +1 when the comparator flips up, −1 when
        it flips down, 0 otherwise; after a flip, crossingAge() tells how far back the crossing
        lies. spike is set as detect() flags it. */
    int process (float x, float average, float threshold, float floor, bool& spike) noexcept
    {
        const auto distance = x - average;
        Flip flip;
        const auto found = run (
            1, [distance] (int) { return distance; }, &distance, 1, Settings{1.0f, 0.0f, 1.0f, threshold, floor},
            &flip);
        spike = found > 0 && flip.spike;

        if (found > 0 && flip.direction != 0)
            lastAge = flip.age;

        return found > 0 ? flip.direction : 0;
    }

    /** Samples since the signal last passed its average (fractional), as of the last flip process() reported. */
    float crossingAge() const noexcept { return lastAge; }

    bool isAbove() const noexcept { return above; }

    /** The channel's amplitude (signal units) as of its last flip. */
    float getAmplitude() const noexcept { return amplitude; }

private:
#if GRAVIK_TIMECODE_SSE
    static void detectPairSse2 (TimecodeCrossingDetector (&pair)[2], float* left, float* right, int numSamples,
                                TimecodeBandFilter* band, const Settings& settings, float (&averages)[2],
                                float* distancesOfPair, Flip* foundLeft, Flip* foundRight, int (&counts)[2]) noexcept;
#endif
#if GRAVIK_TIMECODE_AVX2
    __attribute__ ((target ("avx2,fma"))) static void
        detectPairAvx2 (TimecodeCrossingDetector (&pair)[2], float* left, float* right, int numSamples,
                        TimecodeBandFilter* band, const Settings& settings, float (&averages)[2],
                        float* distancesOfPair, Flip* foundLeft, Flip* foundRight, int (&counts)[2]) noexcept;
#endif

    /** After a flip at sample k of a block (distances[k * stride]): fills in its age from the last
        change of sign before it, in the block or, failing that, carried over from the last one. */
    float ageOfFlip (const float* distances, int stride, int k) const noexcept;

    /** At the end of a block: carries the last change of sign and the last distance over. */
    void carryOver (const float* distances, int stride, int numSamples) noexcept;

    /** The amplitude and hysteresis after a flip. */
    void flipped (float threshold) noexcept
    {
        // Rises at once, falls over a few half cycles: bits pressed as level changes make
        // neighbouring half cycles differ by up to half. It fades (with the hysteresis) from one
        // crossing to the next.
        amplitude = newAmplitude (peak, fadedAmplitude);
        fadedAmplitude = amplitude;
        fadedHysteresis = hysteresisOf (amplitude, threshold);
        peak = 0.0f;
        above = !above;
    }

    /** The amplitude after a flip, from the peak since the last one and the amplitude as it has faded since. */
    static float newAmplitude (float peakSince, float faded) noexcept
    {
        return peakSince > faded ? peakSince : faded + 0.3f * (peakSince - faded);
    }

    /** The comparator over numSamples distances: distanceAt (k) gives the k-th, and has written it
        to distances[k * stride] by then. */
    template <typename Distances>
    int run (int numSamples, Distances distanceAt, const float* distances, int stride, const Settings& settings,
             Flip* found) noexcept
    {
        int count = 0;
        auto highest = peak;
        auto faded = fadedHysteresis;
        auto fadedSize = fadedAmplitude;
        const auto factor = fade, floor = settings.floor;
        auto spikeScale = spikeScaleFor (amplitude);

        for (int k = 0; k < numSamples; ++k)
        {
            const auto d = distanceAt (k);
            const auto size = std::abs (d);
            highest = size > highest ? size : highest;
            faded *= factor;
            fadedSize *= factor;
            const auto h = faded > floor ? faded : floor;
            const bool spike = size > spikeScale * h;
            const bool flips = (above ? -d : d) > h;

            if (flips || spike)
            {
                auto& flip = found[count++];
                flip.index = k;
                flip.spike = spike;
                flip.direction = 0;

                if (flips)
                {
                    flip.age = ageOfFlip (distances, stride, k);
                    peak = highest;
                    fadedAmplitude = fadedSize;
                    flipped (settings.threshold);
                    highest = peak;
                    faded = fadedHysteresis;
                    fadedSize = fadedAmplitude;
                    flip.direction = above ? 1 : -1;
                    spikeScale = spikeScaleFor (amplitude);
                }

                flip.amplitude = amplitude;
            }
        }

        peak = highest;
        fadedHysteresis = faded;
        fadedAmplitude = fadedSize;

        if (numSamples > 0)
            carryOver (distances, stride, numSamples);

        return count;
    }

    /** What the hysteresis is multiplied by for the spike test: no spike while no amplitude is known. */
    static float spikeScaleFor (float amplitude) noexcept
    {
        return amplitude > 0.0f ? spikeOverHysteresis : std::numeric_limits<float>::infinity();
    }

    // The hysteresis is 30 % to half of the amplitude: a spike is 2.5 to 4 times the amplitude.
    static constexpr float spikeOverHysteresis = 8.0f;

    static float hysteresisOf (float amplitude, float threshold) noexcept
    {
        const auto upper = 0.5f * amplitude;
        const auto user = threshold < upper ? threshold : upper;
        const auto lower = 0.3f * amplitude;
        return user > lower ? user : lower;
    }

    float previous = 0.0f;          // the last distance
    float before = 0.0f, at = 0.0f; // the distances either side of the last sign change
    int sinceCrossing = 0;          // samples since that change, as of the end of the last block
    float lastAge = 0.0f;
    bool wasRawAbove = false;
    bool above = false;
    float peak = 0.0f;
    float amplitude = 0.0f;       // as of the last flip
    float fadedAmplitude = 0.0f;  // the amplitude, fading since the last flip
    float fadedHysteresis = 0.0f; // the hysteresis for the amplitude, fading since the last flip
    float fade = 1.0f;
};
