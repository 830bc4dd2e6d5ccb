/*
 * Holds the compressor to figures worked out by hand: first the bare gain curve, then the whole
 * processor in steady state, in motion and with broken input. The usual pattern is to set the
 * curve, run enough signal for the detector and the gain fades to come to rest, then run once more
 * and measure that output. The reported latency and the cached curve are read after pending
 * messages have run, since they follow on the message thread. Loops over cases call SetUp again,
 * which replaces the compressor, so no envelope or fade carries over from one case to the next.
 */
#include "effects/dynamics/CompressorProcessor.h"
#include "effects/dynamics/GainComputer.h"
#include "parameters/MidiParam.h"
#include "tests/effects/dynamics/DynamicsTestSupport.h"
#include "tests/support/AllocationCounter.h"

#include <cmath>
#include <limits>

namespace CompressorTests
{

using namespace gravik::test;
using C = CompressorProcessor;

// At 48 kHz a millisecond is 48 samples, which the expected delays and time constants below build
// on.
constexpr double rate = 48000.0;
constexpr int block = 512;

double gainToDb (double gain) { return 20.0 * std::log10 (gain); }

// Holds a prepared compressor. Its settle hides the one inherited from EffectTest, so tests write
// EffectTest::settle when they mean the wait for the message thread, and plain settle when they
// mean running audio.
class CompressorTest : public EffectTest
{
protected:
    void SetUp() override
    {
        EffectTest::SetUp();
        // Calling SetUp a second time within a test drops the old compressor here and starts again
        // from default settings.
        compressor = std::make_unique<CompressorProcessor>();
        prepare (*compressor, rate, block);
    }

    void set (C::ParamIndex index, float plainValue) { compressor->getParam (index).setPlainValue (plainValue); }

    /** Runs a constant input long enough for the opening fades (half a second of makeup) to pass. */
    void settle (const juce::AudioBuffer<float>& input, int rounds = 2)
    {
        // The output is thrown away; what counts is the state left in the compressor. Two rounds
        // of 24000 samples are one second, twice the length of the fade.
        for (int i = 0; i < rounds; ++i)
            run (*compressor, input);
    }

    std::unique_ptr<CompressorProcessor> compressor;
};

// Reductions are decibels taken away, so a boost is negative. The knee figures fit a quadratic
// reaching 12 dB to either side of the threshold: at x dB above it, ratio * (x + 12)^2 / 48 gives
// 0.5 * 144 / 48 = 1.5 for x = 0 and 0.5 * 566.44 / 48 = 5.9004 for x = 11.8. At 11.9 the straight
// line gives 0.5 * 11.9 = 5.95.
TEST (GainComputer, StaticCurveOfTheFourModesWithAndWithoutKnee)
{
    struct Case
    {
        int mode;
        float threshold, ratio, knee;
        float levelDb; // -inf: silence
        float reduction;
    };

    const auto silence = -std::numeric_limits<float>::infinity();
    // Silence must give finite figures. The 160 is what a floor of -200 dB yields at ratio 1: -40
    // - (-200) = 160. Compressing upward, the same floor would ask for 0.5 * 185 = 92.5 dB of
    // boost, which the 40 dB limit holds back.
    const Case cases[]{
        {0, -20.0f, 0.5f, 0.0f, -10.0f, 5.0f},    // 2:1 above the threshold
        {0, -20.0f, 0.5f, 0.0f, -30.0f, 0.0f},    // below: untouched
        {0, -20.0f, 1.0f, 0.0f, -5.0f, 15.0f},    // ratio 1 holds the output at the threshold
        {0, -20.0f, 0.5f, 0.5f, -20.0f, 1.5f},    // middle of a 12 dB knee
        {0, -20.0f, 0.5f, 0.5f, -8.2f, 5.9004f},  // still inside the knee
        {0, -20.0f, 0.5f, 0.5f, -8.1f, 5.95f},    // the hard curve from 11.9 dB on
        {1, -15.0f, 0.5f, 0.0f, -25.0f, -5.0f},   // compress upward lifts what is below
        {1, -15.0f, 0.5f, 0.0f, -5.0f, 0.0f},     //   and leaves what is above
        {1, -15.0f, 0.5f, 0.0f, silence, -40.0f}, //   never by more than 40 dB
        {2, -40.0f, 1.0f, 0.0f, silence, 160.0f}, // expand downward closes on silence
        {2, -20.0f, 0.5f, 0.0f, -30.0f, 5.0f},    //   and pushes down what is below
        {2, -20.0f, 0.5f, 0.0f, -10.0f, 0.0f},    //   not what is above
        {3, -20.0f, 0.5f, 0.0f, -10.0f, -5.0f},   // expand upward lifts what is above
        {3, -20.0f, 0.5f, 0.0f, -30.0f, 0.0f},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "mode " << c.mode << " at " << c.levelDb << " dB");
        // Settings takes threshold, ratio, knee and mode in this order, unlike Case, where the
        // mode comes first.
        const GainComputer::Settings settings{c.threshold, c.ratio, c.knee, c.mode};
        // The computer takes a linear amplitude, so silence goes in as exactly 0 and has to be
        // handled there without an infinite result.
        const auto level = std::isinf (c.levelDb) ? 0.0f : std::pow (10.0f, c.levelDb / 20.0f);
        EXPECT_NEAR (GainComputer::getGainReduction (level, settings), c.reduction, 2.0e-3f);
    }
}

