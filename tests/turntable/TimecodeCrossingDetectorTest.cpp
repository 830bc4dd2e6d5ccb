#include "turntable/TimecodeCrossingDetector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace TimecodeCrossingDetectorTests
{

constexpr double twoPi = 6.283185307179586476925;

struct Flip
{
    int direction;
    double time; // the crossing's time, samples
};

/** Runs samples of x(n) through a detector; every flip with the time its crossing is dated to. */
template <typename Signal>
std::vector<Flip> flipsOf (TimecodeCrossingDetector& detector, Signal x, int from, int to, float threshold,
                           float floor = 0.0f, bool* sawSpike = nullptr)
{
    std::vector<Flip> flips;

    for (int n = from; n < to; ++n)
    {
        bool spike = false;

        if (const auto flip = detector.process ((float) x (n), 0.0f, threshold, floor, spike); flip != 0)
            flips.push_back ({flip, n - detector.crossingAge()});

        if (spike && sawSpike != nullptr)
            *sawSpike = true;
    }

    return flips;
}

TEST (TimecodeCrossingDetector, DatesCrossingsWhereTheSignalPassedItsAverage)
{
    // A 1 kHz sine at 44.1 kHz crosses zero at multiples of 22.05 samples, whatever the hysteresis
    // that confirms the crossing later (a quarter cycle later at half the amplitude).
    for (const auto threshold : {0.0f, 0.2f, 0.5f, 2.0f})
    {
        SCOPED_TRACE ("threshold " + std::to_string (threshold));
        TimecodeCrossingDetector detector;
        const auto flips = flipsOf (
            detector, [] (int n) { return std::sin (twoPi * 1000.0 * (n + 0.3) / 44100.0); }, 0, 4410, threshold);

        ASSERT_GE (flips.size(), 195u);

        for (size_t i = 1; i < flips.size(); ++i)
        {
            EXPECT_EQ (flips[i].direction, -flips[i - 1].direction);
            const auto halfCycles = (flips[i].time + 0.3) / 22.05;
            EXPECT_NEAR (halfCycles, std::round (halfCycles), 0.01) << "flip " << i;
        }
    }
}

TEST (TimecodeCrossingDetector, HysteresisFollowsTheChannelsAmplitude)
{
    // A loud carrier with a click near each crossing: a click under 30 % of the amplitude never flips
    // the comparator back, one far above the amplitude is flagged.
    TimecodeCrossingDetector detector;
    detector.setFade (std::exp (-1.0f / (0.02f * 44100.0f)));
    const auto loud = [] (int n)
    {
        const auto carrier = std::sin (twoPi * 1000.0 * n / 44100.0);
        const auto click = n % 441 == 25 ? -0.25 : 0.0; // just after an upward crossing
        return carrier + click;
    };

    bool spike = false;
    flipsOf (detector, loud, 0, 441, 0.01f); // the first crossings find the amplitude
    const auto flips = flipsOf (detector, loud, 441, 44100, 0.01f, 0.0f, &spike);
    EXPECT_EQ (flips.size(), 1980u);
    EXPECT_FALSE (spike);

    flipsOf (
        detector, [] (int n) { return n == 50 ? 3.0 : std::sin (twoPi * 1000.0 * n / 44100.0); }, 0, 100, 0.01f, 0.0f,
        &spike);
    EXPECT_TRUE (spike);

    // The record slows to a crawl: a carrier 30 dB down still crosses once the hysteresis has faded
    // (a 20 ms fade); the floor keeps anything under it from crossing at all.
    const auto quiet = [] (int n) { return 0.03 * std::sin (twoPi * 100.0 * n / 44100.0); };
    const auto crawling = flipsOf (detector, quiet, 0, 44100, 0.01f);
    ASSERT_FALSE (crawling.empty());
    EXPECT_LT (crawling.front().time, 0.1 * 44100.0);
    EXPECT_GE (crawling.size(), 170u); // after a few crossings the hysteresis has come down to it

    EXPECT_TRUE (flipsOf (detector, quiet, 0, 44100, 0.01f, 0.04f).empty());
}

/** A noisy quadrature carrier at 900 Hz (0.3 peak), with a click on both channels every 1500 samples. */
std::vector<float> clickingCarrier (int channel, int length)
{
    std::vector<float> samples;
    std::mt19937 random (7 + (unsigned) channel);
    std::uniform_real_distribution<double> jitter (-0.01, 0.01);

    for (int n = 0; n < length; ++n)
    {
        const auto click = n % 1500 == 700 ? 2.0 : 0.0;
        samples.push_back (
            (float) (0.3 * std::sin (twoPi * 900.0 * n / 44100.0 - channel * twoPi / 4.0) + click + jitter (random)));
    }

    return samples;
}

/** The paths this processor can run: the plain one, and the AVX2 one where it has it. */
std::vector<TimecodeCrossingDetector::VectorPath> pathsHere()
{
    using Path = TimecodeCrossingDetector::VectorPath;
    return TimecodeCrossingDetector::fastestPath() == Path::avx2 ? std::vector<Path>{Path::plain, Path::avx2}
                                                                 : std::vector<Path>{Path::plain};
}

TEST (TimecodeCrossingDetector, APairFindsWhatEachChannelFindsOnItsOwn)
{
    // Both channels of a noisy, clicking quadrature carrier through the pair at once (in blocks, as
    // the decoder feeds it), and each through a detector of its own sample by sample: the same flips,
    // spikes and crossing times, and the same distances (on the AVX2 path the running average's
    // multiply-add is fused, which moves it by a rounding step).
    for (const auto path : pathsHere())
    {
        SCOPED_TRACE (path == TimecodeCrossingDetector::VectorPath::avx2 ? "AVX2 path" : "plain path");
        constexpr int length = 8192, block = 64;
        const std::vector<float> channels[2]{clickingCarrier (0, length), clickingCarrier (1, length)};

        TimecodeCrossingDetector pair[2], alone[2];
        TimecodeCrossingDetector::Settings settings;
        settings.gain = 1.5f;
        settings.keep = 0.99f;
        settings.take = 0.01f;
        settings.threshold = 0.02f;
        settings.floor = 0.001f;
        float averages[2]{}, ownAverages[2]{};
        const auto fade = std::exp (-1.0f / (0.02f * 44100.0f));

        for (auto* detector : {&pair[0], &pair[1], &alone[0], &alone[1]})
            detector->setFade (fade);

        int compared = 0;

        for (int start = 0; start < length; start += block)
        {
            float left[block], right[block], distances[2 * block];
            std::copy_n (channels[0].begin() + start, block, left);
            std::copy_n (channels[1].begin() + start, block, right);
            TimecodeCrossingDetector::Flip found[2][block];
            int counts[2];
            TimecodeCrossingDetector::detectPairOn (path, pair, left, right, block, nullptr, settings, averages,
                                                    distances, found[0], found[1], counts);

            for (int ch = 0; ch < 2; ++ch)
            {
                int next = 0;

                for (int k = 0; k < block; ++k)
                {
                    const auto x = settings.gain * channels[ch][(size_t) (start + k)];
                    ownAverages[ch] = settings.keep * ownAverages[ch] + settings.take * x;

                    if (path == TimecodeCrossingDetector::VectorPath::plain)
                    {
                        ASSERT_FLOAT_EQ (distances[2 * k + ch], x - ownAverages[ch]);
                    }
                    else
                    {
                        ASSERT_NEAR (distances[2 * k + ch], x - ownAverages[ch], 1.0e-5f);
                    }

                    bool spike = false;
                    const auto flip = alone[ch].process (x, ownAverages[ch], settings.threshold, settings.floor, spike);

                    if (flip == 0 && !spike)
                        continue;

                    ASSERT_LT (next, counts[ch]) << "channel " << ch << ", sample " << start + k;
                    const auto& other = found[ch][next++];
                    EXPECT_EQ (other.index, k);
                    EXPECT_EQ (other.direction, flip);
                    EXPECT_EQ (other.spike, spike);

                    if (flip != 0)
                        EXPECT_NEAR (other.age, alone[ch].crossingAge(), 1e-4);

                    ++compared;
                }

                EXPECT_EQ (next, counts[ch]);
            }
        }

        // Two flips a cycle on each channel, and the clicks; after each click the hysteresis stands high
        // for a few cycles, as the amplitude rose with it.
        EXPECT_GT (compared, 400);
    }
}

TEST (TimecodeCrossingDetector, BothVectorPathsBandAndDetectAlike)
{
    // The decoder's noise band and detection on the plain path and on the AVX2 path, block by block
    // with uneven block sizes: the same filtered samples (the AVX2 band rounds its fused sums once),
    // the same flips, spikes and directions at the same samples, crossing times within a hair.
    using Path = TimecodeCrossingDetector::VectorPath;

    if (TimecodeCrossingDetector::fastestPath() != Path::avx2)
        GTEST_SKIP() << "this processor runs the plain path only";

    constexpr int length = 8192;
    const std::vector<float> input[2]{clickingCarrier (0, length), clickingCarrier (1, length)};
    std::vector<float> filtered[2][2]{{input[0], input[1]}, {input[0], input[1]}};
    TimecodeBandFilter bands[2];
    TimecodeCrossingDetector pairs[2][2];
    float averages[2][2]{};
    TimecodeCrossingDetector::Settings settings;
    settings.keep = 0.999f;
    settings.take = 0.001f;
    settings.threshold = 0.02f;
    settings.floor = 0.001f;

    for (int p = 0; p < 2; ++p)
    {
        bands[p].setLowPass (TimecodeBiquad::lowPass (44100.0, 4500.0, 1.4142));
        bands[p].setHighPass (TimecodeBiquad::highPass (44100.0, 300.0, 1.4142));

        for (auto& detector : pairs[p])
            detector.setFade (std::exp (-1.0f / (0.02f * 44100.0f)));
    }

    int flipsCompared = 0, start = 0;

    for (int block = 1; start < length; block = block % 97 + 13)
    {
        const auto n = std::min (block, length - start);
        TimecodeCrossingDetector::Flip found[2][2][128];
        float distances[2][256];
        int counts[2][2];

        for (int p = 0; p < 2; ++p)
            TimecodeCrossingDetector::detectPairOn (p == 0 ? Path::plain : Path::avx2, pairs[p],
                                                    filtered[p][0].data() + start, filtered[p][1].data() + start, n,
                                                    &bands[p], settings, averages[p], distances[p], found[p][0],
                                                    found[p][1], counts[p]);

        for (int k = 0; k < 2 * n; ++k)
            ASSERT_NEAR (distances[0][k], distances[1][k], 1.0e-4f) << "sample " << start + k / 2;

        for (int ch = 0; ch < 2; ++ch)
        {
            for (int k = start; k < start + n; ++k)
                ASSERT_NEAR (filtered[0][ch][(size_t) k], filtered[1][ch][(size_t) k], 1.0e-4f) << "sample " << k;

            ASSERT_EQ (counts[0][ch], counts[1][ch]) << "channel " << ch << ", block from " << start;

            for (int i = 0; i < counts[0][ch]; ++i)
            {
                const auto& plain = found[0][ch][i];
                const auto& fused = found[1][ch][i];
                EXPECT_EQ (plain.index, fused.index);
                EXPECT_EQ (plain.direction, fused.direction);
                EXPECT_EQ (plain.spike, fused.spike);
                EXPECT_NEAR (plain.age, fused.age, 1.0e-3f);
                EXPECT_NEAR (plain.amplitude, fused.amplitude, 1.0e-4f);
                flipsCompared += plain.direction != 0 ? 1 : 0;
            }
        }

        start += n;
    }

    EXPECT_GT (flipsCompared, 600); // two a cycle on each channel, 167 cycles
}
} // namespace TimecodeCrossingDetectorTests
