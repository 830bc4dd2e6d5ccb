/*
 * Checks the reverb processor from outside, by its parameter values, the set its engine reports
 * and the samples it puts out. A test that renders audio prepares a processor, sets parameters,
 * feeds it a synthetic signal and measures the result with the helpers for onset and decay time.
 * The processor keeps its tail between runs, so comparisons between settings build a new one per
 * render, while the freeze and non-finite tests rely on one instance carrying its tail from run to
 * run. The inner filter's LFO is stilled where renders or levels are compared closely.
 */
#include "effects/time_pitch/ReverbProcessor.h"
#include "parameters/MidiParam.h"
#include "tests/effects/time_pitch/TimePitchTestSupport.h"
#include "tests/support/AllocationCounter.h"

#include <limits>

namespace ReverbTests
{

using namespace gravik::test;

/** The first sample after skip whose magnitude reaches the threshold, or -1. */
int onset (const juce::AudioBuffer<float>& buffer, int channel, int skip, float threshold = 1.0e-6f)
{
    for (int i = skip; i < buffer.getNumSamples(); ++i)
        if (std::abs (buffer.getSample (channel, i)) >= threshold)
            return i;
    // The caller has to rule out -1 before subtracting two onsets, or a silent render would pass
    // for a position.
    return -1;
}

/** Seconds until the tail's level (50 ms RMS windows) first falls 30 dB below its loudest window. */
double decayTime (const juce::AudioBuffer<float>& buffer, double sampleRate)
{
    // 2205 samples at 44.1 kHz and 4800 at 96 kHz, so results from different rates have the same
    // 50 ms resolution. An incomplete window at the end of the buffer is not measured.
    const auto window = (int) (0.05 * sampleRate);
    double loudest = 0.0;
    int loudestAt = 0;
    for (int start = 0; start + window <= buffer.getNumSamples(); start += window)
        if (const auto level = measure::rms (buffer, 0, start, window); level > loudest)
            loudest = level, loudestAt = start;

    // The search starts at the loudest window because the quiet windows of the build-up before it
    // would otherwise count as decay. The limit of -30 dB is a factor of about 0.0316.
    for (int start = loudestAt; start + window <= buffer.getNumSamples(); start += window)
        if (measure::rms (buffer, 0, start, window) < loudest * std::pow (10.0, -30.0 / 20.0))
            return (start - loudestAt) / sampleRate;
    // A tail that never falls that far yields the whole buffer length, 4 s for a 4 s render. So
    // does a silent buffer, since no level is below zero.
    return buffer.getNumSamples() / sampleRate;
}

void holdFilterStill (ReverbProcessor& reverb)
{
    reverb.getFilter().getParam (AutoFilterProcessor::lfoAmpParam).setPlainValue (0.0f);
}

using ReverbTest = EffectTest;

TEST_F (ReverbTest, ParametersInTheirOrderWithTheirRangesAndStartingValues)
{
    ReverbProcessor reverb;
    struct Expected
    {
        const char* name;
        float start, end, value;
    };
    const Expected expected[] = {{"Mix", 0, 100, 100},    {"PreDelay", 0, 200, 0}, {"Size", 0, 100, 50},
                                 {"Damping", 0, 100, 50}, {"Width", 0, 100, 50},   {"Freeze", 0, 1, 0}};

    // An assertion rather than an expectation, because the loop below indexes six parameters and
    // must not run if there are fewer.
    ASSERT_EQ (reverb.getNumParams(), 6);
    for (int i = 0; i < 6; ++i)
    {
        auto& parameter = *reverb.getParamAt (i);
        EXPECT_EQ (parameter.getName (100), expected[i].name);
        EXPECT_FLOAT_EQ (parameter.getRangeStart(), expected[i].start) << i;
        EXPECT_FLOAT_EQ (parameter.getRangeEnd(), expected[i].end) << i;
        EXPECT_FLOAT_EQ (parameter.getPlainValue(), expected[i].value) << i;
    }

    EXPECT_EQ (reverb.getParamAt (0)->getValueObject(), reverb.getMixParam().getValueObject());
    // The range is skewed towards short delays: the middle of the control gives 15 ms, where a
    // linear range would give 100 ms.
    EXPECT_NEAR (reverb.getParam (ReverbProcessor::preDelayParam).getNormalisableRange().convertFrom0to1 (0.5f), 15.0f,
                 0.01f);

    // Without any message delivered, the engine already runs the processor's own set: wet only.
    const auto& set = reverb.getEngineParameters();
    EXPECT_FLOAT_EQ (set.wetLevel, 1.0f);
    EXPECT_FLOAT_EQ (set.dryLevel, 0.0f);
    EXPECT_FLOAT_EQ (set.roomSize, 0.5f);
    EXPECT_FLOAT_EQ (set.width, 0.5f);
    EXPECT_FLOAT_EQ (reverb.getEnabledParam().getPlainValue(), 1.0f);
}

TEST_F (ReverbTest, PreDelayShiftsTheTailByItsSampleCount)
{
    auto wetOnset = [this] (float preDelayMs, double rate)
    {
        ReverbProcessor reverb;
        prepare (reverb, rate, 512);
        holdFilterStill (reverb);
        reverb.getParam (ReverbProcessor::preDelayParam).setPlainValue (preDelayMs);
        EXPECT_EQ (reverb.getPreDelaySamples(), (int) (rate / 1000.0 * preDelayMs));

        // One second of signal leaves room for the longest pre-delay, 200 ms, and the start of the
        // tail after it.
        const auto output = run (reverb, signals::impulse ((int) rate, 0), {512});
        EXPECT_NEAR (output.getSample (0, 0), 0.66f, 1.0e-6f); // the dry impulse
        // Skipping one sample passes over the dry impulse at sample 0, which would otherwise be
        // found as the onset.
        return onset (output, 0, 1);
    };

    const auto direct = wetOnset (0.0f, 44100.0);
    ASSERT_GT (direct, 0);
    // Subtracting the onset without pre-delay cancels the time the engine itself needs before its
    // first output, leaving 44.1 samples per ms times 200 ms.
    EXPECT_EQ (wetOnset (200.0f, 44100.0) - direct, 8820);

    const auto direct48 = wetOnset (0.0f, 48000.0);
    EXPECT_EQ (wetOnset (200.0f, 48000.0) - direct48, 9600);
}

TEST_F (ReverbTest, SizeDampingWidthAndFreezeReachTheEngineMixAndPreDelayDoNot)
{
    ReverbProcessor reverb;
    prepare (reverb);
    reverb.getParam (ReverbProcessor::sizeParam).setPlainValue (100.0f);
    reverb.getParam (ReverbProcessor::dampingParam).setPlainValue (0.0f);
    reverb.getParam (ReverbProcessor::widthParam).setPlainValue (50.0f);
    reverb.getParam (ReverbProcessor::freezeParam).setPlainValue (1.0f);
    run (reverb, signals::noise (512, 2, 0.1f));

    // Taken by value, so the second run cannot alter it; a reference could end up being compared
    // with itself.
    const auto set = reverb.getEngineParameters();
    EXPECT_FLOAT_EQ (set.roomSize, 1.0f);
    EXPECT_FLOAT_EQ (set.damping, 0.0f);
    EXPECT_FLOAT_EQ (set.width, 0.5f);
    EXPECT_FLOAT_EQ (set.freezeMode, 1.0f);

    reverb.getParam (ReverbProcessor::mixParam).setPlainValue (20.0f);
    reverb.getParam (ReverbProcessor::preDelayParam).setPlainValue (120.0f);
    run (reverb, signals::noise (512, 2, 0.1f));
    const auto after = reverb.getEngineParameters();
    EXPECT_EQ (after.roomSize, set.roomSize);
    EXPECT_EQ (after.damping, set.damping);
    EXPECT_EQ (after.width, set.width);
    EXPECT_EQ (after.freezeMode, set.freezeMode);
    // The engine stays fully wet although Mix is now 20, so the blend has to happen outside it.
    EXPECT_EQ (after.wetLevel, 1.0f);
    EXPECT_EQ (after.dryLevel, 0.0f);
}

TEST_F (ReverbTest, SizeLengthensTheDecayAndFreezeHoldsTheTail)
{
    auto tail = [this] (float size, float freeze, double rate)
    {
        ReverbProcessor reverb;
        prepare (reverb, rate, 512);
        holdFilterStill (reverb);
        reverb.getParam (ReverbProcessor::sizeParam).setPlainValue (size);
        reverb.getParam (ReverbProcessor::freezeParam).setPlainValue (freeze);

        // A short burst, then silence.
        auto input = signals::noise ((int) (4 * rate), 2, 0.5f, 4);
        // Keeps the first 50 ms of noise and silences the rest of the 4 s.
        input.clear ((int) (0.05 * rate), input.getNumSamples() - (int) (0.05 * rate));
        return run (reverb, input);
    };

    const auto small = decayTime (tail (20.0f, 0.0f, 44100.0), 44100.0);
    const auto large = decayTime (tail (90.0f, 0.0f, 44100.0), 44100.0);
    EXPECT_GT (large, 2.0 * small) << small << " s against " << large << " s";

    // The engine is tuned to the prepared rate: the same room decays alike at 96 kHz.
    const auto large96 = decayTime (tail (90.0f, 0.0f, 96000.0), 96000.0);
    EXPECT_NEAR (large96, large, 0.2 * large);

    // Frozen after the burst, the tail keeps its level (a frozen engine takes no new input).
    ReverbProcessor frozen;
    prepare (frozen);
    holdFilterStill (frozen);
    frozen.getParam (ReverbProcessor::sizeParam).setPlainValue (90.0f);
    // The burst lasts 50 ms of a 300 ms buffer, so Freeze is switched on 250 ms into the decay,
    // while the room still sounds.
    auto burst = signals::noise (13230, 2, 0.5f, 4);
    burst.clear (2205, 13230 - 2205);
    run (frozen, burst);
    frozen.getParam (ReverbProcessor::freezeParam).setPlainValue (1.0f);

    const auto held = run (frozen, signals::dc (4 * 44100, 2, 0.0f));
    // Two half-second windows, starting 1 s and 3 s into the held tail, may differ by 1 dB at
    // most.
    const auto early = measure::rms (held, 0, 44100, 22050);
    const auto late = measure::rms (held, 0, 3 * 44100, 22050);
    // Without this check, a tail that had died out would leave only silence to compare.
    ASSERT_GT (early, 1.0e-3);
    EXPECT_NEAR (measure::toDecibels (late), measure::toDecibels (early), 1.0);
}

TEST_F (ReverbTest, OutputIsDryTimesPoint66PlusWetTimesPoint33)
{
    // With the tail pushed beyond the block, the first samples are the dry signal alone.
    ReverbProcessor reverb;
    prepare (reverb);
    holdFilterStill (reverb);
    // 200 ms is 8820 samples at 44.1 kHz, well past the 4096 rendered here. Mix is still at its
    // starting 100, and the dry signal is nevertheless expected at 0.66.
    reverb.getParam (ReverbProcessor::preDelayParam).setPlainValue (200.0f);
    const auto input = signals::noise (4096, 2, 0.5f, 12);
    const auto output = run (reverb, input);

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < 4096; ++i)
            ASSERT_FLOAT_EQ (output.getSample (channel, i), 0.66f * input.getSample (channel, i));
}