TEST_F (CompressorTest, ParameterChangesReachTheCurveCacheTheCurveAndTheLatency)
{
    set (C::thresholdParam, -20.0f);
    set (C::ratioParam, 0.0f);
    set (C::kneeParam, 0.0f);
    set (C::lookaheadParam, 5.0f);
    EffectTest::settle (*compressor);

    // The level is -10 dB, 10 dB over the threshold, yet ratio 0 takes nothing off.
    EXPECT_NEAR (compressor->getGainReduction (std::pow (10.0f, -10.0f / 20.0f)), 0.0f, 1.0e-4f);
    EXPECT_EQ (compressor->getLatencySamples(), 240);

    // Ratio 0 leaves the curve on the diagonal; the walk stops where it reaches 0 dB.
    ASSERT_TRUE (compressor->isCurveDirty());
    compressor->updateCurve();
    EXPECT_FALSE (compressor->isCurveDirty());

    int lines = 0;
    juce::Point<float> last;
    for (juce::Path::Iterator it (compressor->getCurvePath()); it.next();)
        if (it.elementType == juce::Path::Iterator::lineTo)
        {
            ++lines;
            last = {it.x1, it.y1};
        }
    // Point i stands for i * 60 / 99 - 60 dB, so the last line ends at -0.606 dB and the next
    // point would be 0 dB itself. The expected y has its sign turned because y grows downward on
    // the screen.
    EXPECT_EQ (lines, 98);
    EXPECT_NEAR (last.x, 98.0f, 1.0e-4f);
    EXPECT_NEAR (last.y, -(98.0f * 0.6060606f - 60.0f), 1.0e-3f);

    set (C::ratioParam, 0.5f);
    EffectTest::settle (*compressor);
    // updateCurve cleared the mark above, so it can be set here because of the ratio change alone.
    // The new reduction is 0.5 * 10 = 5 dB.
    EXPECT_TRUE (compressor->isCurveDirty());
    EXPECT_NEAR (compressor->getGainReduction (std::pow (10.0f, -10.0f / 20.0f)), 5.0f, 1.0e-3f);
}

TEST_F (CompressorTest, SteadySineSettlesOnTheStaticCurve)
{
    // 750 Hz fills the 256-sample RMS window with whole periods at 48 kHz.
    struct Case
    {
        double inputDb;
        float knee;
        double outputDb;
    };

    // The output is the input less ratio times the excess: -10 dB is 10 over, loses 5 and leaves
    // at -15, and 0 dB loses 10. Right at the threshold the knee of 0.5 takes 1.5 dB, where the
    // hard curve takes none.
    for (const auto& c : {Case{-10.0, 0.0f, -15.0}, Case{-30.0, 0.0f, -30.0}, Case{0.0, 0.0f, -10.0},
                          Case{-20.0, 0.5f, -21.5}, Case{-20.0, 0.0f, -20.0}})
    {
        SCOPED_TRACE (testing::Message() << c.inputDb << " dB, knee " << c.knee);
        SetUp();
        setPlainCurve (*compressor, -20.0f, 0.5f, c.knee);
        EffectTest::settle (*compressor); // the curve cache follows on the message thread

        // The buffer holds 375 whole periods of 64 samples, so it can be run again and again
        // without a jump at the seam that would disturb the detector.
        const auto input = sineAtRmsDb (750.0, rate, 24000, c.inputDb);
        settle (input);
        const auto output = run (*compressor, input);

        for (int channel = 0; channel < 2; ++channel)
            EXPECT_NEAR (tailRmsDb (output, channel, 9600), c.outputDb, 0.05);
        EXPECT_NEAR (compressor->getGainReductionDb (0), c.inputDb - c.outputDb, 0.05);
    }
}

