#include "effects/filter_modulation/ChorusProcessor.h"
#include "effects/filter_modulation/FlangerProcessor.h"
#include "effects/filter_modulation/RingModProcessor.h"
#include "effects/filter_modulation/VibratoProcessor.h"
#include "parameters/MidiParam.h"
#include "tests/effects/filter_modulation/EffectTestSupport.h"
#include "tests/support/AllocationCounter.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <iostream>

namespace ModulatedDelayEffectsTests
{

using namespace gravik::test;

constexpr int rampPeriod = 16384;

/** A rising ramp 0..1 that restarts every rampPeriod samples: linear interpolation reads it exactly,
    so the value read back tells the delay it was read at. */
juce::AudioBuffer<float> ramp (int numSamples)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (channel, i, (float) (i % rampPeriod) / (float) rampPeriod);
    return buffer;
}

struct DelayRange
{
    double lowest = 1.0e9, highest = -1.0e9;
    std::vector<double> perSample;
};

/** The delay of every sample from `from` on, given the wet signal the ramp came back as. Samples
    whose delayed read lies before the ramp's restart are skipped. */
DelayRange delaysOf (const juce::AudioBuffer<float>& wet, int channel, int from, int longestDelay)
{
    DelayRange range;
    for (int i = from; i < wet.getNumSamples(); ++i)
    {
        if (i % rampPeriod < longestDelay + 2)
            continue;
        const auto delay = ((double) (i % rampPeriod) / rampPeriod - (double) wet.getSample (channel, i)) * rampPeriod;
        range.lowest = std::min (range.lowest, delay);
        range.highest = std::max (range.highest, delay);
        range.perSample.push_back (delay);
    }
    return range;
}

/** The wet part of an output that sums dry and wet at 0.7 each. */
juce::AudioBuffer<float> wetOf (const juce::AudioBuffer<float>& output, const juce::AudioBuffer<float>& input)
{
    juce::AudioBuffer<float> wet (output.getNumChannels(), output.getNumSamples());
    for (int channel = 0; channel < output.getNumChannels(); ++channel)
        for (int i = 0; i < output.getNumSamples(); ++i)
            wet.setSample (channel, i, (output.getSample (channel, i) - 0.7f * input.getSample (channel, i)) / 0.7f);
    return wet;
}

void setHertz (MidiParam& freq, float hertz)
{
    freq.getValueObject()->setBeatType (0);
    freq.setPlainValue (hertz);
}

/** Centre of mass and sum of the samples in [from, to). */
std::pair<double, double> pulse (const juce::AudioBuffer<float>& buffer, int channel, int from, int to)
{
    double sum = 0.0, weighted = 0.0;
    for (int i = from; i < to; ++i)
    {
        sum += buffer.getSample (channel, i);
        weighted += (double) i * buffer.getSample (channel, i);
    }
    return {sum != 0.0 ? weighted / sum : 0.0, sum};
}

using ModulatedDelayTest = EffectTest;

