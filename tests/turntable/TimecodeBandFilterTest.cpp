#include "turntable/TimecodeBandFilter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace TimecodeBandFilterTest
{
constexpr double rate = 48000.0;

/** Two tones and an uneven ramp on each channel, different on the right, about unit level. */
float inputAt (int channel, int n)
{
    const auto t = (double) n / rate;
    return (float) (0.6 * std::sin (2.0 * M_PI * (channel == 0 ? 1000.0 : 1300.0) * t)
                    + 0.3 * std::sin (2.0 * M_PI * 9000.0 * t + channel) + 0.1 * std::fmod (n * 0.001, 1.0));
}
} // namespace TimecodeBandFilterTest

// The four lanes' recursion against the same two sections run one after the other in double, fed
// in blocks of uneven sizes (coefficients and memory carry across calls), two samples late.
TEST (TimecodeBandFilter, FollowsALowAndAHighPassInSeriesTwoSamplesLate)
{
    using namespace TimecodeBandFilterTest;
    const auto low = TimecodeBiquad::lowPass (rate, 4000.0, 0.7071);
    const auto high = TimecodeBiquad::highPass (rate, 400.0, 0.7071);
    TimecodeBandFilter band;
    band.setLowPass (low);
    band.setHighPass (high);
    band.reset();
    TimecodeBiquad reference[2][2];

    for (auto& channel : reference)
    {
        channel[0].setCoefficients (low);
        channel[1].setCoefficients (high);
    }

    constexpr int total = 6000;
    std::vector<float> left (total), right (total);
    std::vector<double> expected[2]{std::vector<double> (total), std::vector<double> (total)};

    for (int n = 0; n < total; ++n)
    {
        left[(size_t) n] = inputAt (0, n);
        right[(size_t) n] = inputAt (1, n);

        for (int ch = 0; ch < 2; ++ch)
            expected[ch][(size_t) n] =
                reference[ch][1].processSample (reference[ch][0].processSample (inputAt (ch, n)));
    }

    const int sizes[]{1, 2, 3, 64, 7, 500, 1};
    double worst = 0.0;

    for (int done = 0, turn = 0; done < total; ++turn)
    {
        const auto n = std::min (sizes[turn % 7], total - done);
        float first[2];
        band.nextOutput (first[0], first[1]);
        band.process (left.data() + done, right.data() + done, n);
        EXPECT_EQ (first[0], left[(size_t) done]) << "at " << done;
        EXPECT_EQ (first[1], right[(size_t) done]) << "at " << done;
        done += n;
    }

    for (int n = 0; n < total; ++n)
    {
        const auto late = n < 2 ? 0.0 : expected[0][(size_t) n - 2];
        const auto lateRight = n < 2 ? 0.0 : expected[1][(size_t) n - 2];
        worst = std::max ({worst, std::abs (left[(size_t) n] - late), std::abs (right[(size_t) n] - lateRight)});
    }

    EXPECT_LT (worst, 1.0e-4);
}

// Input that is not audio never reaches the recursion: beyond ±maxInput it is clipped there, and
// what is not a number is silenced, so the band stays finite and keeps filtering afterwards.
TEST (TimecodeBandFilter, ClipsAndSilencesInputThatIsNotAudio)
{
    using namespace TimecodeBandFilterTest;
    TimecodeBandFilter band;
    band.setLowPass (TimecodeBiquad::lowPass (rate, 4000.0, 0.7071));
    band.setHighPass (TimecodeBiquad::highPass (rate, 400.0, 0.7071));
    band.reset();

    constexpr auto huge = 1.0e30f;
    const auto nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    float wild[]{nan, inf, -inf, huge, -huge, nan, 0.5f, 0.25f};
    float tame[]{0.0f, 0.0f, 0.0f, TimecodeBandFilter::maxInput, -TimecodeBandFilter::maxInput, 0.0f, 0.5f, 0.25f};
    float wildRight[8], tameRight[8];
    std::copy (std::begin (wild), std::end (wild), wildRight);
    std::copy (std::begin (tame), std::end (tame), tameRight);

    TimecodeBandFilter same = band;
    band.process (wild, wildRight, 8);
    same.process (tame, tameRight, 8);

    for (int n = 0; n < 8; ++n)
    {
        EXPECT_TRUE (std::isfinite (wild[n]) && std::isfinite (wildRight[n])) << n;
        EXPECT_EQ (wild[n], tame[n]) << n;
        EXPECT_EQ (wildRight[n], tameRight[n]) << n;
    }

    EXPECT_NE (wild[7], 0.0f); // the clipped steps came through the band
}
