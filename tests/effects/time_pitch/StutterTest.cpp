#include "effects/time_pitch/StutterProcessor.h"
#include "parameters/MidiParam.h"
#include "parameters/ParameterAutomator.h"
#include "tests/effects/time_pitch/BlockSlice.h"
#include "tests/effects/time_pitch/TimePitchTestSupport.h"
#include "tests/support/AllocationCounter.h"

#include <atomic>
#include <cmath>
#include <thread>

namespace StutterTests
{

using namespace gravik::test;

constexpr double rate = 44100.0;
constexpr int blockSize = 512;
constexpr int bar = 88200;      // 120 bpm, 4/4
constexpr int eighth = bar / 8; // the initial Grain Length and Grain Window

using Param = StutterProcessor::ParamIndex;

/** What the listener does when "Grain Position" moves: the next block starts a grain there. */
void requestPosition (StutterProcessor& stutter, float percent)
{
    stutter.getParam (Param::positionParam).setPlainValue (percent);
    stutter.parameterValueChanged (Param::positionParam, percent / 100.0f);
}

class StutterTest : public EffectTest
{
protected:
    void SetUp() override
    {
        EffectTest::SetUp();
        setTransport (true, 120.0, 0.0, 4);
    }

    /** Runs the input through the stutter in blocks, the shared transport moving on by each block as
        the top-level processor moves it. */
    juce::AudioBuffer<float> play (StutterProcessor& stutter, const juce::AudioBuffer<float>& input,
                                   int size = blockSize)
    {
        juce::AudioBuffer<float> output (2, input.getNumSamples());
        juce::MidiBuffer midi;
        for (int start = 0; start < input.getNumSamples(); start += size)
        {
            const auto n = juce::jmin (size, input.getNumSamples() - start);
            juce::AudioBuffer<float> part (2, n);
            for (int channel = 0; channel < 2; ++channel)
                part.copyFrom (channel, 0, input, channel, start, n);
            sharedPlayHead().advance (n, (float) rate);
            stutter.processBlock (part, midi);
            for (int channel = 0; channel < 2; ++channel)
                output.copyFrom (channel, start, part, channel, 0, n);
        }
        return output;
    }