TEST_F (CompressorTest, FeedbackModeDetectsTheCompressedSignal)
{
    // The detector hears the output: a reduction r satisfies r = (level - r - threshold) x ratio
    // downward, so 10 dB over a -20 dB threshold at ratio 0.5 loses 3.33 dB (5 dB without feedback);
    // upward, 10 dB under it gains 3.33 dB, never the runaway boost of a silent detector.
    struct Case
    {
        int mode;
        double inputDb, outputDb;
    };

    // Downward, r = 0.5 * (10 - r) gives 1.5 r = 5 and r = 3.333, so -10 dB comes out at -13.333.
    // Upward, -30 dB rises by the same amount to -26.667.
    for (const auto& c : {Case{0, -10.0, -13.333}, Case{1, -30.0, -26.667}})
    {
        SCOPED_TRACE (testing::Message() << "mode " << c.mode);
        SetUp();
        setPlainCurve (*compressor, -20.0f, 0.5f);
        set (C::feedbackModeParam, 1.0f);
        compressor->setCompressorMode (c.mode);
        EffectTest::settle (*compressor);

        const auto input = sineAtRmsDb (750.0, rate, 24000, c.inputDb);
        settle (input);
        const auto output = run (*compressor, input);

        for (int channel = 0; channel < 2; ++channel)
            EXPECT_NEAR (tailRmsDb (output, channel, 9600), c.outputDb, 0.1);
    }
}

TEST_F (CompressorTest, AttackAndReleaseFollowTheirTimeConstants)
{
    // Peak detection over one sample follows a DC level exactly; with ratio 1 the output is held at
    // the threshold, so the envelope can be read off the output: E = threshold x input / output.
    setPlainCurve (*compressor, -40.0f, 1.0f);
    set (C::usePeakParam, 1.0f);
    set (C::windowParam, 1.0f);
    set (C::attackParam, 10.0f);
    set (C::releaseParam, 50.0f);

    const auto threshold = std::pow (10.0, -40.0 / 20.0);
    // Counts the samples until the envelope has gone 1 - 1/e, or 63.2 %, of the way to the new
    // level; from 0.001 to 0.5 that target is 0.316. While the envelope is under the threshold the
    // output equals the input, and the formula reads 0.01 whatever the true value, which is still
    // short of the target.
    auto samplesToCross = [&] (float from, float to)
    {
        settle (signals::dc (24000, 2, from));
        const auto output = run (*compressor, signals::dc (24000, 2, to));
        const auto target = from + (to - from) * (1.0 - std::exp (-1.0));

        for (int i = 0; i < output.getNumSamples(); ++i)
        {
            const auto envelope = threshold * to / output.getSample (0, i);
            if ((to > from && envelope >= target) || (to < from && envelope <= target))
                return i;
        }
        // A target that is not reached gives -1, far outside the tolerance of 2 samples, so the
        // test fails.
        return -1;
    };

    // 10 ms of attack are 480 samples, and the 50 ms of release below are 2400.
    EXPECT_NEAR (samplesToCross (0.001f, 0.5f), 0.010 * rate, 2.0);
    EXPECT_NEAR (samplesToCross (0.5f, 0.05f), 0.050 * rate, 2.0);
}