//==============================================================================
TEST_F (ModulatedDelayTest, ParametersAreInTheirOrderWithTheirUnitsAndShareTheLfo)
{
    FlangerProcessor flanger;
    ChorusProcessor chorus;
    VibratoProcessor vibrato;

    struct Expected
    {
        InternalPlugin* effect;
        std::vector<std::pair<const char*, const char*>> nameAndUnit;
    };

    const Expected table[] = {
        {&flanger,
         {{"Mix", "%"}, {"Depth", "ms"}, {"Feedback", "%"}, {"Freq", "meas"}, {"Warp", "%"}, {"Spread", "%"}}},
        {&chorus, {{"Mix", "%"}, {"Freq", "meas"}, {"Delay", "ms"}, {"Depth", "%"}, {"Stereo", ""}}},
        {&vibrato,
         {{"Mix", "%"}, {"Depth", "meas"}, {"Feedback", "%"}, {"Freq", "meas"}, {"Skew", "%"}, {"Spread", "%"}}},
    };

    for (const auto& row : table)
    {
        SCOPED_TRACE (row.effect->getName());
        ASSERT_EQ (row.effect->getNumParams(), (int) row.nameAndUnit.size());
        for (int i = 0; i < row.effect->getNumParams(); ++i)
        {
            EXPECT_EQ (row.effect->getParamAt (i)->getName (100), row.nameAndUnit[(size_t) i].first);
            EXPECT_EQ (row.effect->getParamAt (i)->getLabel(), row.nameAndUnit[(size_t) i].second);
        }
        EXPECT_EQ (row.effect->getEnabledParam().getPlainValue(), 1.0f);
    }

    // Re-exposed parameters share the LFO's values: the depth is the LFO's amplitude.
    EXPECT_EQ (flanger.getParam (FlangerProcessor::depthParam).getValueObject(),
               flanger.getLfo().getParam (WaveGenProcessor::ampParam).getValueObject());
    EXPECT_NEAR (flanger.getLfo().getParam (WaveGenProcessor::ampParam).getNormalisedValue(), 0.7995f, 1.0e-4f);
    EXPECT_FLOAT_EQ (flanger.getParam (FlangerProcessor::freqParam).getPlainValue(), 1.0f);
    EXPECT_EQ (chorus.getParam (ChorusProcessor::freqParam).getValueObject(),
               chorus.getLfo().getParam (WaveGenProcessor::freqParam).getValueObject());
    EXPECT_FLOAT_EQ (chorus.getParam (ChorusProcessor::delayParam).getPlainValue(), 25.0f);
    EXPECT_FLOAT_EQ (vibrato.getParam (VibratoProcessor::depthParam).getPlainValue(), 0.25f);
}

TEST_F (ModulatedDelayTest, FlangerSweepsNormalisedDepthTimesDepthEitherSideOfTheDepth)
{
    FlangerProcessor flanger;
    prepare (flanger);
    flanger.getParam (FlangerProcessor::feedbackParam).setPlainValue (0.0f);
    flanger.getParam (FlangerProcessor::spreadParam).setPlainValue (100.0f);
    setHertz (flanger.getParam (FlangerProcessor::freqParam), 2.0f);

    const auto input = ramp (44100);
    const auto wet = wetOf (run (flanger, input), input);

    // Depth 8 ms at 44100 Hz: a centre 352.8 samples behind, a swing of 352.8 x 0.7995.
    const auto swing = 352.8 * (8.0 - 0.025) / (10.0 - 0.025);
    const auto left = delaysOf (wet, 0, 4096, 700);
    const auto right = delaysOf (wet, 1, 4096, 700);
    EXPECT_NEAR (left.highest, 352.8 + swing, 0.5);
    EXPECT_NEAR (left.lowest, 352.8 - swing, 0.5);

    // The right channel sweeps in opposite phase around the same centre.
    ASSERT_EQ (left.perSample.size(), right.perSample.size());
    for (size_t i = 0; i < left.perSample.size(); ++i)
        ASSERT_NEAR (left.perSample[i] + right.perSample[i], 2.0 * 352.8, 0.5) << i;

    // At the least depth the LFO's gain is 0: a constant delay of about one sample.
    flanger.getParam (FlangerProcessor::depthParam).setPlainValue (0.025f);
    const auto shallow = delaysOf (wetOf (run (flanger, input), input), 0, 4096, 700);
    EXPECT_NEAR (shallow.lowest, 1.1025, 0.01);
    EXPECT_NEAR (shallow.highest, 1.1025, 0.01);
}