TEST_F (ReverbTest, AnyHostBlockSizeGivesTheSameOutput)
{
    const auto input = signals::noise (3 * 4096, 2, 0.5f, 33);
    auto render = [&] (std::vector<int> sizes)
    {
        ReverbProcessor reverb;
        prepare (reverb, 44100.0, 512);
        holdFilterStill (reverb);
        // 30 ms is 1323 samples: longer than a 512 block, so the delay spans several calls, yet
        // shorter than a 4096 block, so the tail begins within the same call.
        reverb.getParam (ReverbProcessor::preDelayParam).setPlainValue (30.0f);
        return run (reverb, input, sizes);
    };

    const auto reference = render ({512});
    // The list runs from single samples to 4096, eight times the prepared block size of 512.
    for (const auto& sizes : std::vector<std::vector<int>>{{1}, {441}, {480}, {4096}})
    {
        const auto output = render (sizes);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < input.getNumSamples(); ++i)
                ASSERT_NEAR (output.getSample (channel, i), reference.getSample (channel, i), 1.0e-5f)
                    << "blocks of " << sizes.front() << ", sample " << i;
    }
}

TEST_F (ReverbTest, NonFiniteBlockIsSilencedAndClearsTheTails)
{
    ReverbProcessor reverb;
    prepare (reverb);
    reverb.getParam (ReverbProcessor::sizeParam).setPlainValue (90.0f);
    run (reverb, signals::noise (8192, 2, 0.5f, 2));

    auto poisoned = signals::noise (512, 2, 0.5f, 3);
    // One bad sample in one channel is enough: both channels are expected to be silent.
    poisoned.setSample (1, 44, std::numeric_limits<float>::infinity());
    const auto silent = run (reverb, poisoned);
    EXPECT_EQ (measure::peak (silent, 0), 0.0);
    EXPECT_EQ (measure::peak (silent, 1), 0.0);

    // No tail of what came before survives.
    const auto quiet = run (reverb, signals::dc (8192, 2, 0.0f));
    // Exactly zero, not merely quiet: anything left in the pre-delay, the engine or the filter
    // would show up here.
    EXPECT_EQ (measure::peak (quiet, 0), 0.0);
    EXPECT_EQ (measure::peak (quiet, 1), 0.0);

    // A non-finite value left in a feedback path would keep circulating, so ordinary noise must
    // come through finite and audible again.
    const auto after = run (reverb, signals::noise (4096, 2, 0.5f, 5));
    EXPECT_TRUE (measure::allFinite (after));
    EXPECT_GT (measure::rms (after, 0), 0.1);
}

