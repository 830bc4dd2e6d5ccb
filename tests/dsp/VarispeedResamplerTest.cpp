#include "dsp/VarispeedResampler.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/SignalGenerators.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace VarispeedResamplerTests
{

using namespace gravik::test;

constexpr int rate = 44100;

struct Run
{
    juce::AudioBuffer<float> output;
    double end = 0.0;
};

Run read (VarispeedResampler& resampler, const juce::AudioBuffer<float>& source, const std::vector<float>& speeds,
          double start)
{
    Run run{juce::AudioBuffer<float> (2, (int) speeds.size()), 0.0};
    run.output.clear();
    run.end = resampler.process (source, run.output, speeds.data(), (int) speeds.size(), start);
    return run;
}

/** RMS of a tone read at a constant speed, after the filter has settled. */
double toneLevelAtSpeed (double frequency, float speed, bool antiAlias)
{
    VarispeedResampler resampler;
    resampler.prepare (rate);
    resampler.setAntiAliasOn (antiAlias);
    const auto source = signals::sine (frequency, rate, 4 * rate);
    const std::vector<float> speeds ((size_t) rate, speed);
    const auto run = read (resampler, source, speeds, 0.0);
    return measure::rms (run.output, 0, 1000, rate - 2000);
}

TEST (VarispeedResampler, SpeedOneReproducesTheSourceExactly)
{
    VarispeedResampler resampler;
    resampler.prepare (rate);
    const auto source = signals::noise (2000, 2, 0.9f, 7);
    const auto run = read (resampler, source, std::vector<float> (1000, 1.0f), 10.0);

    EXPECT_DOUBLE_EQ (run.end, 1010.0);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 1000; ++i)
            ASSERT_EQ (run.output.getSample (c, i), source.getSample (c, 10 + i)) << "channel " << c << " sample " << i;
}

TEST (VarispeedResampler, SpeedMinusOneFromAHalfPositionGivesTheMidpoints)
{
    VarispeedResampler resampler;
    resampler.prepare (rate);
    const auto source = signals::noise (200, 2, 0.9f, 3);
    const auto run = read (resampler, source, std::vector<float> (90, -1.0f), 100.5);

    EXPECT_DOUBLE_EQ (run.end, 10.5);

    for (int i = 0; i < 90; ++i)
    {
        const auto expected = 0.5f * (source.getSample (0, 100 - i) + source.getSample (0, 101 - i));
        ASSERT_NEAR (run.output.getSample (0, i), expected, 1.0e-6f) << "sample " << i;
    }
}

TEST (VarispeedResampler, ReadsNearBothEndsAndFarOutsideStayInsideTheSource)
{
    // Under AddressSanitizer any read past either end of the 64-sample source fails the test. A
    // source in a heap block of its own makes such a read visible.
    struct Case
    {
        double start;
        float speed;
    };

    const Case cases[] = {{60.0, 0.25f},   {62.5, 1.0f},  {61.0, 2.0f},    {55.0, 7.5f},   {3.0, -0.25f},
                          {1.5, -1.0f},    {2.0, -2.0f},  {9.0, -7.5f},    {-40.0, 3.0f},  {100.0, -3.0f},
                          {63.0, 1000.0f}, {1.0e9, 4.0f}, {-1.0e9, -4.0f}, {0.0, -1.0e6f}, {32.0, std::nanf ("")}};

    for (const auto& c : cases)
    {
        VarispeedResampler resampler;
        resampler.prepare (rate);
        juce::AudioBuffer<float> source (2, 64);
        source.clear();

        for (int i = 0; i < 64; ++i)
            source.setSample (0, i, 0.5f), source.setSample (1, i, -0.5f);

        const auto run = read (resampler, source, std::vector<float> (200, c.speed), c.start);
        EXPECT_TRUE (measure::allFinite (run.output)) << "start " << c.start << " speed " << c.speed;
        EXPECT_LE (measure::peak (run.output, 0), 0.5 + 1.0e-6) << "start " << c.start << " speed " << c.speed;

        // Once the reader is far past an end it reads silence (the filter's last decay aside).
        const int last = run.output.getNumSamples() - 1;
        if (std::abs (c.speed) >= 1.0f && std::isfinite (c.speed))
            EXPECT_LT (std::abs (run.output.getSample (0, last)), 1.0e-3f)
                << "start " << c.start << " speed " << c.speed;
    }
}