TEST_F (ModulatedDelayTest, FlangerSpreadNarrowsOrKeepsTheWetPair)
{
    const auto input = signals::noise (8192, 1, 0.5f, 7);
    juce::AudioBuffer<float> stereoInput (2, 8192);
    stereoInput.copyFrom (0, 0, input, 0, 0, 8192);
    stereoInput.copyFrom (1, 0, input, 0, 0, 8192);

    for (const auto spread : {0.0f, 100.0f})
    {
        FlangerProcessor flanger;
        prepare (flanger);
        // The feedback is taken before the width stage, so it would carry the two sweeps on.
        flanger.getParam (FlangerProcessor::feedbackParam).setPlainValue (0.0f);
        flanger.getParam (FlangerProcessor::spreadParam).setPlainValue (spread);
        const auto output = run (flanger, stereoInput);

        double difference = 0.0;
        for (int i = 1024; i < 8192; ++i)
            difference = std::max (difference, (double) std::abs (output.getSample (0, i) - output.getSample (1, i)));

        if (spread == 0.0f)
            EXPECT_LT (difference, 1.0e-6) << "mono wet with a mono input";
        else
            EXPECT_GT (difference, 0.05) << "opposite sweeps differ";
    }
}

TEST_F (ModulatedDelayTest, SquareLfoJumpsAreSmoothedByBandLimitedSteps)
{
    // A 230 Hz tone through a flanger or chorus whose slow square LFO throws the delay back and forth.
    const auto input = signals::sine (230.0, 44100.0, 88200, 2, 0.5f);

    auto render = [&] (bool corrected, auto& effect, auto freqIndex, auto& setUp)
    {
        prepare (effect);
        setUp (effect);
        effect.getLfo().getGenerator().setWaveType (WaveGenerator::square);
        setHertz (effect.getParam (freqIndex), 1.0f);
        effect.setStepCorrection (corrected);
        return run (effect, input);
    };

    auto flangerSetUp = [] (FlangerProcessor& f)
    {
        f.getParam (FlangerProcessor::feedbackParam).setPlainValue (0.0f);
        f.getParam (FlangerProcessor::depthParam).setPlainValue (4.0f);
        f.getParam (FlangerProcessor::spreadParam).setPlainValue (100.0f);
    };
    auto chorusSetUp = [] (ChorusProcessor& c) { c.getParam (ChorusProcessor::depthParam).setPlainValue (100.0f); };

    FlangerProcessor rawFlanger, smoothFlanger;
    ChorusProcessor rawChorus, smoothChorus;
    const std::pair<juce::AudioBuffer<float>, juce::AudioBuffer<float>> runs[] = {
        {render (false, rawFlanger, FlangerProcessor::freqParam, flangerSetUp),
         render (true, smoothFlanger, FlangerProcessor::freqParam, flangerSetUp)},
        {render (false, rawChorus, ChorusProcessor::freqParam, chorusSetUp),
         render (true, smoothChorus, ChorusProcessor::freqParam, chorusSetUp)},
    };

    for (const auto& [raw, smooth] : runs)
        for (int channel = 0; channel < 2; ++channel)
        {
            const auto rawStep = largestStep (raw, channel, 2048);
            const auto smoothStep = largestStep (smooth, channel, 2048);
            const auto rawEnergy = highFrequencyEnergy (raw, channel, 2048);
            const auto smoothEnergy = highFrequencyEnergy (smooth, channel, 2048);
            std::cout << "channel " << channel << ": largest step " << rawStep << " -> " << smoothStep
                      << ", high-frequency energy " << rawEnergy << " -> " << smoothEnergy << std::endl;

            // The tone itself moves at most 0.7 x 2 x 0.5 x 2 pi 200 / 44100 = 0.02 per sample.
            EXPECT_GT (rawStep, 0.15) << "the uncorrected jump clicks";
            EXPECT_LT (smoothStep, 0.5 * rawStep);
            EXPECT_LT (smoothEnergy, 0.2 * rawEnergy);
            EXPECT_TRUE (measure::allFinite (smooth));
        }
}

