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

TEST (TimecodeCrossingDetector, APairFindsWhatEachChannelFindsOnItsOwn)
{
    // Both channels of a noisy, clicking quadrature carrier through the pair at once (in blocks, as
    // the decoder feeds it), and each through a detector of its own sample by sample: the same flips,
    // spikes and crossing times, and the same distances.
    constexpr int length = 8192, block = 64;
    std::vector<float> channels[2];
    std::mt19937 random (7);
    std::uniform_real_distribution<double> jitter (-0.01, 0.01);

    for (int n = 0; n < length; ++n)
    {
        const auto click = n % 1500 == 700 ? 2.0 : 0.0;

        for (int ch = 0; ch < 2; ++ch)
            channels[ch].push_back (
                (float) (0.3 * std::sin (twoPi * 900.0 * n / 44100.0 - ch * twoPi / 4.0) + click + jitter (random)));
    }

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
        TimecodeCrossingDetector::detectPair (pair, left, right, block, nullptr, settings, averages, distances,
                                              found[0], found[1], counts);

        for (int ch = 0; ch < 2; ++ch)
        {
            int next = 0;

            for (int k = 0; k < block; ++k)
            {
                const auto x = settings.gain * channels[ch][(size_t) (start + k)];
                ownAverages[ch] = settings.keep * ownAverages[ch] + settings.take * x;
                ASSERT_FLOAT_EQ (distances[2 * k + ch], x - ownAverages[ch]);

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
} // namespace TimecodeCrossingDetectorTests