TEST_F (CompressorTest, LookaheadDelaysTheMainPairByTheReportedLatency)
{
    for (const auto lookaheadMs : {10.0f, 0.0f})
    {
        SCOPED_TRACE (lookaheadMs);
        SetUp();
        // A threshold of 0 dB keeps the half-scale impulse out of compression, so its height must
        // survive exactly.
        setPlainCurve (*compressor, 0.0f, 0.5f);
        set (C::lookaheadParam, lookaheadMs);
        EffectTest::settle (*compressor);
        const auto delay = (int) (lookaheadMs * 48);
        EXPECT_EQ (compressor->getLatencySamples(), delay);

        // Silence lets the opening fades pass without leaving any sound in the delay that could be
        // mistaken for the impulse.
        settle (signals::dc (24000, 2, 0.0f));
        const auto output = run (*compressor, signals::impulse (4096, 1000, 2, 0.5f));

        for (int channel = 0; channel < 2; ++channel)
        {
            EXPECT_FLOAT_EQ (output.getSample (channel, 1000 + delay), 0.5f);
            EXPECT_FLOAT_EQ ((float) measure::peak (output, channel), 0.5f);
        }
    }
}

TEST_F (CompressorTest, MidSideWithoutRoutingIsIdentityAndRoutingPicksTheDetector)
{
    compressor->setMidSideMode (true);
    compressor->setMidRouting (C::unchanged);
    compressor->setSideRouting (C::unchanged);
    // This curve would hold loud noise near -40 dB, so a detector still at work would show at
    // once. With both rows unchanged, what remains is the conversion to mid and side and back,
    // which has to cancel out.
    setPlainCurve (*compressor, -40.0f, 1.0f);

    const auto input = signals::noise (24000, 2, 0.5f, 7);
    settle (input);
    const auto output = run (*compressor, input);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_NEAR (output.getSample (channel, i), input.getSample (channel, i), 1.0e-6f) << i;

    // A pure mid signal: its own detector compresses it, the silent side detector leaves it alone.
    const auto mono = sineAtRmsDb (750.0, rate, 24000, -6.0);
    // Both channels carry the same sine, so the side signal is zero. The mid detector reads -6 dB,
    // and ratio 1 brings that down to the -40 dB threshold.
    compressor->setMidRouting (C::midDetector);
    settle (mono);
    EXPECT_NEAR (tailRmsDb (run (*compressor, mono), 0, 9600), -40.0, 0.1);

    compressor->setMidRouting (C::sideDetector);
    settle (mono);
    EXPECT_NEAR (tailRmsDb (run (*compressor, mono), 0, 9600), -6.0, 0.05);
}

TEST_F (CompressorTest, SidechainPairDrivesTheDetectorWhenSwitchedOn)
{
    setPlainCurve (*compressor, -30.0f, 1.0f);

    // Channels 0 and 1 are the main pair, 2 and 3 the sidechain. The main pair lies 10 dB under
    // the threshold, so it can be turned down just by a detector that hears the other pair.
    auto input = sineAtRmsDb (750.0, rate, 24000, -40.0, 4); // quiet main pair
    const auto loud = sineAtRmsDb (750.0, rate, 24000, -10.0, 1);
    for (auto channel : {2, 3})
        input.copyFrom (channel, 0, loud, 0, 0, loud.getNumSamples());

    settle (input);
    EXPECT_NEAR (tailRmsDb (run (*compressor, input), 0, 9600), -40.0, 0.05);

    set (C::sidechainParam, 1.0f);
    settle (input);
    const auto ducked = run (*compressor, input);
    for (int channel = 0; channel < 2; ++channel)
        EXPECT_NEAR (tailRmsDb (ducked, channel, 9600), -60.0, 0.1); // lowered by the sidechain's 20 dB

    // Without a sidechain pair in the block the main pair drives the detector.
    const auto stereo = sineAtRmsDb (750.0, rate, 24000, -10.0);
    // The sidechain switch is still on here. The main pair is 20 dB over the threshold itself and
    // comes down to -30 dB.
    settle (stereo);
    EXPECT_NEAR (tailRmsDb (run (*compressor, stereo), 1, 9600), -30.0, 0.05);
}

