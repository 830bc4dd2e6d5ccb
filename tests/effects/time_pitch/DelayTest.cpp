/*
 * Checks a delay with two taps by sending impulses, sines and noise through it and measuring when,
 * how loud and on which side the echoes return. soloTap reduces the effect to one tap at full
 * level, and deriveTimes triggers the step that turns Time and Offset into lengths in samples;
 * without that step an echo comes after 1000 samples, a number several tests build on. Tempo and
 * position come from a shared play head, set before the blocks that depend on them. The remaining
 * tests cover stored states, the emptying of the delay memory and processing without allocations.
 */
#include "effects/filter_modulation/ParamRanges.h"
#include "effects/time_pitch/DelayProcessor.h"
#include "parameters/MidiParam.h"
#include "tests/effects/time_pitch/BlockSlice.h"
#include "tests/effects/time_pitch/TimePitchTestSupport.h"
#include "tests/support/AllocationCounter.h"

#include <cmath>
#include <limits>

namespace DelayTests
{

using namespace gravik::test;

// The expected echo positions are written in samples at this rate, such as 22050 for half a
// second, so it cannot be changed on its own.
constexpr double rate = 44100.0;
constexpr int blockSize = 512;

/** The first sample from skip on whose magnitude reaches the threshold, or -1. */
int onset (const juce::AudioBuffer<float>& buffer, int channel, int skip, float threshold = 1.0e-3f)
{
    for (int i = skip; i < buffer.getNumSamples(); ++i)
        if (std::abs (buffer.getSample (channel, i)) >= threshold)
            return i;
    return -1;
}

/** Only one tap heard at full level, no dry signal, no feedback. */
void soloTap (DelayProcessor& delay, int tap)
{
    // -80 dB is the low end of the range and not a mute. It leaves a factor of 0.0001, which for a
    // full-scale impulse stays below the default threshold of onset.
    delay.getParamAt (DelayProcessor::dryParam)->setPlainValue (-80.0f);
    delay.getParamAt (DelayProcessor::wetParam)->setPlainValue (0.0f);
    for (int k = 0; k < DelayProcessor::numTaps; ++k)
    {
        delay.getTapParam (k, DelayProcessor::tapGain).setPlainValue (k == tap ? 0.0f : -80.0f);
        delay.getTapParam (k, DelayProcessor::tapFeedback).setPlainValue (0.0f);
    }
}

/** What the listener does when a Time value changes: the taps' times are derived at the next block. */
void deriveTimes (DelayProcessor& delay)
{
    // The call names the Time of tap 1, yet the echo cases for tap 2 rely on it too, so one
    // notification has to renew both taps. The 0 handed over is not the new Time; that is set on
    // the parameter beforehand.
    delay.parameterValueChanged (DelayProcessor::firstTapParam + DelayProcessor::tapTime, 0.0f);
}

void setHostPosition (CustomPlayHead& playHead, bool playing, juce::int64 sample, double bpm = 120.0, int numerator = 4)
{
    HostPosition host;
    host.info.setIsPlaying (playing);
    host.info.setBpm (bpm);
    host.info.setTimeInSamples (sample);
    // Kept in step with the sample position: 44100 samples at 120 bpm are 1 s x 2 beats = 2
    // quarter notes.
    host.info.setPpqPosition ((double) sample / rate * bpm / 60.0);
    host.info.setTimeSignature (juce::AudioPlayHead::TimeSignature{numerator, 4});
    playHead.updateFrom (&host);
}

using DelayTest = EffectTest;

TEST_F (DelayTest, ParametersKeepTheirOrderKeysRangesAndStartingValues)
{
    // Stored presets and chains rely on the keys and on what a new instance starts from.
    DelayProcessor delay;
    // Marks a column that is not checked for a row. It has to be found with isnan, because a NaN
    // is unequal even to itself.
    constexpr auto skip = std::numeric_limits<float>::quiet_NaN(); // the tap filter's own
    struct Expected
    {
        int index;
        const char* name;
        const char* key;
        const char* unit;
        // value is in plain units and defaultValue is normalised, and the two need not agree: Time
        // 1 starts at 0.5 but has 0.25 as its default.
        float start, end, value, defaultValue;
    };
    // The index is part of what is checked: three shared parameters, then nine for each tap. Time
    // 2 is therefore 3 + 9 + 2 = 14 and Freq 2 is 3 + 9 + 5 = 17.
    const Expected expected[] = {
        {0, "Enabled", "intPlugEnabled", "", 0.0f, 1.0f, 1.0f, skip},
        {1, "Wet", "Wet", "dB", -80.0f, 0.0f, 0.0f, 0.7f},
        {2, "Dry", "Dry", "dB", -80.0f, 0.0f, 0.0f, 1.0f},
        {3, "Gain 1", "Gain1", "dB", -80.0f, 0.0f, -10.0f, 0.925f},
        {4, "Feedback 1", "Feedback1", "%", 0.0f, 100.0f, 0.5f, 0.0f},
        {5, "Time 1", "Time1", "meas", 0.0f, 1.0f, 0.5f, 0.25f},
        {6, "Offset 1", "Offset1", "meas", 0.0f, 1.0f, 0.0f, 0.0f},
        {7, "Pan 1", "Pan1", "%", -100.0f, 100.0f, 0.0f, 0.5f},
        {8, "Freq 1", "Sweep1", "Hz", skip, skip, 3000.0f, skip},
        {9, "Res 1", "Res1", nullptr, skip, skip, 0.5f, skip},
        {10, "LFO F 1", "LFOF1", nullptr, 1.0f / 64.0f, 2.0f, skip, skip},
        {11, "LFO Amt 1", "LFOAmt1", nullptr, skip, skip, skip, skip},
        {12, "Gain 2", "Gain2", "dB", -80.0f, 0.0f, -10.0f, 0.925f},
        {14, "Time 2", "Time2", "meas", 0.0f, 1.0f, 0.25f, 0.25f},
        {17, "Freq 2", "Sweep2", "Hz", skip, skip, 18000.0f, skip},
        {20, "LFO Amt 2", "LFOAmt2", nullptr, skip, skip, skip, skip},
    };

    // 3 + 2 x 9. Asserted before the loop, which dereferences parameters up to index 20.
    ASSERT_EQ (delay.getNumParams(), 21);
    for (const auto& e : expected)
    {
        SCOPED_TRACE (e.name);
        auto& parameter = *delay.getParamAt (e.index);
        EXPECT_EQ (parameter.getName (100), e.name);
        EXPECT_EQ (parameter.getStateKey().toString(), juce::String (e.key));
        if (e.unit != nullptr)
            EXPECT_EQ (parameter.getLabel(), e.unit);
        if (!std::isnan (e.start))
        {
            EXPECT_FLOAT_EQ (parameter.getRangeStart(), e.start);
            EXPECT_FLOAT_EQ (parameter.getRangeEnd(), e.end);
        }
        // The tolerance grows with the value, as a normalised float resolves large ones more
        // coarsely: 18000 Hz may be off by 1.8.
        if (!std::isnan (e.value))
            EXPECT_NEAR (parameter.getPlainValue(), e.value, 1.0e-4f * juce::jmax (1.0f, std::abs (e.value)));
        if (!std::isnan (e.defaultValue))
            EXPECT_NEAR (parameter.getDefaultValue(), e.defaultValue, 1.0e-3f);
    }

    // Tap 2's resonance starts at a normalised 0.2; the re-exposed filter parameters are the filter's.
    EXPECT_NEAR (delay.getTapParam (1, DelayProcessor::tapRes).getValue(), 0.2f, 1.0e-4f);
    // Both must hand out the same value object, so that a change made through the tap is a change
    // of the filter.
    EXPECT_EQ (delay.getTapParam (1, DelayProcessor::tapFreq).getValueObject(),
               delay.getTap (1).getFilter().getParam (AutoFilterProcessor::freqParam).getValueObject());
    EXPECT_EQ (delay.getTap (0).getFilter().getFilterType(), 4);
}

TEST_F (DelayTest, WetCountsTwiceInTheEchoLevel)
{
    // Stored presets are voiced with "Wet" in the echo gain twice: -6 dB of Wet is -12 dB of echo.
    struct Case
    {
        float wetDb;
        double echoDb;
    };
    // Filled by the 0 dB case, which has to stay first; with any other order the assertion below
    // stops the test.
    double reference = 0.0;
    for (const auto& c : {Case{0.0f, 0.0}, Case{-6.0f, -12.0}, Case{-20.0f, -40.0}})
    {
        SCOPED_TRACE (c.wetDb);
        DelayProcessor delay;
        soloTap (delay, 0);
        delay.getParamAt (DelayProcessor::wetParam)->setPlainValue (c.wetDb);
        prepare (delay, rate, blockSize);

        const auto output = run (delay, signals::impulse (3000));
        // No times were derived, so the echo comes at sample 1000 and a search from 900 on leaves
        // the dry impulse out. For -20 dB of Wet the factor 0.1 counts twice, giving 0.01 of the
        // reference, or -40 dB.
        const auto echo = measure::peak (output, 0, 900);
        if (c.wetDb == 0.0f)
            reference = echo;
        ASSERT_GT (reference, 0.0);
        EXPECT_NEAR (measure::toDecibels (echo / reference), c.echoDb, 0.1);
    }
}

TEST_F (DelayTest, AnOldStateWithAMixLevelTakesItAsWet)
{
    DelayProcessor source;
    auto tree = source.createStateTree (false);
    juce::ValueTree oldMix ("Mix");
    // A percentage, expected back as a normalised Wet of 0.4.
    oldMix.setProperty ("value", 40.0, nullptr);
    tree.appendChild (oldMix, nullptr);

    DelayProcessor delay;
    delay.applyStateTree (tree, false);
    settle (delay);

    auto& wet = *delay.getParamAt (DelayProcessor::wetParam);
    EXPECT_NEAR (wet.getNormalisedValue(), 0.4f, 1.0e-4f);
    EXPECT_LT (wet.getPlainValue(), -1.0f);
    // The general mix has to stay at full, or the old level would turn the echo down a second
    // time.
    EXPECT_FLOAT_EQ (delay.getMixParam().getValue(), 1.0f);
}

TEST_F (DelayTest, EchoTimesFollowTheTapTimesOnceDerivedAndTheBlockBeforeThat)
{
    struct Case
    {
        const char* what;
        int tap;
        bool derive;
        float time, offset;
        const char* unit; // switches Time to its plain mode with this unit
        // In samples. A 4/4 bar at 120 bpm is 4 x 0.5 s = 88200, so 0.5 meas gives 44100. A 7/4
        // bar at 40 bpm is 7 x 1.5 s = 463050, and a quarter of it, 115762.5, is cut to 115762.
        int expected;
        double bpm = 120.0;
        int numerator = 4;
    };
    // The first two rows have different Times and the same 1000 samples: setting the parameter
    // does not move the echo until the times are derived.
    const Case cases[] = {
        {"before any derivation, tap 1", 0, false, 0.5f, 0.0f, nullptr, 1000},
        {"before any derivation, tap 2", 1, false, 0.25f, 0.0f, nullptr, 1000},
        {"tap 1 at 0.5 meas, 120 bpm 4/4", 0, true, 0.5f, 0.0f, nullptr, 44100},
        {"tap 2 at 0.25 meas", 1, true, 0.25f, 0.0f, nullptr, 22050},
        {"Offset 0.25 meas adds half a second", 1, true, 0.25f, 0.25f, nullptr, 44100},
        {"0.5 sec", 0, true, 0.5f, 0.0f, "sec", 22050},
        {"4 Hz", 0, true, 4.0f, 0.0f, "Hz", 11025},
        {"a Time shorter than the block lasts a block", 0, true, 0.0f, 0.0f, nullptr, blockSize},
        {"a tempo of 0 reads as 120 bpm", 0, true, 0.5f, 0.0f, nullptr, 44100, 0.0},
        {"a 7/4 bar at 40 bpm is longer than ten seconds and still fits", 0, true, 1.0f, 0.0f, nullptr, 463050, 40.0,
         7},
        {"so does an Offset of such a bar on top of the Time", 0, true, 0.25f, 1.0f, nullptr, 115762 + 463050, 40.0, 7},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        setTransport (false, c.bpm, 0.0, c.numerator);
        DelayProcessor delay;
        soloTap (delay, c.tap);
        prepare (delay, rate, blockSize);

        auto& time = delay.getTapParam (c.tap, DelayProcessor::tapTime);
        if (c.unit != nullptr)
        {
            // Mode, unit and range are changed before the value is set, because 4 Hz lies outside
            // the 0 to 1 that Time covers in bars.
            time.getValueObject()->setBeatType (0);
            time.setUnits (c.unit);
            ParamRanges::setWholeRange (time, 0.0f, 10.0f);
        }
        time.setPlainValue (c.time);
        delay.getTapParam (c.tap, DelayProcessor::tapOffset).setPlainValue (c.offset);
        if (c.derive)
            deriveTimes (delay);

        // Runs 4096 samples past the expected echo, so one that comes somewhat late is still found
        // and reported with its position.
        const auto output = run (delay, signals::impulse (juce::jmax ((int) (1.5 * rate), c.expected + 4096)));
        EXPECT_EQ (onset (output, 0, 1), c.expected);
    }
}

TEST_F (DelayTest, PanPlacesTheSummedEchoWithTheCubicLaw)
{
    struct Case
    {
        float pan;
        double leftDb, rightDb;
    };
    for (const auto& c : {Case{-100.0f, 0.0, -24.0}, Case{0.0f, -3.0, -3.0}, Case{100.0f, -24.0, 0.0}})
    {
        SCOPED_TRACE (c.pan);
        DelayProcessor delay;
        soloTap (delay, 0);
        delay.getTapParam (0, DelayProcessor::tapPan).setPlainValue (c.pan);
        prepare (delay, rate, blockSize);

        // A mono input on the left only: the echo of both channels is summed before panning.
        auto input = signals::impulse (3000);
        input.clear (1, 0, input.getNumSamples());

        const auto output = run (delay, input);
        // Measuring against the louder side takes the tap's gain and the filter's effect on the
        // level out of the comparison.
        const auto peak = juce::jmax (measure::peak (output, 0, 900), measure::peak (output, 1, 900));
        ASSERT_GT (peak, 0.0);

        // The level of each side relative to the louder side matches the law.
        const auto louder = juce::jmax (c.leftDb, c.rightDb);
        // For the centre this expects -3 - (-3) = 0 on both sides, so there the check is that they
        // are equal. At either end the far side must lie 24 dB lower.
        EXPECT_NEAR (measure::toDecibels (measure::peak (output, 0, 900) / peak), c.leftDb - louder, 0.1);
        EXPECT_NEAR (measure::toDecibels (measure::peak (output, 1, 900) / peak), c.rightDb - louder, 0.1);
    }
}

TEST_F (DelayTest, ALengthChangeCrossfadesInsteadOfJumping)
{
    DelayProcessor delay;
    soloTap (delay, 0);
    delay.getTapParam (0, DelayProcessor::tapTime).setPlainValue (0.5f);
    // Keep the filter still and wide, so the echo is the delayed sine itself.
    delay.getTapParam (0, DelayProcessor::tapLfoAmount).setPlainValue (0.0f);
    prepare (delay, rate, blockSize);
    deriveTimes (delay);

    // 44.1 Hz has a period of 1000 samples; 0.5 meas (44100) and 0.25 meas (22050) lie half a period
    // apart, so a hard switch would flip the echo's sign from one sample to the next.
    const auto input = signals::sine (441.0, rate, (int) (1.6 * rate), 2, 0.5f);
    // Rounded down to a block start, 103 x 512 = 52736, since the loop compares it with start and
    // would otherwise never meet it. It lies after 44100, so the first echo is already sounding.
    const auto changeAt = (int) (1.2 * rate) / blockSize * blockSize;

    juce::AudioBuffer<float> output (2, input.getNumSamples());
    juce::MidiBuffer midi;
    for (int start = 0; start < input.getNumSamples(); start += blockSize)
    {
        const auto n = juce::jmin (blockSize, input.getNumSamples() - start);
        if (start == changeAt)
        {
            delay.getTapParam (0, DelayProcessor::tapTime).setPlainValue (0.25f);
            deriveTimes (delay);
        }
        auto part = block (input, start, n);
        delay.processBlock (part, midi);
        for (int channel = 0; channel < 2; ++channel)
            output.copyFrom (channel, start, part, channel, 0, n);
    }

    // The largest step of the undisturbed echo, taken from the four blocks before the change. They
    // begin at 50688, when the echo has long set in.
    const auto steadyStep = largestStep (output, 0, changeAt - 4 * blockSize, changeAt);
    ASSERT_GT (steadyStep, 0.0);
    // Begins one sample early to include the step from the last old sample to the first new one. A
    // hard switch could jump by up to twice the amplitude, while the sine itself moves by about 6
    // percent of it per sample.
    EXPECT_LT (largestStep (output, 0, changeAt - 1, changeAt + 2 * blockSize), 1.5 * steadyStep);
}

TEST_F (DelayTest, PauseJudgedByTheHostPositionDropsOldEchoesButASlowRenderKeepsThem)
{
    struct Case
    {
        const char* what;
        // Decides which clock can reveal a gap. Where the host gives a sample time, a long sleep
        // alone must not count as a pause; without one it counts in real time but not offline.
        bool hostGivesSampleTime;
        juce::int64 jump; // host samples skipped after the first blocks
        int sleepMs;      // wall-clock pause between blocks
        bool offline;
        bool expectEcho;
    };
    const Case cases[] = {
        {"continuous blocks", true, 0, 0, false, true},
        {"host jumps two seconds ahead", true, (juce::int64) (2 * rate), 0, false, false},
        {"slow offline render", true, 0, 600, true, true},
        {"slow real-time host with sample time", true, 0, 600, false, true},
        {"offline without sample time", false, 0, 600, true, true},
        {"real time without sample time, paused", false, 0, 600, false, false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        DelayProcessor delay;
        soloTap (delay, 0);
        delay.setNonRealtime (c.offline);
        prepare (delay, rate, blockSize);
        deriveTimes (delay); // a 1 s echo

        juce::int64 hostSample = 0;
        juce::MidiBuffer midi;
        auto runBlock = [&] (juce::AudioBuffer<float>& part)
        {
            if (c.hostGivesSampleTime)
                setHostPosition (sharedPlayHead(), true, hostSample);
            else
                setTransport (true);
            delay.processBlock (part, midi);
            // Moves on by the block length, so successive blocks look gapless to the delay unless
            // a case adds its jump.
            hostSample += part.getNumSamples();
        };

        auto first = signals::impulse (blockSize);
        runBlock (first);
        // Impulse and silence fill 21 x 512 = 10752 samples, well short of the echo at 44100, so
        // the gap falls while the echo is still waiting in the ring.
        for (int i = 0; i < 20; ++i)
        {
            juce::AudioBuffer<float> silence (2, blockSize);
            silence.clear();
            runBlock (silence);
        }

        hostSample += c.jump;
        juce::Thread::sleep (c.sleepMs);

        double echo = 0.0;
        // These blocks carry the run to 56832 samples, past the echo at 44100, so a missing echo
        // was dropped and not just cut off by the end of the loop.
        for (int i = 0; i < 90; ++i)
        {
            juce::AudioBuffer<float> silence (2, blockSize);
            silence.clear();
            runBlock (silence);
            echo = juce::jmax (echo, measure::peak (silence, 0));
        }
        EXPECT_EQ (echo > 0.01, c.expectEcho) << echo;
    }
}

TEST_F (DelayTest, ARunawayOrNonFiniteBlockIsSilencedAndEmptiesTheDelayMemory)
{
    DelayProcessor delay;
    soloTap (delay, 0);
    delay.getTapParam (0, DelayProcessor::tapFeedback).setPlainValue (100.0f);
    delay.getTapParam (0, DelayProcessor::tapFreq).setPlainValue (3000.0f);
    delay.getTapParam (0, DelayProcessor::tapLfoAmount).setPlainValue (0.0f);
    prepare (delay, rate, blockSize);

    // 3 kHz repeats in phase every 1000 samples, so full feedback adds every echo to the last.
    juce::MidiBuffer midi;
    // 2998.8 Hz over 1000 samples is 68 whole periods, which is what lets the echoes add up. No
    // times are derived here, so the loop length stays at 1000.
    const auto tone = signals::sine (44.1 * 68, rate, 600 * blockSize, 2, 0.5f);
    bool silencedWhenRunningAway = false;
    for (int b = 0; b < 600 && !silencedWhenRunningAway; ++b)
    {
        auto part = block (tone, b * blockSize, blockSize);
        delay.processBlock (part, midi);
        ASSERT_TRUE (measure::allFinite (part));
        ASSERT_LT (measure::rms (part, 0), 60.0);
        silencedWhenRunningAway = measure::peak (part, 0) == 0.0;
    }
    EXPECT_TRUE (silencedWhenRunningAway);
    // A silent output is not enough: echoes left in the rings would come back through the
    // feedback.
    for (int k = 0; k < DelayProcessor::numTaps; ++k)
        EXPECT_EQ (delay.getTap (k).getRing().getMagnitude (0, delay.getTap (k).getRingLength()), 0.0f);

    // A NaN block: silence, empty rings, and the next clean block passes dry again.
    delay.getParamAt (DelayProcessor::dryParam)->setPlainValue (0.0f);
    auto broken = signals::sine (440.0, rate, blockSize, 2, 0.5f);
    // The NaN is in the right channel while the left is measured, so the whole block has to be
    // silenced.
    broken.setSample (1, 100, std::numeric_limits<float>::quiet_NaN());
    delay.processBlock (broken, midi);
    EXPECT_EQ (measure::peak (broken, 0), 0.0);
    EXPECT_EQ (delay.getTap (0).getRing().getMagnitude (0, delay.getTap (0).getRingLength()), 0.0f);

    // The second block, before any echo of the clean input can come back (1000 samples on).
    const auto clean = signals::sine (441.0, rate, 2 * blockSize, 2, 0.5f);
    for (int b = 0; b < 2; ++b)
    {
        auto part = block (clean, b * blockSize, blockSize);
        delay.processBlock (part, midi);
        ASSERT_TRUE (measure::allFinite (part));
        // 400 samples are four whole periods at 441 Hz, so the level is 0.5 / sqrt (2), about
        // 0.354. They are samples 512 to 911 of the clean input.
        if (b == 1)
            EXPECT_NEAR (measure::rms (part, 0, 0, 400), 0.5 / std::sqrt (2.0), 0.02);
    }
}

TEST_F (DelayTest, AnInaudibleTapIsSkippedAndFrozenWhileAQuietOneStillPlays)
{
    struct Case
    {
        // With Wet counted twice the first case comes to -60 - 120 = -180 dB and is skipped. The
        // second comes to -80 dB and has to play, although its gain is at the lowest setting.
        float gainDb, wetDb;
        bool plays;
    };
    for (const auto& c : {Case{-60.0f, -60.0f, false}, Case{-80.0f, 0.0f, true}})
    {
        SCOPED_TRACE (c.gainDb);
        DelayProcessor delay;
        soloTap (delay, 0);
        delay.getTapParam (0, DelayProcessor::tapGain).setPlainValue (c.gainDb);
        delay.getParamAt (DelayProcessor::wetParam)->setPlainValue (c.wetDb);
        prepare (delay, rate, blockSize);

        const auto output = run (delay, signals::impulse (4 * blockSize));
        // A frozen tap leaves its write position at 0, which shows whether this very tap ran,
        // whatever is heard.
        EXPECT_EQ (delay.getTap (0).getWritePosition() != 0, c.plays);
        // The threshold is -120 dB, low enough to catch an echo at -80 dB. onset gives -1 when
        // there is none.
        EXPECT_EQ (onset (output, 0, 1, 1.0e-6f) > 0, c.plays);
    }
}

TEST_F (DelayTest, TempoSweepsAndLongBarsNeverAllocateOrLeaveTheRings)
{
    DelayProcessor delay;
    delay.getParamAt (DelayProcessor::dryParam)->setPlainValue (0.0f);
    // Time and Offset both stand at a full bar, the end of their ranges, so each tap asks for two
    // bars of delay.
    for (int k = 0; k < DelayProcessor::numTaps; ++k)
    {
        delay.getTapParam (k, DelayProcessor::tapGain).setPlainValue (0.0f);
        delay.getTapParam (k, DelayProcessor::tapFeedback).setPlainValue (60.0f);
        delay.getTapParam (k, DelayProcessor::tapTime).setPlainValue (1.0f);
        delay.getTapParam (k, DelayProcessor::tapOffset).setPlainValue (1.0f);
    }
    prepare (delay, rate, blockSize);
    deriveTimes (delay);

    juce::MidiBuffer midi;
    auto input = signals::noise (blockSize, 2, 0.3f, 7);
    juce::AudioBuffer<float> part (2, blockSize);
    // These blocks run uncounted, so the allocation check covers playback that is already under
    // way.
    for (int b = 0; b < 8; ++b)
    {
        part.makeCopyOf (input, true);
        delay.processBlock (part, midi);
    }

    // 40 to 300 bpm and back, a 7/4 bar at 40 bpm (longer than ten seconds), the longest bars at
    // the slowest tempos, and tempos a host should never send; blocks of odd sizes in between.
    std::vector<std::pair<double, int>> tempos;
    // 21 tempos upwards in 4/4, then nine downwards in 7/4, the last of them 68 bpm.
    for (double bpm = 40.0; bpm <= 300.0; bpm += 13.0)
        tempos.push_back ({bpm, 4});
    for (double bpm = 300.0; bpm >= 40.0; bpm -= 29.0)
        tempos.push_back ({bpm, 7});
    // 20 beats at 30 bpm make a bar of 40 s, and 64 beats at 0.001 bpm one of 3.84 million
    // seconds, while 0 and -5 bpm give no usable length by themselves. The list ends on an
    // ordinary tempo, so the way back is covered too.
    for (const auto& odd : std::vector<std::pair<double, int>>{
             {40.0, 7}, {30.0, 20}, {0.0, 4}, {1.0e-3, 64}, {-5.0, 0}, {1.0e6, 1}, {40.0, 7}})
        tempos.push_back (odd);

    const int sizes[] = {512, 37, 512, 1, 300};
    size_t step = 0;
    for (const auto& [bpm, numerator] : tempos)
    {
        for (const auto n : sizes)
        {
            setTransport (true, bpm, 4.0 * (double) step++, numerator);
            juce::AudioBuffer<float> piece (2, n);
            for (int channel = 0; channel < 2; ++channel)
                piece.copyFrom (channel, 0, input, channel, 0, n);

            // Started after the piece is built and filled, because the buffer's own memory would
            // be counted otherwise.
            ScopedAllocationCounter counter;
            delay.processBlock (piece, midi);
            ASSERT_EQ (counter.count(), 0u) << bpm << " bpm, " << numerator << " beats";
            ASSERT_TRUE (measure::allFinite (piece));
        }
    }
}

TEST_F (DelayTest, AnOldStateWithoutPerTapFiltersGivesBothTapsTheStoredFilter)
{
    AutoFilterProcessor stored;
    // Type 2 and 700 Hz differ from the starting values checked above (type 4 for tap 1, 3000 and
    // 18000 Hz), so a match has to come from the stored state.
    stored.setFilterType (0, 2);
    stored.getParam (AutoFilterProcessor::freqParam).setPlainValue (700.0f);

    DelayProcessor source;
    auto tree = source.createStateTree (false);
    // With filter0 and filter1 removed, neither tap has a filter entry of its own. The single
    // filter is then written into the delay's tree itself.
    for (int k = 0; k < DelayProcessor::numTaps; ++k)
        tree.removeChild (tree.getChildWithName ("filter" + juce::String (k)), nullptr);
    InternalPlugin::copyStateTo (stored, tree);

    DelayProcessor delay;
    delay.applyStateTree (tree, false);
    settle (delay);
    // The tap filters are processors of their own, so each is settled as well before its values
    // are read.
    for (int k = 0; k < DelayProcessor::numTaps; ++k)
        settle (delay.getTap (k).getFilter());

    for (int k = 0; k < DelayProcessor::numTaps; ++k)
    {
        SCOPED_TRACE (k);
        EXPECT_EQ (delay.getTap (k).getFilter().getFilterType(), 2);
        EXPECT_NEAR (delay.getTapParam (k, DelayProcessor::tapFreq).getPlainValue(), 700.0f, 1.0f);
    }
}

} // namespace DelayTests
