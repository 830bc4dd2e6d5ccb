/*
 * Tests the bit crusher stage by stage: bit reduction, sample holding, noise and stereo spread,
 * and then its behaviour without a sample rate and on loading state. Most tests take a crusher
 * from makeCrushOnly, which switches off what would blur the measurement, change the one setting
 * of interest and compare the output of run with values worked out from the input. Many
 * comparisons are exact, because the crushed values are binary fractions that a float holds
 * without rounding.
 */
#include "effects/dynamics/BitCrusherProcessor.h"
#include "parameters/MidiParam.h"
#include "tests/effects/dynamics/DriveTestSupport.h"

#include <cmath>
#include <set>

namespace BitCrusherTests
{

using namespace gravik::test;

class BitCrusherTest : public DriveEffectTest
{
protected:
    /** A prepared crusher reduced to its crush stage: no noise, image as it is. */
    std::unique_ptr<BitCrusherProcessor> makeCrushOnly (float bits, float hold)
    {
        // A new crusher starts with noise at -60 dB and spread at 150 %, and both would alter the
        // samples. -100 dB turns the noise off and 100 % leaves the side signal at its own size.
        auto crusher = std::make_unique<BitCrusherProcessor>();
        prepare (*crusher);
        crusher->getParam (BitCrusherProcessor::noiseParam).setPlainValue (-100.0f);
        crusher->getParam (BitCrusherProcessor::spreadParam).setPlainValue (100.0f);
        crusher->getParam (BitCrusherProcessor::bitsParam).setPlainValue (bits);
        crusher->getParam (BitCrusherProcessor::rateReduxParam).setPlainValue (hold);
        return crusher;
    }
};

TEST_F (BitCrusherTest, ParametersInTheirOrderAndStartingValues)
{
    BitCrusherProcessor crusher;
    const char* names[] = {"Enabled",     "Mix",          "Noise",           "Bits",
                           "Rate Redux",  "Noise Mode",   "Filter Enabled",  "Filter Mix",
                           "Filter Freq", "Filter Res",   "Filter LFO Freq", "Filter LFO %",
                           "Filter Warp", "Filter Phase", "Spread"};
    ASSERT_EQ (crusher.getNumParams(), BitCrusherProcessor::numParams);
    // The index is the parameter's position, so a parameter inserted or moved shows up here.
    // Spread comes last, after the filter's controls.
    for (int i = 0; i < BitCrusherProcessor::numParams; ++i)
        EXPECT_EQ (crusher.getParamAt (i)->getName (100), names[i]) << i;

    EXPECT_EQ (crusher.getParam (BitCrusherProcessor::bitsParam).getPlainValue(), 2.0f);
    EXPECT_EQ (crusher.getParam (BitCrusherProcessor::rateReduxParam).getPlainValue(), 1.0f);
    EXPECT_EQ (crusher.getParam (BitCrusherProcessor::noiseParam).getPlainValue(), -60.0f);
    EXPECT_EQ (crusher.getParam (BitCrusherProcessor::spreadParam).getPlainValue(), 150.0f);
    EXPECT_EQ (crusher.getParam (BitCrusherProcessor::noiseModeParam).getPlainValue(), 1.0f);
    EXPECT_EQ (crusher.getGroupName (7), "Filter");
    EXPECT_EQ (crusher.getGroupName (6), "");

    // The inner filter's controls are the crusher's own: moving one moves the other.
    crusher.getParam (BitCrusherProcessor::firstFilterParam).setPlainValue (0.0f);
    EXPECT_EQ (crusher.getFilter().getParam (AutoFilterProcessor::enabledParam).getPlainValue(), 0.0f);
}

TEST_F (BitCrusherTest, BitsCutSamplesTowardZeroOntoTheirGrid)
{
    struct Case
    {
        float bits, in, out;
    };

    // The grid step is 2^-bits and the fraction is dropped. With 8 bits, 0.3 x 256 = 76.8 becomes
    // 76 / 256 = 0.296875; with 2 bits, -0.2 x 4 = -0.8 becomes 0, where rounding would give
    // -0.25.
    for (const auto& c : {Case{8, 0.3f, 0.296875f}, Case{8, -0.3f, -0.296875f}, Case{2, 0.3f, 0.25f},
                          Case{2, -0.2f, 0.0f}, Case{24, 0.5f, 0.5f}})
    {
        auto crusher = makeCrushOnly (c.bits, 1.0f);
        const auto output = run (*crusher, signals::dc (64, 2, c.in));
        EXPECT_EQ (output.getSample (0, 10), c.out) << c.bits << " bits, " << c.in;
        EXPECT_EQ (output.getSample (1, 63), c.out);
    }

    // A full-scale ramp through b bits takes 2 x 2^b - 1 levels (-1 + step .. 1 - step, and 0).
    for (const auto bits : {2, 3, 5, 8})
    {
        auto crusher = makeCrushOnly ((float) bits, 1.0f);
        juce::AudioBuffer<float> ramp (2, 8192);
        // The ramp stops just short of full scale, so its ends fall to 1 - step and never reach a
        // level of 1. With 8 bits, 0.99999 x 256 = 255.997 becomes 255. Its 8192 samples are
        // enough to meet each of the 511 levels.
        for (int i = 0; i < 8192; ++i)
            ramp.setSample (0, i, -0.99999f + 1.99998f * (float) i / 8191.0f);
        ramp.copyFrom (1, 0, ramp, 0, 0, 8192);

        const auto output = run (*crusher, ramp);
        // Small values on either side fall to zero, and the set holds zero once even if some are
        // negative zero, since the two compare equal.
        std::set<float> levels;
        for (int i = 0; i < 8192; ++i)
            levels.insert (output.getSample (0, i));

        // With 2 bits this is 2 x 4 - 1 = 7 levels, from -0.75 to 0.75 in steps of 0.25.
        EXPECT_EQ ((int) levels.size(), 2 * (1 << bits) - 1) << bits;
        EXPECT_NEAR (*levels.rbegin(), 1.0f - std::ldexp (1.0f, -bits), 1.0e-6f);
    }
}

TEST_F (BitCrusherTest, RateReductionHoldsGroupsThatStartAtEveryBlock)
{
    for (const auto hold : {1, 2, 4, 7})
    {
        SCOPED_TRACE (hold);
        auto crusher = makeCrushOnly (24.0f, (float) hold);
        const auto input = signals::noise (10 + 512 + 100, 2, 0.5f, 13);
        // Blocks of 10, 512 and 100 samples do not divide evenly by 7, so a hold that ran on
        // across a block border would differ from the expected groups.
        const auto output = run (*crusher, input, {10, 512, 100});

        for (const auto& [blockStart, length] : {std::pair{0, 10}, std::pair{10, 512}, std::pair{522, 100}})
            for (int j = 0; j < length; ++j)
            {
                // The position is rounded down to a multiple of the hold within its block. With a
                // hold of 7, sample 9 of the first block repeats sample 7, and the next block
                // starts a new group at sample 10 although that group had only three samples.
                const auto groupStart = blockStart + j - j % hold;
                // 16777216 is 2^24, the grid of the 24 bits set above. The held sample still goes
                // through it, so the raw input would not match exactly.
                const auto expected =
                    BitCrusherProcessor::quantise (input.getSample (1, groupStart), 1.0f / 16777216.0f);
                ASSERT_EQ (output.getSample (1, blockStart + j), expected) << blockStart + j;
            }
    }
}

TEST_F (BitCrusherTest, NoiseFollowsTheSignalOrHissesAndIsOffAtTheBottom)
{
    const auto silence = signals::dc (8192, 2, 0.0f);

    // Following the signal (mode 1), silence adds nothing.
    auto following = makeCrushOnly (24.0f, 1.0f);
    // Noise at its full 0 dB, so that any of it leaking into silence would show.
    following->getParam (BitCrusherProcessor::noiseParam).setPlainValue (0.0f);
    EXPECT_EQ (measure::peak (run (*following, silence), 0), 0.0);

    // A constant hiss (mode 0) at -20 dB: the same noise on both channels, through the 8 kHz filter.
    auto hissing = makeCrushOnly (24.0f, 1.0f);
    hissing->getParam (BitCrusherProcessor::noiseParam).setPlainValue (-20.0f);
    hissing->getParam (BitCrusherProcessor::noiseModeParam).setPlainValue (0.0f);
    const auto hiss = run (*hissing, silence);
    EXPECT_GT (measure::rms (hiss, 0, 1024), 0.03);
    // -20 dB is a factor of 0.1, and the hiss has to stay below that.
    EXPECT_LT (measure::rms (hiss, 0, 1024), 0.1);
    for (int i = 0; i < 8192; ++i)
        ASSERT_EQ (hiss.getSample (0, i), hiss.getSample (1, i));

    // Blocks that follow each other do not repeat the noise.
    const auto again = run (*hissing, signals::dc (512, 2, 0.0f));
    int same = 0;
    for (int i = 0; i < 512; ++i)
        same += again.getSample (0, i) == hiss.getSample (0, i) ? 1 : 0;
    EXPECT_LT (same, 10);

    // -100 dB: no noise whatever the mode; the crushed signal alone.
    auto off = makeCrushOnly (24.0f, 1.0f);
    // makeCrushOnly has already set -100 dB. The hiss mode is chosen because it would sound even
    // without a signal.
    off->getParam (BitCrusherProcessor::noiseModeParam).setPlainValue (0.0f);
    const auto input = signals::sine (300.0, 44100.0, 4096, 2, 0.5f);
    const auto output = run (*off, input);
    // The tolerance leaves room for the 24-bit grid, whose step is about 6e-8.
    for (int i = 0; i < 4096; ++i)
        ASSERT_NEAR (output.getSample (0, i), input.getSample (0, i), 1.0e-6f);
}

TEST_F (BitCrusherTest, SpreadScalesTheSideSignal)
{
    auto input = signals::noise (2048, 2, 0.5f, 21);

    for (const auto spread : {0.0f, 100.0f, 200.0f})
    {
        auto crusher = makeCrushOnly (24.0f, 1.0f);
        crusher->getParam (BitCrusherProcessor::spreadParam).setPlainValue (spread);
        const auto output = run (*crusher, input);

        for (int i = 0; i < 2048; ++i)
        {
            const auto l = input.getSample (0, i), r = input.getSample (1, i);
            // Side is half of right minus left, so left is mid - side and right is mid + side. For
            // 0.2 and 0.4, mid is 0.3 and side 0.1: 0 % gives 0.3 on both, 100 % the input, and
            // 200 % gives 0.1 and 0.5.
            const auto mid = 0.5f * (l + r), side = spread / 100.0f * 0.5f * (r - l);
            ASSERT_NEAR (output.getSample (0, i), mid - side, 1.0e-5f) << spread;
            ASSERT_NEAR (output.getSample (1, i), mid + side, 1.0e-5f) << spread;
        }
    }
}

TEST_F (BitCrusherTest, MonoBlockCarriesNothingStaleFromTheLastStereoBlock)
{
    auto crusher = makeCrushOnly (8.0f, 1.0f); // spread stays at 150 %: the side signal would show
    crusher->getParam (BitCrusherProcessor::spreadParam).setPlainValue (150.0f);

    // Silence on the left against 0.9 on the right makes a large side signal. If the mono block
    // that follows picked up any of it, its samples would move off the expected values.
    auto stereo = signals::dc (512, 2, 0.0f);
    for (int i = 0; i < 512; ++i)
        stereo.setSample (1, i, 0.9f);
    run (*crusher, stereo);

    const auto mono = signals::sine (500.0, 44100.0, 512, 1, 0.5f);
    const auto output = run (*crusher, mono);
    // 1/256 is the step for 8 bits. The mono channel must be crushed and nothing more, in spite of
    // the 150 % spread.
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ (output.getSample (0, i), BitCrusherProcessor::quantise (mono.getSample (0, i), 1.0f / 256.0f)) << i;
}

TEST_F (BitCrusherTest, PassesUntouchedUntilTheSharedRateIsKnown)
{
    // Set before the crusher is made and prepared, so it never sees a usable rate.
    shared->setSampleRateAndBlockSize (0.0, 512);
    BitCrusherProcessor crusher;
    prepare (crusher);

    const auto input = signals::noise (1024, 2, 0.7f, 6);
    const auto output = run (crusher, input);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < 1024; ++i)
            ASSERT_EQ (output.getSample (channel, i), input.getSample (channel, i));
}