TEST_F (CompressorTest, PostGainRampsInEqualStepsOverHalfASecond)
{
    setPlainCurve (*compressor, 0.0f, 0.5f);
    const auto input = signals::dc (24000, 2, 0.25f);
    // The opening fade must be over before the gain moves, or two ramps would overlap. The 0 dB
    // threshold keeps the curve from adding a change of its own.
    settle (input);

    set (C::postGainParam, 6.0f);
    const auto output = run (*compressor, signals::dc (48000, 2, 0.25f));

    const auto gainAt = [&] (int channel, int i) { return output.getSample (channel, i) / 0.25f; };
    const auto target = std::pow (10.0f, 6.0f / 20.0f);
    // 6 dB is a factor of 1.995, so the gain grows by 0.995 / 24000 = 4.15e-5 per sample.
    const auto step = (target - 1.0f) / 24000.0f;

    // A straight line from 1 in equal steps per sample, the ramp taking its last block (the one that
    // holds sample 24000) whole; the gains are ramped in single precision, hence the tolerance.
    for (int channel = 0; channel < 2; ++channel)
    {
        // 46 blocks of 512 end at 23552, and the next one holds samples 23552 to 24063. The line
        // is checked up to that block and the finished gain at its last sample. A stride of 97
        // shares no factor with 512, so the probes wander through the blocks.
        for (int i = 0; i < 23552; i += 97)
            ASSERT_NEAR (gainAt (channel, i), 1.0f + step * (float) i, 5.0e-5f) << i;

        EXPECT_NEAR (gainAt (channel, 24063), target, 1.0e-4f);
        EXPECT_NEAR (gainAt (channel, 47999), target, 1.0e-5f);
    }
}

TEST_F (CompressorTest, AutoMakeupBringsTheCompressedLevelBackAndKeepsItsTargetOnSilence)
{
    setPlainCurve (*compressor, -30.0f, 0.5f);
    set (C::autoMakeupParam, 1.0f);

    const auto input = sineAtRmsDb (750.0, rate, 24000, -10.0);
    // The input is 20 dB over the threshold and loses 10 dB at ratio 0.5, which the makeup has to
    // give back. Four rounds leave it two seconds to get there.
    settle (input, 4);
    EXPECT_NEAR (tailRmsDb (run (*compressor, input), 0, 9600), -10.0, 0.1);

    // Silence gives no new target; the level comes back at once when the sound returns.
    settle (signals::dc (24000, 2, 0.0f));
    EXPECT_NEAR (tailRmsDb (run (*compressor, input), 0, 9600), -10.0, 0.3);
}

// For 0.5 the soft clip gives 1.5 * (0.5 - 0.125 / 3) = 0.6875, the saturation tanh (0.5) / tanh
// (1) = 0.6068 and the tanh saturation tanh (1) = 0.7616. A shaper's amount and its active flag
// are separate: the first measurement has the full amount but no flag.
TEST_F (CompressorTest, ShapersApplyTheirLawsOnlyWhenActive)
{
    struct Case
    {
        C::ParamIndex shaper;
        float expected; // for an input of 0.5 at 100 %
    };

    for (const auto& c : {Case{C::softClipParam, 0.6875f}, Case{C::saturationParam, 0.606776f},
                          Case{C::tanhSaturationParam, 0.761594f}})
    {
        SCOPED_TRACE (c.shaper);
        SetUp();
        setPlainCurve (*compressor, 0.0f, 0.5f);
        set (c.shaper, 100.0f);

        const auto input = signals::dc (24000, 2, 0.5f);
        settle (input);
        EXPECT_NEAR (run (*compressor, input).getSample (0, 100), 0.5f, 1.0e-5f); // inactive: no effect

        compressor->getParam (c.shaper).setFlagAsync (true);
        const auto shaped = run (*compressor, input);
        for (int channel = 0; channel < 2; ++channel)
            EXPECT_NEAR (shaped.getSample (channel, 100), c.expected, 1.0e-4f);
        // The loss is input minus output, so a shaper that raises the level gives a negative one,
        // 0.5 - 0.6875 = -0.1875 for the soft clip.
        EXPECT_NEAR (compressor->getShaperLoss(), 0.5f - c.expected, 1.0e-4f);
    }
}

