/*
 * Checks a limiter built from three compressor stages, comp, gate and exp, which run in that order
 * and share parameter values with the limiter. Level tests set the curves first, then feed a
 * steady sine until the stages have settled and compare the output's RMS level with the curve's
 * arithmetic. The others cover construction, bypass, recovery from a non-finite sample, long
 * blocks and memory allocation during processing.
 */
#include "effects/dynamics/LimiterProcessor.h"
#include "parameters/MidiParam.h"
#include "tests/effects/dynamics/DynamicsTestSupport.h"
#include "tests/support/AllocationCounter.h"

namespace LimiterTests
{

using namespace gravik::test;
using C = CompressorProcessor;
using L = LimiterProcessor;

// At this rate a 750 Hz sine has 64 samples a period, so buffers of 512 and 24000 samples hold
// whole periods and can be repeated without a jump.
constexpr double rate = 48000.0;

class LimiterTest : public EffectTest
{
protected:
    void SetUp() override
    {
        EffectTest::SetUp();
        limiter = std::make_unique<LimiterProcessor>();
        prepare (*limiter, rate, 512);
    }

    void set (L::ParamIndex index, float plainValue) { limiter->getParam (index).setPlainValue (plainValue); }

    /** The level the limiter settles a steady sine at. */
    double settledDb (double inputDb)
    {
        // Three passes of half a second let the stages settle; the fourth is measured over its
        // last 9600 samples, which are 200 ms or 150 whole periods.
        const auto input = sineAtRmsDb (750.0, rate, 24000, inputDb);
        for (int i = 0; i < 3; ++i)
            run (*limiter, input);
        return tailRmsDb (run (*limiter, input), 0, 9600);
    }