TEST_F (ReverbTest, InnerFilterTravelsWithTheState)
{
    ReverbProcessor reverb;
    reverb.getFilter().setFilterType (0, 2);
    reverb.getFilter().getParam (AutoFilterProcessor::freqParam).setPlainValue (1234.0f);
    reverb.getParam (ReverbProcessor::sizeParam).setPlainValue (77.0f);

    const auto state = reverb.createStateTree (false);

    ReverbProcessor restored;
    // Copies of a ValueTree handle share their data; createCopy gives the second processor a tree
    // of its own.
    restored.applyStateTree (state.createCopy(), false);
    settle (restored);

    EXPECT_EQ (restored.getFilter().getFilterType(), 2);
    EXPECT_NEAR (restored.getFilter().getParam (AutoFilterProcessor::freqParam).getPlainValue(), 1234.0f, 0.5f);
    EXPECT_FLOAT_EQ (restored.getParam (ReverbProcessor::sizeParam).getPlainValue(), 77.0f);
}

TEST_F (ReverbTest, ProcessingAllocatesNothingOnceWarmedUp)
{
    ReverbProcessor reverb;
    prepare (reverb);
    juce::MidiBuffer midi;
    auto warm = signals::noise (512, 2, 0.5f, 9);
    // This first block is left uncounted, so only allocations in later blocks fail the test.
    reverb.processBlock (warm, midi);

    for (const auto size : {512, 1, 441, 480})
    {
        // Size moves on every pass, from 61.2 at 512 samples to 10.1 at one sample, so the cost of
        // a parameter change is counted too.
        reverb.getParam (ReverbProcessor::sizeParam).setPlainValue (10.0f + (float) size / 10.0f);
        auto input = signals::noise (size, 2, 0.5f, 10);
        // Created after the noise buffer, whose own allocation would otherwise be counted.
        ScopedAllocationCounter counter;
        reverb.processBlock (input, midi);
        EXPECT_EQ (counter.count(), 0u) << size;
    }
}

} // namespace ReverbTests