TEST_F (CompressorTest, ListenPassesTheDetectorSignal)
{
    setPlainCurve (*compressor, -40.0f, 1.0f);
    set (C::stereoLinkParam, 100.0f); // both detector channels carry the mid signal
    compressor->setListen (true);

    auto input = signals::noise (4096, 2, 0.5f, 3);
    // With the second channel empty the mid signal is half of the first, hence the factor 0.5 for
    // both outputs. The curve set above would pull the noise far down, so a match also shows that
    // no reduction is applied while listening.
    input.clear (1, 0, 4096);
    const auto output = run (*compressor, input);

    for (int i = 1024; i < 4096; i += 101)
        for (int channel = 0; channel < 2; ++channel)
            ASSERT_NEAR (output.getSample (channel, i), 0.5f * input.getSample (0, i), 1.0e-6f) << i;
}

TEST_F (CompressorTest, NonFiniteSampleInEitherDetectorChannelGivesOneSilentBlockThenNormalOutput)
{
    for (const auto poisonedChannel : {0, 1, 3})
    {
        SCOPED_TRACE (poisonedChannel);
        SetUp();
        setPlainCurve (*compressor, -20.0f, 0.5f);
        set (C::lookaheadParam, 10.0f);
        // Channel 3 belongs to the sidechain, so the switch has to be on for its bad sample to
        // reach the detector.
        set (C::sidechainParam, poisonedChannel == 3 ? 1.0f : 0.0f);

        // One block is 8 whole periods of the sine, so repeating it gives a steady tone. The 60
        // blocks below last 0.64 s, longer than the half-second opening fade.
        const auto clean = sineAtRmsDb (750.0, rate, block, -10.0, 4);
        for (int b = 0; b < 60; ++b)
            run (*compressor, clean);
        const auto before = run (*compressor, clean);

        auto poisoned = clean;
        poisoned.setSample (poisonedChannel, 200, std::numeric_limits<float>::quiet_NaN());
        // The bad sample sits at 200, but the block must be silent from its start, and in the
        // channels that were not touched too.
        const auto silent = run (*compressor, poisoned);
        for (int channel = 0; channel < 4; ++channel)
            EXPECT_EQ (measure::peak (silent, channel), 0.0) << channel;

        // The lookahead ring was emptied: the next block starts with the delay's worth of silence.
        const auto next = run (*compressor, clean);
        EXPECT_TRUE (measure::allFinite (next));
        // 10 ms of lookahead are 480 samples, so sound can return in the last 32 of the block's
        // 512.
        EXPECT_EQ (measure::peak (next, 0, 0, 480), 0.0);

        juce::AudioBuffer<float> after;
        for (int b = 0; b < 60; ++b)
            after = run (*compressor, clean);
        EXPECT_TRUE (measure::allFinite (after));
        // A NaN kept in an envelope or a running sum would never decay, so a level back within 1 %
        // shows that the detector recovered as well.
        EXPECT_NEAR (measure::rms (after, 0), measure::rms (before, 0), 0.01 * measure::rms (before, 0));
    }
}

TEST_F (CompressorTest, LongBlockGivesTheSameOutputAsShortBlocks)
{
    // The lambda reads the member when it is called, so after the second SetUp it configures the
    // new compressor.
    auto configure = [this]
    {
        setPlainCurve (*compressor, -30.0f, 0.7f, 0.5f);
        set (C::lookaheadParam, 10.0f);
        set (C::releaseParam, 80.0f);
    };

    const auto input = signals::noise (3 * 32768, 2, 0.5f, 11);
    configure();
    const auto reference = run (*compressor, input, {512});

    SetUp();
    configure();
    // The compressor was prepared for 512 samples and gets 64 times as many at once; envelope and
    // lookahead have to come out as they do in short blocks.
    const auto output = run (*compressor, input, {32768});

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_NEAR (output.getSample (channel, i), reference.getSample (channel, i), 1.0e-6f) << i;
    // Two silent outputs would agree just as well, so the level is checked too.
    EXPECT_GT (measure::rms (output, 0, 32768), 0.05);
}