TEST (VarispeedResampler, ToneAboveTheNewNyquistIsAttenuatedAtSpeedTwo)
{
    // At speed 2 the output's Nyquist frequency is a quarter of the source rate (11025 Hz). A
    // 15 kHz tone must alias down to 14.1 kHz; the filter must push it below a 2 kHz tone, which
    // passes. Without the filter both come through at full level.
    const auto pass = toneLevelAtSpeed (2000.0, 2.0f, true);
    const auto alias = toneLevelAtSpeed (15000.0, 2.0f, true);
    const auto aliasUnfiltered = toneLevelAtSpeed (15000.0, 2.0f, false);
    const auto margin = measure::toDecibels (pass / alias);

    ::testing::Test::RecordProperty ("aliasMarginDb", juce::String (margin, 2).toStdString());
    std::printf ("anti-alias margin at speed 2 (2 kHz vs 15 kHz): %.2f dB (unfiltered %.2f dB)\n", margin,
                 measure::toDecibels (pass / aliasUnfiltered));

    EXPECT_GT (margin, 5.5);
    EXPECT_NEAR (measure::toDecibels (pass / (1.0 / std::sqrt (2.0))), 0.0, 0.5);
    EXPECT_LT (std::abs (measure::toDecibels (aliasUnfiltered / (1.0 / std::sqrt (2.0)))), 0.5);
}

TEST (VarispeedResampler, NothingIsAllocatedOnceWarmedUpIncludingABackwardScratch)
{
    VarispeedResampler resampler;
    resampler.prepare (rate);
    const auto source = signals::noise (rate, 2, 0.5f, 11);
    juce::AudioBuffer<float> output (2, 512);
    std::vector<float> speeds (512);
    double position = rate / 2;

    juce::Random random (5);
    ScopedAllocationCounter counter;

    for (int block = 0; block < 200; ++block)
    {
        // A scratch: the speed swings between -3 and 3 and changes every sample.
        for (auto& s : speeds)
            s = (float) std::sin (block * 0.3 + random.nextFloat()) * 3.0f;

        output.clear();
        position = resampler.process (source, output, speeds.data(), (int) speeds.size(), position);
    }

    EXPECT_EQ (counter.count(), 0u);
    EXPECT_TRUE (measure::allFinite (output));
}

TEST (VarispeedResampler, ResampleToLengthKeepsPitchAndLength)
{
    // A 1 kHz tone at 48 kHz resampled to 44.1 kHz stays a 1 kHz tone: compare with the tone
    // generated at 44.1 kHz (away from the edges, where the interpolator starts up).
    VarispeedResampler resampler;
    resampler.prepare (44100);
    auto source = signals::sine (1000.0, 48000.0, 4800, 2, 0.8f);
    juce::AudioBuffer<float> destination (2, (int) std::ceil (44100.0 * 4800 / 48000.0));
    resampler.resampleToLength (source, destination);

    const auto reference = signals::sine (1000.0, 44100.0, destination.getNumSamples(), 2, 0.8f);
    double worst = 0.0;

    for (int i = 100; i < destination.getNumSamples() - 100; ++i)
        worst = std::max (worst, (double) std::abs (destination.getSample (1, i) - reference.getSample (1, i)));

    EXPECT_EQ (destination.getNumSamples(), 4410);
    EXPECT_LT (worst, 0.05);
}

} // namespace VarispeedResamplerTests