TEST_F (BitCrusherTest, LoadingReimposesTheRangesAndTellsTheEditor)
{
    BitCrusherProcessor crusher;
    // An older state's wider ranges.
    crusher.getParam (BitCrusherProcessor::bitsParam).setRange (0.0f, 100.0f);
    crusher.getParam (BitCrusherProcessor::rateReduxParam).setRange (0.0f, 1000.0f);
    // Set after the range is widened. 60 lies inside the stored range but above the 24 that
    // loading brings back.
    crusher.getParam (BitCrusherProcessor::bitsParam).setPlainValue (60.0f);

    struct Counter : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
        int count = 0;
    } counter;
    crusher.addChangeListener (&counter);

    juce::ValueTree stored ("state");
    crusher.saveExtraState (stored);
    EXPECT_TRUE (stored.getChildWithName ("filter").isValid());
    // The same crusher loads its own state, so the widened ranges are still in force when
    // loadExtraState begins.
    crusher.loadExtraState (stored);
    // Change messages are delivered later by the message loop, and several may be merged into one,
    // so the count below is checked only for at least one.
    pumpMessages (20);

    EXPECT_EQ (crusher.getParam (BitCrusherProcessor::bitsParam).getRangeStart(), 2.0f);
    EXPECT_EQ (crusher.getParam (BitCrusherProcessor::bitsParam).getRangeEnd(), 24.0f);
    EXPECT_EQ (crusher.getParam (BitCrusherProcessor::rateReduxParam).getRangeStart(), 1.0f);
    EXPECT_EQ (crusher.getParam (BitCrusherProcessor::rateReduxParam).getRangeEnd(), 200.0f);
    // The stored 60 is pulled down to the end of the restored range.
    EXPECT_EQ (crusher.getParam (BitCrusherProcessor::bitsParam).getPlainValue(), 24.0f);
    EXPECT_GE (counter.count, 1);
    // The counter is destroyed before the crusher, so it has to be taken off the listener list
    // first.
    crusher.removeChangeListener (&counter);
}

} // namespace BitCrusherTests