TEST_F (CompressorTest, HistoriesRecordOnlyWhileTheTransportPlays)
{
    auto& rings = compressor->getDetector();
    // The rings come prefilled, so the later counts are measured from this starting number and not
    // from zero.
    ASSERT_EQ (rings.getInputHistory (0).getNumReady(), CompressorDetector::initialHistoryPoints);

    const auto input = sineAtRmsDb (750.0, rate, 48000, -10.0);
    run (*compressor, input);
    EXPECT_EQ (rings.getGainHistory (1).getNumReady(), CompressorDetector::initialHistoryPoints);

    setTransport (true);
    run (*compressor, input); // one second at 200 points per second
    for (int channel = 0; channel < 2; ++channel)
        EXPECT_EQ (rings.getOutputHistory (channel).getNumReady(), CompressorDetector::initialHistoryPoints + 200);
}

TEST_F (CompressorTest, ExtraStateRoundTripsAndMissingKeysReadAsZero)
{
    compressor->setCompressorMode (GainComputer::expandDownward);
    compressor->setMidSideMode (true);
    compressor->setMidRouting (C::sideDetector);
    compressor->setSideRouting (C::midDetector);

    juce::ValueTree tree ("state");
    compressor->saveExtraState (tree);

    CompressorProcessor restored;
    restored.loadExtraState (tree);
    EXPECT_EQ (restored.getCompressorMode(), GainComputer::expandDownward);
    EXPECT_TRUE (restored.isMidSideMode());
    EXPECT_EQ (restored.getMidRouting(), C::sideDetector);
    EXPECT_EQ (restored.getSideRouting(), C::midDetector);

    // Loading a tree without the keys must not keep what the previous load set: mode, mid and side
    // switch and both routings go back to their zero values.
    restored.loadExtraState (juce::ValueTree ("state"));
    EXPECT_EQ (restored.getCompressorMode(), GainComputer::compressDownward);
    EXPECT_FALSE (restored.isMidSideMode());
    EXPECT_EQ (restored.getMidRouting(), C::midDetector);
    EXPECT_EQ (restored.getSideRouting(), C::midDetector);
}

TEST_F (CompressorTest, DisabledCompressorLeavesTheBlockAndItsLevelsAlone)
{
    compressor->getEnabledParam().setPlainValue (0.0f);
    const auto input = signals::noise (block, 2, 0.5f, 5);
    const auto output = run (*compressor, input);

    // Exact equality is asked for because a disabled compressor has no reason to round anything.
    // The output level still reads 0, as no block has been measured since SetUp.
    for (int i = 0; i < block; ++i)
        ASSERT_EQ (output.getSample (0, i), input.getSample (0, i));
    EXPECT_EQ (compressor->getOutputLevel(), 0.0f);
}

TEST_F (CompressorTest, NoAllocationOnceWarm)
{
    setPlainCurve (*compressor, -30.0f, 0.5f, 0.5f);
    set (C::lookaheadParam, 10.0f);
    set (C::autoReleaseParam, 1.0f);
    set (C::autoMakeupParam, 1.0f);
    set (C::sidechainParam, 1.0f);
    set (C::softClipParam, 50.0f);
    compressor->getParam (C::softClipParam).setFlagAsync (true);
    compressor->getParam (C::filterEnabledParam).setPlainValue (1.0f);
    setTransport (true);

    const auto source = signals::noise (block, 4, 0.5f, 9);
    juce::AudioBuffer<float> buffer (4, block);
    juce::MidiBuffer midi;

    for (int round = 0; round < 40; ++round)
    {
        // The change comes after the warm-up rounds, so the switch to mid and side and the new
        // window both fall under the allocation check.
        if (round == 20)
        {
            compressor->setMidSideMode (true);
            set (C::windowParam, 700.0f); // the RMS windows are rebuilt without allocating
            set (C::usePeakParam, 1.0f);
        }

        // processBlock works in place, so the buffer is refilled each round; true asks to keep its
        // storage. This happens before the counter exists, which leaves processBlock as the one
        // thing counted.
        buffer.makeCopyOf (source, true);
        midi.clear();
        ScopedAllocationCounter counter;
        compressor->processBlock (buffer, midi);
        // Rounds 0 to 4 may still allocate; from round 5 on the count must be zero.
        if (round >= 5)
        {
            ASSERT_EQ (counter.count(), 0u) << "round " << round;
        }
    }
}

} // namespace CompressorTests