TEST_F (ModulatedDelayTest, ChorusSwingsAroundItsBaseDelay)
{
    struct Case
    {
        double rate;
        float delayMs, depthPercent;
        double base, swing; // the swing is the depth in samples times the LFO's gain (the depth again)
    };

    const Case cases[] = {
        {48000.0, 25.0f, 50.0f, 1200.0, 240.0 * 0.5},
        // Delay / 1000 in single precision gives 440; the 441-sample depth is held a sample short.
        {44100.0, 10.0f, 100.0f, 440.0, 439.0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        ChorusProcessor chorus;
        prepare (chorus, c.rate);
        chorus.getParam (ChorusProcessor::delayParam).setPlainValue (c.delayMs);
        chorus.getParam (ChorusProcessor::depthParam).setPlainValue (c.depthPercent);
        setHertz (chorus.getParam (ChorusProcessor::freqParam), 2.0f);

        const auto input = ramp ((int) c.rate);
        const auto wet = wetOf (run (chorus, input), input);
        const auto range = delaysOf (wet, 0, 4096, 2000);
        EXPECT_NEAR (range.highest, c.base + c.swing, 0.5);
        EXPECT_NEAR (range.lowest, c.base - c.swing, 0.5);
    }
}

TEST_F (ModulatedDelayTest, ChorusStereoSwitchSetsTheSweepsPhaseAndEnabledOffPassesTheBlock)
{
    ChorusProcessor chorus;
    prepare (chorus);
    setHertz (chorus.getParam (ChorusProcessor::freqParam), 2.0f);
    auto& generator = chorus.getLfo().getGenerator();
    EXPECT_TRUE (generator.stereo.load()); // opposite phase from the start

    auto& stereo = chorus.getParam (ChorusProcessor::stereoParam);
    stereo.setValueNotifying (1.0f, true, 0.0);
    pumpMessages (50);
    stereo.setValueNotifying (0.0f, true, 0.0);
    EXPECT_TRUE (pumpUntil ([&generator] { return !generator.stereo.load(); }));

    const auto input = ramp (16384);
    const auto wet = wetOf (run (chorus, input), input);
    const auto left = delaysOf (wet, 0, 4096, 2000);
    const auto right = delaysOf (wet, 1, 4096, 2000);
    for (size_t i = 0; i < left.perSample.size(); ++i)
        ASSERT_NEAR (left.perSample[i], right.perSample[i], 0.01) << "the same phase on both sides";

    // Changing a parameter marks the state changed, as for every effect.
    chorus.setDirty (false);
    chorus.getParam (ChorusProcessor::delayParam).setValueNotifying (0.9f, true, 0.0);
    EXPECT_TRUE (pumpUntil ([&chorus] { return chorus.isDirty(); }));

    chorus.getEnabledParam().setPlainValue (0.0f);
    const auto noise = signals::noise (512, 2, 0.5f, 3);
    const auto passed = run (chorus, noise);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ (passed.getSample (channel, i), noise.getSample (channel, i));
    EXPECT_EQ (chorus.getDelay().getLastBaseDelay(), 1102.0);
}

TEST_F (ModulatedDelayTest, VibratoIsWetOnlyAndReadsDepthAsMilliseconds)
{
    struct Case
    {
        bool milliseconds;
        float depth;
        double depthSamples;
    };

    // 1/4 in its default measure mode is read as 0.25 ms (stored presets sound so); 5 ms as 5 ms.
    for (const auto& c : {Case{false, 0.25f, 11.025}, Case{true, 5.0f, 220.5}})
    {
        SCOPED_TRACE (c.depth);
        VibratoProcessor vibrato;
        prepare (vibrato);
        vibrato.getParam (VibratoProcessor::spreadParam).setPlainValue (100.0f);
        vibrato.getParam (VibratoProcessor::feedbackParam).setPlainValue (0.0f);
        if (c.milliseconds)
        {
            vibrato.getParam (VibratoProcessor::depthParam).getValueObject()->setBeatType (0);
            vibrato.getParam (VibratoProcessor::depthParam).setPlainValue (c.depth);
        }
        EXPECT_EQ (vibrato.getParam (VibratoProcessor::depthParam).getPlainValue(), c.depth);

        // No dry part: the output is the delayed ramp alone.
        const auto output = run (vibrato, ramp (44100));
        const auto range = delaysOf (output, 0, 4096, 500);
        EXPECT_NEAR (range.highest, 2.0 * c.depthSamples, 0.2);
        EXPECT_NEAR (range.lowest, 0.0, 0.2);
    }
}

TEST_F (ModulatedDelayTest, VibratoFeedbackReturnsAtHalfLevelExactlyASixteenthOfAMeasureLater)
{
    // 2/4 at 200 bpm: a bar of 26460 samples, a ring of 1653, shorter than the 2048-sample blocks.
    setTransport (false, 200.0, 0.0, 2);
    VibratoProcessor vibrato;
    prepare (vibrato, 44100.0, 2048);
    vibrato.getParam (VibratoProcessor::feedbackParam).setPlainValue (50.0f);
    vibrato.getParam (VibratoProcessor::spreadParam).setPlainValue (100.0f);
    vibrato.getParam (VibratoProcessor::depthParam).setPlainValue (1.0f / 256.0f); // a sweep of 0.17 samples
    const auto sweep = vibrato.getParam (VibratoProcessor::depthParam).getPlainValue() * 44.1;
    ASSERT_LT (sweep, 0.5);

    const auto output = run (vibrato, signals::impulse (12288, 5000), {2048});
    EXPECT_EQ (vibrato.getFeedbackRingLength(), 1653);

    // The pulse is read between 0 and twice the sweep late, and so is its echo after its return.
    const auto [first, firstLevel] = pulse (output, 0, 4990, 5010);
    const auto [echo, echoLevel] = pulse (output, 0, 4990 + 1653, 5010 + 1653);
    EXPECT_NEAR (first, 5000.0 + sweep, sweep + 0.02);
    EXPECT_NEAR (echo - first, 1653.0 + sweep, sweep + 0.02);
    EXPECT_NEAR (echoLevel / firstLevel, 0.5, 0.01);

    // A longer measure grows the ring at the next block, a shorter one shrinks it again.
    setTransport (false, 120.0);
    run (vibrato, signals::dc (64, 2, 0.0f));
    EXPECT_EQ (vibrato.getFeedbackRingLength(), 5512);
    setTransport (false, 200.0, 0.0, 2);
    run (vibrato, signals::dc (64, 2, 0.0f));
    EXPECT_EQ (vibrato.getFeedbackRingLength(), 1653);
}

TEST_F (ModulatedDelayTest, FlangerFeedbackRingFollowsTheMeasureUpwardsOnly)
{
    FlangerProcessor flanger;
    prepare (flanger);
    flanger.getParam (FlangerProcessor::feedbackParam).setPlainValue (50.0f);
    flanger.getParam (FlangerProcessor::depthParam).setPlainValue (0.025f); // a fixed delay of 1.1025

    const auto output = run (flanger, signals::impulse (12288, 3000));
    EXPECT_EQ (flanger.getFeedbackRingLength(), 5512);

    // Out: 0.7 x (input + feedback) plus 0.7 x the wet. The wet pulse (0.7, at 3001.1025) returns
    // into the input at half level 5512 samples later, heard there dry (0.35) and 1.1025 later wet
    // (0.35): twice the half level, centred half a delay after its return.
    const auto [first, firstLevel] = pulse (output, 0, 3001, 3010);
    const auto [echo, echoLevel] = pulse (output, 0, 3000 + 5512, 3010 + 5512);
    EXPECT_NEAR (first, 3001.1025, 0.05);
    EXPECT_NEAR (echo - first, 5512.0 + 0.5 * 1.1025, 0.05);
    EXPECT_NEAR (echoLevel / firstLevel, 1.0, 0.02);

    setTransport (false, 200.0, 0.0, 2);
    run (flanger, signals::dc (64, 2, 0.0f));
    EXPECT_EQ (flanger.getFeedbackRingLength(), 5512);
    setTransport (false, 60.0);
    run (flanger, signals::dc (64, 2, 0.0f));
    EXPECT_EQ (flanger.getFeedbackRingLength(), 11025);
}

TEST_F (ModulatedDelayTest, TempoExtremesNeitherAllocateNorBreakTheRings)
{
    FlangerProcessor flanger;
    VibratoProcessor vibrato;
    ChorusProcessor chorus;
    RingModProcessor ringMod;
    InternalPlugin* effects[] = {&flanger, &vibrato, &chorus, &ringMod};

    for (auto index : {RingModProcessor::flangerEnableParam, RingModProcessor::chorusEnableParam,
                       RingModProcessor::filterEnableParam})
        ringMod.getParam (index).setPlainValue (1.0f);
    flanger.getLfo().getGenerator().setWaveType (WaveGenerator::square);
    chorus.getLfo().getGenerator().setWaveType (WaveGenerator::fallingSaw);

    const auto input = signals::noise (4096, 2, 0.5f, 9);
    for (auto* effect : effects)
    {
        prepare (*effect);
        run (*effect, input); // warmed up
    }

    // Tempo 0 counts as 120 bpm; a crawl of 1 bpm in 20/4 would need a ring of minutes.
    for (const auto bpm : {0.0, 1.0, 300.0, 120.0})
    {
        setTransport (bpm > 100.0, bpm, 3.0, bpm == 1.0 ? 20 : 4);
        for (auto* effect : effects)
        {
            SCOPED_TRACE (effect->getName() + " at " + juce::String (bpm));
            juce::AudioBuffer<float> block (2, 512);
            juce::MidiBuffer midi;
            for (int b = 0; b < 4; ++b)
            {
                block.copyFrom (0, 0, input, 0, 512 * b, 512);
                block.copyFrom (1, 0, input, 1, 512 * b, 512);
                ScopedAllocationCounter counter;
                effect->processBlock (block, midi);
                EXPECT_EQ (counter.count(), 0u);
            }
            EXPECT_TRUE (measure::allFinite (block));
        }

        if (bpm == 0.0)
            EXPECT_EQ (vibrato.getFeedbackRingLength(), 5512);
        if (bpm == 1.0)
            EXPECT_EQ (vibrato.getFeedbackRingLength(), FeedbackRing::capacityFor (44100.0));
    }
}

TEST_F (ModulatedDelayTest, MonoBlocksUseTheLeftSide)
{
    VibratoProcessor vibrato;
    FlangerProcessor flanger;
    prepare (vibrato);
    prepare (flanger);
    const auto input = signals::sine (440.0, 44100.0, 4096, 1, 0.5f);

    for (auto* effect : std::initializer_list<InternalPlugin*>{&vibrato, &flanger})
    {
        const auto output = run (*effect, input);
        EXPECT_TRUE (measure::allFinite (output));
        EXPECT_GT (measure::rms (output, 0, 2048), 0.1) << effect->getName();
    }

    // Only the left scope is fed from a mono block, every tenth sample.
    EXPECT_GT (vibrato.getScopeFifo (0).getNumReady(), 0);
    EXPECT_EQ (vibrato.getScopeFifo (1).getNumReady(), 0);
}

TEST_F (ModulatedDelayTest, ParameterJumpsGlideInsteadOfClicking)
{
    // A 200 Hz tone; between two blocks a delay setting jumps from one end of its range to the other.
    const auto input = signals::sine (200.0, 44100.0, 16384, 2, 0.5f);

    struct Jump
    {
        const char* name;
        std::function<std::unique_ptr<InternalPlugin>()> make;
        int parameter;
        float from, to;
    };

    const Jump jumps[] = {
        {"flanger depth", [] { return std::make_unique<FlangerProcessor>(); }, FlangerProcessor::depthParam, 2.0f,
         10.0f},
        {"chorus delay", [] { return std::make_unique<ChorusProcessor>(); }, ChorusProcessor::delayParam, 10.0f, 40.0f},
        {"chorus depth", [] { return std::make_unique<ChorusProcessor>(); }, ChorusProcessor::depthParam, 30.0f,
         100.0f},
        {"vibrato depth", [] { return std::make_unique<VibratoProcessor>(); }, VibratoProcessor::depthParam, 1.0f,
         10.0f},
    };

    for (const auto& jump : jumps)
    {
        SCOPED_TRACE (jump.name);
        auto effect = jump.make();
        prepare (*effect);
        auto& parameter = *effect->getParamAt (jump.parameter);
        parameter.getValueObject()->setBeatType (0);
        parameter.setPlainValue (jump.from);

        juce::AudioBuffer<float> output (2, input.getNumSamples());
        juce::MidiBuffer midi;
        for (int start = 0; start < input.getNumSamples(); start += 512)
        {
            if (start == 8192)
                parameter.setPlainValue (jump.to);

            juce::AudioBuffer<float> block (2, 512);
            for (int channel = 0; channel < 2; ++channel)
                block.copyFrom (channel, 0, input, channel, start, 512);
            effect->processBlock (block, midi);
            for (int channel = 0; channel < 2; ++channel)
                output.copyFrom (channel, start, block, channel, 0, 512);
        }

        // Before the jump the output moves no faster than the tone through the effect's gains; across
        // the jump the read head speeds up or slows down, which bends the pitch but never steps (a
        // step would move the output by up to 0.7 in one sample).
        juce::AudioBuffer<float> before (output.getArrayOfWritePointers(), 2, 8192);
        const auto steady = juce::jmax (largestStep (before, 0, 4096), largestStep (before, 1, 4096));
        const auto across = juce::jmax (largestStep (output, 0, 8192 - 16), largestStep (output, 1, 8192 - 16));
        EXPECT_GT (steady, 0.005);
        // (Ten to forty milliseconds within a block reads backwards at 1.6 times the speed.)
        EXPECT_LT (across, 4.0 * steady) << "steady " << steady;
    }
}

TEST_F (ModulatedDelayTest, SweptOutputDoesNotDependOnTheBlockLength)
{
    // Noise through each effect with its sweep moving (2 Hz, a deep sweep, the default feedback),
    // from the first sample on: the opening fades, the sweep and the feedback are per sample.
    const auto input = signals::noise (3 * 4096 + 300, 2, 0.5f, 21);

    struct Effect
    {
        const char* name;
        std::function<std::unique_ptr<InternalPlugin>()> make;
        int freqParam;
    };

    const Effect effects[] = {
        {"flanger", [] { return std::make_unique<FlangerProcessor>(); }, FlangerProcessor::freqParam},
        {"chorus", [] { return std::make_unique<ChorusProcessor>(); }, ChorusProcessor::freqParam},
        {"vibrato",
         []
         {
             auto vibrato = std::make_unique<VibratoProcessor>();
             auto& depth = vibrato->getParam (VibratoProcessor::depthParam);
             depth.getValueObject()->setBeatType (0);
             depth.setPlainValue (5.0f);
             return vibrato;
         },
         VibratoProcessor::freqParam},
    };

    for (const auto& effect : effects)
    {
        SCOPED_TRACE (effect.name);
        auto render = [&] (std::vector<int> blockSizes)
        {
            auto processor = effect.make();
            prepare (*processor, 44100.0, 4096);
            setHertz (*processor->getParamAt (effect.freqParam), 2.0f);
            return run (*processor, input, std::move (blockSizes));
        };

        const auto reference = render ({4096});
        // The sweep moves: the output is not the input delayed by a fixed amount.
        EXPECT_GT (measure::rms (reference, 0), 0.05);

        for (const auto& sizes : std::vector<std::vector<int>>{{1}, {64}, {441}, {1, 64, 441, 4096, 17}})
        {
            const auto output = render (sizes);
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < input.getNumSamples(); ++i)
                    ASSERT_NEAR (output.getSample (channel, i), reference.getSample (channel, i), 1.0e-5f)
                        << "blocks of " << sizes.front() << (sizes.size() > 1 ? " and more" : "") << ", channel "
                        << channel << ", sample " << i;
        }
    }
}

} // namespace ModulatedDelayEffectsTests