    /** A stutter at normal pitch (so a grain spans its own length), prepared, with one bar recorded. */
    void prepareAtNormalPitch (StutterProcessor& stutter, const juce::AudioBuffer<float>& barOfInput)
    {
        stutter.getParam (Param::freqParam).setPlainValue (0.0f);
        prepare (stutter, rate, blockSize);
        play (stutter, barOfInput);
    }
};

TEST_F (StutterTest, ANewInstanceStartsWithTheStoredPresetsSettings)
{
    // Stored presets rely on the keys and on what a new instance starts from, two octaves up included.
    StutterProcessor stutter;
    struct Expected
    {
        const char* name;
        const char* key;
        const char* unit;
        float start, end, value;
    };
    const Expected expected[] = {
        {"Enabled", "intPlugEnabled", "", 0.0f, 1.0f, 1.0f},
        {"Mix", "Mix", nullptr, 0.0f, 0.0f, 0.0f},
        {"Size", "GrainLength", "meas", 1.0f / 256.0f, 0.5f, 0.125f},
        {"Window", "GrainWindow", "meas", 1.0f / 256.0f, 0.5f, 0.125f},
        {"Freq", "GrainFreq", "semis", -24.0f, 24.0f, 24.0f},
        {"Move", "GrainMove", "meas", -4.0f, 4.0f, 0.0f},
        {"Position", "GrainPosition", "%", 0.0f, 100.0f, 0.0f},
        {"Fade", "FadeLength", "%", 0.0f, 100.0f, 0.0f},
    };

    ASSERT_EQ (stutter.getNumParams(), (int) Param::numParams);
    for (int i = 0; i < (int) std::size (expected); ++i)
    {
        const auto& e = expected[i];
        SCOPED_TRACE (e.name);
        auto& parameter = *stutter.getParamAt (i);
        EXPECT_EQ (parameter.getName (100), e.name);
        EXPECT_EQ (parameter.getStateKey().toString(), juce::String (e.key));
        if (e.unit == nullptr)
            continue; // the base's "Mix", shared below
        EXPECT_EQ (parameter.getLabel(), e.unit);
        EXPECT_FLOAT_EQ (parameter.getRangeStart(), e.start);
        EXPECT_FLOAT_EQ (parameter.getRangeEnd(), e.end);
        EXPECT_FLOAT_EQ (parameter.getPlainValue(), e.value);
    }
    EXPECT_EQ (stutter.getParam (Param::mixParam).getValueObject(), stutter.getMixParam().getValueObject());

    // 1/16 bar sits at the middle of the grain length's travel.
    EXPECT_NEAR (stutter.getParam (Param::lengthParam).getNormalisableRange().convertFrom0to1 (0.5f), 1.0f / 16.0f,
                 1.0e-4f);

    // The switches start off, and a state brings neither back.
    stutter.setGate (true);
    stutter.setDynamics (true);
    StutterProcessor restored;
    restored.applyStateTree (stutter.createStateTree (false), false);
    settle (restored);
    EXPECT_FALSE (restored.getGate());
    EXPECT_FALSE (restored.getDynamics());
}

TEST_F (StutterTest, WithLiveOnEngagingTakesAGrainWhereTheCaptureIsAndReleasingBringsTheInputBack)
{
    StutterProcessor stutter;
    stutter.getLiveParam().setPlainValue (1.0f);
    auto& engage = stutter.getParam (Param::engageParam);
    engage.setPlainValue (0.0f);
    stutter.setGate (true);
    settle (stutter);

    // One bar recorded, then three eighths and a little more: the capture stands just past 3/8 bar.
    prepareAtNormalPitch (stutter, signals::noise (bar, 2, 0.3f, 1));
    play (stutter, signals::noise (3 * eighth + 1000, 2, 0.3f, 2));
    const auto capture = stutter.getCaptureWritePosition();
    ASSERT_GE (capture, 3 * eighth);
    ASSERT_LT (capture, 3 * eighth + eighth * 7 / 10);

    // Engaged through the parameter's own notification: the grain starts at the grid step at or before
    // the capture position, "Grain Position" shows it, and the gate fades the input out.
    engage.setPlainValue (1.0f);
    settle (stutter);
    const auto tone = signals::sine (3000.0, rate, bar / 4, 2, 0.5f);
    auto engaged = play (stutter, tone);
    settle (stutter);
    EXPECT_EQ (stutter.getGrainStart(), 3 * eighth);
    EXPECT_NEAR (stutter.getParam (Param::positionParam).getPlainValue(), 37.5f, 1.0e-3f);

    // Past the input's fade only the grains are heard (noise of RMS 0.17), not the louder tone (0.35).
    const auto grainsOnly = measure::rms (engaged, 0, bar / 16);
    EXPECT_GT (grainsOnly, 0.1);
    EXPECT_LT (grainsOnly, 0.25);

    // Released: no grains, and the input comes back at full level once the grain's tail has gone.
    engage.setPlainValue (0.0f);
    settle (stutter);
    const auto released = play (stutter, tone);
    const auto settled = (int) (0.06 * rate) + blockSize;
    for (int i = settled; i < tone.getNumSamples(); ++i)
        ASSERT_NEAR (released.getSample (0, i), tone.getSample (0, i), 1.0e-6f) << i;
}

TEST_F (StutterTest, AnAutomatedPositionKeepsTheCentreItsAutomationSwingsAround)
{
    StutterProcessor stutter;
    auto& automator = stutter.getParam (Param::positionParam).getAutomator();
    automator.setBaseValue (0.3f);
    automator.setEnabled (true);
    prepareAtNormalPitch (stutter, signals::noise (bar, 2, 0.3f));

    // A grain taken elsewhere (a click in the editor) does not become the automation's centre.
    stutter.requestGrainStart (5 * eighth);
    play (stutter, signals::noise (blockSize, 2, 0.3f));
    EXPECT_EQ (stutter.getGrainStart(), 5 * eighth);
    EXPECT_FLOAT_EQ (automator.getBaseValue(), 0.3f);
}

TEST_F (StutterTest, GrainStartsSnapToTheWindowGridAndAStartInsideTheGrainIsKept)
{
    StutterProcessor stutter;
    prepareAtNormalPitch (stutter, signals::noise (bar, 2, 0.3f));

    struct Step
    {
        float percent;
        int expectedStart;
    };
    // 61 % lies 0.88 of a step past 1/2 bar: the next step. 60 % lies exactly 0.8 past it: that step.
    // 55 % lies inside the grain that starts at 1/2 bar and lasts 1/8: the grain stays.
    for (const auto& step : {Step{61.0f, 5 * eighth}, Step{60.0f, 4 * eighth}, Step{55.0f, 4 * eighth}})
    {
        SCOPED_TRACE (step.percent);
        requestPosition (stutter, step.percent);
        play (stutter, signals::noise (blockSize, 2, 0.3f));
        EXPECT_EQ (stutter.getGrainStart(), step.expectedStart);
    }
}

TEST_F (StutterTest, GrainsPlayAtTheirPitchInSemitonesOrPercent)
{
    struct Case
    {
        const char* what;
        bool percentMode;
        float value;
        double ratio;
    };
    const Case cases[] = {
        {"a new instance: two octaves up", false, 24.0f, 4.0},
        {"+12 semitones", false, 12.0f, 2.0},
        {"100 %", true, 100.0f, 1.0},
        {"200 %", true, 200.0f, 2.0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        StutterProcessor stutter;
        auto& freq = stutter.getParam (Param::freqParam);
        if (c.percentMode)
            freq.setPitchMode (1);
        freq.setPlainValue (c.value);
        EXPECT_NEAR (stutter.speedForFreq(), c.ratio, 1.0e-4);

        prepare (stutter, rate, blockSize);
        stutter.setGate (true);
        const auto tone = signals::sine (441.0, rate, 3 * bar, 2, 0.5f);
        play (stutter, block (tone, 0, bar));

        // A grain from three quarters into the recorded bar (beyond the first grain even at four times
        // the speed) replaces the input (the gate).
        requestPosition (stutter, 75.0f);
        const auto output = play (stutter, block (tone, bar, bar));
        EXPECT_TRUE (measure::allFinite (output));
        EXPECT_NEAR (peakFrequency (output, 0, 4096, 8192, rate), 441.0 * c.ratio, 441.0 * c.ratio * 0.02);
    }
}

TEST_F (StutterTest, FadesLastAtLeastOneMillisecondAndAtMostHalfTheGrain)
{
    struct Case
    {
        const char* what;
        float fadePercent;
        float lengthMs; // < 0: the initial 1/8 bar
        int expectedLength, expectedFade;
    };
    const auto oneMs = (int) (rate / 1000.0);
    const Case cases[] = {
        {"Fade 0 still fades over 1 ms", 0.0f, -1.0f, eighth + 1, oneMs},
        {"Fade 100 makes a triangle", 100.0f, -1.0f, eighth + 1, (eighth + 1) / 2},
        {"a grain shorter than two fades is lengthened to them", 100.0f, 0.01f, 2 * oneMs + 1, oneMs},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        StutterProcessor stutter;
        if (c.lengthMs > 0.0f)
        {
            auto& length = stutter.getParam (Param::lengthParam);
            length.getValueObject()->setBeatType (0);
            length.setPlainValue (c.lengthMs);
        }
        stutter.getParam (Param::fadeParam).setPlainValue (c.fadePercent);
        prepareAtNormalPitch (stutter, signals::dc (bar, 2, 0.5f));
        requestPosition (stutter, 50.0f);
        stutter.parameterValueChanged (Param::fadeParam, c.fadePercent / 100.0f);
        play (stutter, signals::dc (blockSize, 2, 0.5f));

        // A steady input shows the grain's envelope.
        ASSERT_EQ (stutter.getGrainLength(), c.expectedLength);
        const auto& grain = stutter.getGrain();
        const auto last = c.expectedLength - 1;
        EXPECT_NEAR (grain.getSample (0, 0), 0.0f, 1.0e-6f);
        EXPECT_NEAR (grain.getSample (0, c.expectedFade / 2), 0.25f, 0.02f);
        EXPECT_NEAR (grain.getSample (1, last - c.expectedFade / 2), 0.25f, 0.02f);
        if (c.expectedFade < c.expectedLength / 2)
            EXPECT_NEAR (grain.getSample (0, c.expectedLength / 2), 0.5f, 1.0e-6f);
    }
}

TEST_F (StutterTest, MoveStepsTheStartByOneGrainEachTimeAGrainHasPlayedThrough)
{
    for (const auto move : {1.0f, -1.0f})
    {
        SCOPED_TRACE (move);
        StutterProcessor stutter;
        stutter.getParam (Param::moveParam).setPlainValue (move);
        prepareAtNormalPitch (stutter, signals::noise (bar, 2, 0.3f));
        requestPosition (stutter, 50.0f);
        play (stutter, signals::noise (blockSize, 2, 0.3f));
        ASSERT_EQ (stutter.getGrainStart(), bar / 2);

        // One grain (1/8 bar + 1 sample) plays through, not two.
        play (stutter, signals::noise (eighth + 2 * blockSize, 2, 0.3f));
        EXPECT_EQ (stutter.getGrainStart(), bar / 2 + (int) move * eighth);
    }
}

TEST_F (StutterTest, ChangingTheGrainPitchGlidesOverTenMilliseconds)
{
    StutterProcessor stutter;
    prepareAtNormalPitch (stutter, signals::noise (bar, 2, 0.3f));
    ASSERT_FLOAT_EQ (stutter.getCurrentSpeed(), 1.0f);

    stutter.getParam (Param::freqParam).setPlainValue (12.0f);
    play (stutter, signals::noise (220, 2, 0.3f), 220);
    EXPECT_NEAR (stutter.getCurrentSpeed(), 1.5f, 0.01f);
    play (stutter, signals::noise (221, 2, 0.3f), 221);
    EXPECT_FLOAT_EQ (stutter.getCurrentSpeed(), 2.0f);
}

TEST_F (StutterTest, DynamicsBringsTheOutputToTheInputLevel)
{
    for (const auto dynamics : {false, true})
    {
        SCOPED_TRACE (dynamics);
        StutterProcessor stutter;
        prepareAtNormalPitch (stutter, signals::noise (bar, 2, 0.3f, 3));
        stutter.setDynamics (dynamics);
        requestPosition (stutter, 50.0f);

        const auto input = signals::noise (bar / 2, 2, 0.3f, 4);
        const auto output = play (stutter, input);
        const auto ratio = measure::rms (output, 0, bar / 4) / measure::rms (input, 0, bar / 4);
        if (dynamics)
            EXPECT_NEAR (ratio, 1.0, 0.1);
        else
            EXPECT_GT (ratio, 1.2); // input and grains added
    }
}

TEST_F (StutterTest, TempoSweepsTinyGrainsAndHighSpeedsNeverAllocateOrLeaveTheBuffers)
{
    StutterProcessor stutter;
    stutter.getParam (Param::lengthParam).setPlainValue (1.0f / 256.0f);
    stutter.getParam (Param::windowParam).setPlainValue (1.0f / 256.0f);
    stutter.getParam (Param::moveParam).setPlainValue (1.0f);
    stutter.getParam (Param::fadeParam).setPlainValue (100.0f);
    prepare (stutter, rate, blockSize);
    stutter.setGate (true);
    stutter.setDynamics (true);

    // Another thread keeps moving the grain and its fades while the blocks run.
    std::atomic<bool> stop{false};
    std::thread mover (
        [&]
        {
            for (int i = 0; !stop.load(); ++i)
            {
                stutter.parameterValueChanged (Param::positionParam, (float) (i % 100) / 100.0f);
                stutter.parameterValueChanged (Param::fadeParam, 0.5f);
                stutter.requestGrainStart (-1);
                std::this_thread::yield();
            }
        });

    std::vector<std::pair<double, int>> tempos;
    for (double bpm = 40.0; bpm <= 300.0; bpm += 13.0)
        tempos.push_back ({bpm, 4});
    for (double bpm = 300.0; bpm >= 40.0; bpm -= 29.0)
        tempos.push_back ({bpm, 7});
    for (const auto& odd : std::vector<std::pair<double, int>>{{30.0, 20}, {0.0, 4}, {1.0e-3, 64}, {1.0e6, 1}})
        tempos.push_back (odd);

    const auto input = signals::noise (2048, 2, 0.3f, 9);
    juce::MidiBuffer midi;

    // Blocks longer than the prepared size run in pieces; the frame around the effect grows its own
    // buffers once for them.
    auto longBlock = block (input, 0, 2048);
    stutter.processBlock (longBlock, midi);

    // The blocks run on a thread of their own, as a host's audio thread: writes the effect makes to
    // its parameters are handed to the message thread from there.
    std::thread audio (
        [&]
        {
            const int sizes[] = {512, 1, 37, 2048, 300};
            double ppq = 0.0;
            for (const auto percentMode : {false, true})
            {
                auto& freq = stutter.getParam (Param::freqParam);
                if (percentMode)
                {
                    freq.setPitchMode (1);
                    freq.setPlainValue (200.0f);
                }

                for (const auto& [bpm, numerator] : tempos)
                    for (const auto n : sizes)
                    {
                        setTransport (true, bpm, ppq += 0.37, numerator);
                        juce::AudioBuffer<float> part (2, n);
                        for (int channel = 0; channel < 2; ++channel)
                            part.copyFrom (channel, 0, input, channel, 0, n);

                        ScopedAllocationCounter counter;
                        stutter.processBlock (part, midi);
                        ASSERT_EQ (counter.count(), 0u) << bpm << " bpm, " << numerator << " beats, " << n;
                        ASSERT_TRUE (measure::allFinite (part));
                    }
            }
        });
    audio.join();

    stop = true;
    mover.join();

    // A non-finite block comes out silent, and the blocks after it are clean again.
    juce::AudioBuffer<float> broken (2, blockSize);
    broken.makeCopyOf (block (input, 0, blockSize));
    broken.setSample (0, 10, std::numeric_limits<float>::infinity());
    stutter.processBlock (broken, midi);
    EXPECT_EQ (measure::peak (broken, 0), 0.0);
    EXPECT_EQ (measure::peak (broken, 1), 0.0);
    for (int b = 0; b < 20; ++b)
    {
        auto part = block (input, 0, blockSize);
        stutter.processBlock (part, midi);
        ASSERT_TRUE (measure::allFinite (part));
    }
}

TEST_F (StutterTest, WithGateTheGrainsReplaceTheInputOnceItHasFadedOut)
{
    const auto recorded = signals::noise (bar, 2, 0.3f, 5);
    const auto afterwards = signals::noise (bar / 4, 2, 0.5f, 6);
    juce::AudioBuffer<float> silence (2, bar / 4);
    silence.clear();

    std::vector<juce::AudioBuffer<float>> outputs;
    for (const juce::AudioBuffer<float>* input : {&afterwards, static_cast<const juce::AudioBuffer<float>*> (&silence)})
    {
        setTransport (true, 120.0, 0.0, 4);
        StutterProcessor stutter;
        prepareAtNormalPitch (stutter, recorded);
        stutter.setGate (true);
        requestPosition (stutter, 50.0f);
        outputs.push_back (play (stutter, *input));
    }

    // Past the 10 ms input fade the two outputs are the same grains, whatever came in.
    const auto fadeEnd = (int) (0.01 * rate) + blockSize;
    ASSERT_GT (measure::rms (outputs[1], 0, fadeEnd), 0.05);
    for (int i = fadeEnd; i < outputs[0].getNumSamples(); ++i)
        ASSERT_NEAR (outputs[0].getSample (0, i), outputs[1].getSample (0, i), 1.0e-6f) << i;
}

} // namespace StutterTests