    std::unique_ptr<LimiterProcessor> limiter;
};

TEST_F (LimiterTest, ConstructionSetsTheStagesAndSharesTheirValues)
{
    auto& comp = limiter->getCompStage();
    EXPECT_EQ (limiter->getNumParams(), (int) L::numParams);
    EXPECT_EQ (limiter->getParam (L::gateReleaseParam).getName(), "Gate Release");
    EXPECT_EQ (limiter->getParam (L::postGainParam).getName(), "Post Gain");

    EXPECT_FLOAT_EQ (comp.getParam (C::thresholdParam).getPlainValue(), -15.0f);
    EXPECT_FLOAT_EQ (comp.getParam (C::releaseParam).getPlainValue(), 70.0f);
    EXPECT_NEAR (comp.getParam (C::ratioParam).getPlainValue(), 0.6f, 1.0e-6f);
    EXPECT_NEAR (comp.getParam (C::kneeParam).getPlainValue(), 0.7f, 1.0e-6f);
    EXPECT_FLOAT_EQ (limiter->getExpStage().getParam (C::releaseParam).getPlainValue(), 10.0f);
    EXPECT_FLOAT_EQ (limiter->getGateStage().getParam (C::thresholdParam).getPlainValue(), -15.0f);
    EXPECT_EQ (comp.getCompressorMode(), GainComputer::compressDownward);
    EXPECT_EQ (limiter->getExpStage().getCompressorMode(), GainComputer::compressUpward);
    EXPECT_EQ (limiter->getGateStage().getCompressorMode(), GainComputer::expandDownward);

    // One shared value: moving the limiter's control moves the stage, whose curve must be redrawn.
    comp.updateCurve();
    // The flag must be clear at this point, so that the one seen after settling stems from the
    // threshold move.
    ASSERT_FALSE (comp.isCurveDirty());
    limiter->getParam (L::compThresholdParam).setPlainValue (-30.0f);
    EXPECT_FLOAT_EQ (comp.getParam (C::thresholdParam).getPlainValue(), -30.0f);
    settle (*limiter);
    EXPECT_TRUE (comp.isCurveDirty());

    limiter->getParam (L::gateRatioParam).setPlainValue (0.25f);
    EXPECT_FLOAT_EQ (limiter->getGateStage().getParam (C::ratioParam).getPlainValue(), 0.25f);
}

TEST_F (LimiterTest, StagesRunCompThenGateThenExp)
{
    // Gate: below -30 dB pushed down 1:1; Exp: below -35 dB lifted to -35 dB. A -40 dB tone comes
    // out at -35 dB when the gate runs first (-40 -> -50 -> -35), at -40 dB the other way round.
    for (auto* stage : {&limiter->getCompStage(), &limiter->getGateStage(), &limiter->getExpStage()})
        setPlainCurve (*stage, 0.0f, 0.0f);
    // Ratio 0 leaves a level as it is and ratio 1 moves it by its full distance from the
    // threshold. The gate takes -40, which is 10 dB under -30, to -50, and the exp stage lifts
    // that by 15 dB to -35. In the other order, -35 would be 5 dB under the gate's threshold and
    // end at -40.
    set (L::gateThresholdParam, -30.0f);
    set (L::gateRatioParam, 1.0f);
    set (L::expThresholdParam, -35.0f);
    set (L::expRatioParam, 1.0f);

    EXPECT_NEAR (settledDb (-40.0), -35.0, 0.1);
}

TEST_F (LimiterTest, SettledLevelNeverRisesAboveTheCompThreshold)
{
    set (L::compThresholdParam, -12.0f);
    set (L::compRatioParam, 1.0f);
    // The other two stages are made neutral, or they could push down or lift the quiet tone
    // measured at the end.
    set (L::gateRatioParam, 0.0f);
    set (L::expRatioParam, 0.0f);

    for (const auto inputDb : {-6.0, 0.0, 6.0, 12.0})
    {
        SCOPED_TRACE (inputDb);
        EXPECT_LE (settledDb (inputDb), -12.0 + 0.05);
    }

    // Well below the knee the level passes.
    EXPECT_NEAR (settledDb (-40.0), -40.0, 0.1);
}

TEST_F (LimiterTest, UpwardStageLiftsNearSilenceByNoMoreThanFortyDecibels)
{
    // A full lift to 0 dB would take 100 dB at this input; the cap of 40 dB leaves -100 + 40 = -60
    // dB.
    set (L::expThresholdParam, 0.0f);
    set (L::expRatioParam, 1.0f);
    set (L::gateRatioParam, 0.0f);
    limiter->getExpStage().getParam (C::kneeParam).setPlainValue (0.0f);

    EXPECT_NEAR (settledDb (-100.0), -60.0, 0.1);
}

TEST_F (LimiterTest, DisabledLimiterPassesTheBlock)
{
    limiter->getEnabledParam().setPlainValue (0.0f);
    const auto input = signals::noise (512, 2, 0.9f, 4);
    const auto output = run (*limiter, input);
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ (output.getSample (1, i), input.getSample (1, i));
}

TEST_F (LimiterTest, NonFiniteBlockIsSilencedAndTheLimiterRecovers)
{
    const auto clean = sineAtRmsDb (750.0, rate, 512, -10.0);
    for (int b = 0; b < 100; ++b)
        run (*limiter, clean);
    const auto before = measure::rms (run (*limiter, clean), 0);

    auto poisoned = clean;
    // One infinite sample in channel 1 must silence the whole block in both channels. If it stayed
    // in the limiter's running state, the later blocks could not return to within 1 % of the level
    // before.
    poisoned.setSample (1, 17, std::numeric_limits<float>::infinity());
    const auto silent = run (*limiter, poisoned);
    EXPECT_EQ (measure::peak (silent, 0), 0.0);
    EXPECT_EQ (measure::peak (silent, 1), 0.0);

    juce::AudioBuffer<float> after;
    for (int b = 0; b < 100; ++b)
        after = run (*limiter, clean);
    EXPECT_TRUE (measure::allFinite (after));
    EXPECT_NEAR (measure::rms (after, 0), before, 0.01 * before);
}

TEST_F (LimiterTest, LongBlockAndNoAllocationOnceWarm)
{
    // A single block 64 times as long as the 512 samples the limiter was prepared for.
    const auto input = signals::noise (32768, 2, 0.5f, 6);
    const auto output = run (*limiter, input, {32768});
    EXPECT_TRUE (measure::allFinite (output));
    EXPECT_GT (measure::rms (output, 0, 24576, 8192), 0.05); // past the opening makeup fade

    setTransport (true);
    const auto source = signals::noise (512, 2, 0.5f, 8);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    for (int round = 0; round < 20; ++round)
    {
        // The copy is made before the counter starts, so that it is not counted. Rounds 0 to 2 may
        // still allocate; from round 3 on nothing may.
        buffer.makeCopyOf (source, true);
        ScopedAllocationCounter counter;
        limiter->processBlock (buffer, midi);
        if (round >= 3)
        {
            ASSERT_EQ (counter.count(), 0u) << "round " << round;
        }
    }
}

} // namespace LimiterTests
