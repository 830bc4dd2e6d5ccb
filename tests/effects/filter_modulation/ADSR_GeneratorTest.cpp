/*
 * These tests step an envelope generator through its stages and compare its level with values
 * worked out by hand. At 1000 Hz one sample is one millisecond, so with straight 100 ms stages the
 * level can be read off as hundredths. trigger and startRelease choose the stage, while advance
 * moves on by a number of samples and returns the level reached. The later tests cover tempo-based
 * lengths, applying the envelope to audio, and saved state.
 */
#include "effects/filter_modulation/ADSR_Generator.h"
#include "parameters/MidiParam.h"
#include "tests/effects/filter_modulation/EffectTestSupport.h"

#include <cmath>

using namespace gravik::test;

namespace
{
/** A generator at 1000 Hz, so one sample is one millisecond, with straight 100 ms stages. */
struct StraightEnvelope
{
    StraightEnvelope (float sustainDecibels = -6.0f)
    {
        envelope.setSampleRate (1000);
        for (const auto index : {ADSR_Generator::attackParam, ADSR_Generator::decayParam, ADSR_Generator::releaseParam})
            envelope.getParam (index).getValueObject()->setValue (100.0f);
        envelope.getParam (ADSR_Generator::sustainParam).getValueObject()->setValue (sustainDecibels);
        // The values above are written straight into the value objects; updateTimes turns them
        // into the stage lengths the envelope runs on, so it has to come last.
        envelope.updateTimes();
    }

    ADSR_Generator envelope;
};
} // namespace

using ADSR_GeneratorTest = EffectTest;

TEST_F (ADSR_GeneratorTest, StagesRunAlongStraightLinesAndEndOnTime)
{
    StraightEnvelope e;
    auto& env = e.envelope;
    const auto sustain = std::pow (10.0f, -6.0f / 20.0f);
    EXPECT_NEAR (env.getSustainLevel(), 0.501f, 0.001f);

    env.trigger (true);
    EXPECT_NEAR (env.advance (50), 0.5f, 1.0e-5f);
    EXPECT_NEAR (env.advance (60), 1.0f - (1.0f - sustain) * 0.1f, 1.0e-5f); // 10 ms into the decay
    EXPECT_EQ (env.getStage(), ADSR_Generator::decay);
    // 50 + 60 + 90 = 200 ms brings the decay exactly to its end; the extra sample below makes the
    // change to sustain visible.
    EXPECT_NEAR (env.advance (90), sustain, 1.0e-5f);
    env.advance (1);
    EXPECT_EQ (env.getStage(), ADSR_Generator::sustain);
    EXPECT_NEAR (env.advance (5000), sustain, 1.0e-6f);

    // The release starts where its line meets the level (k/100 probes) and ends on time.
    env.startRelease (true);
    // The level of 0.501 meets the release line at its 50 % point, so 50 ms are left: 25 of them
    // halve the level and 25 more end it.
    EXPECT_NEAR (env.advance (0), 0.5f, 1.0e-5f);
    EXPECT_NEAR (env.advance (25), 0.25f, 1.0e-5f);
    EXPECT_EQ (env.advance (25), 0.0f);
    EXPECT_EQ (env.getStage(), ADSR_Generator::idle);
    EXPECT_FALSE (env.isActive());
}

TEST_F (ADSR_GeneratorTest, RetriggersFromItsLevelAndEndsAReleaseFromSilenceAtOnce)
{
    StraightEnvelope e;
    auto& env = e.envelope;

    env.trigger (true);
    env.advance (50);
    env.trigger (false);
    EXPECT_NEAR (env.advance (0), 0.51f, 1.0e-5f); // the first probe above 0.5 is at 51 ms

    // The retrigger resumed at 51 ms, so 49 more complete the 100 ms attack.
    env.advance (49);
    EXPECT_EQ (env.getStage(), ADSR_Generator::decay);

    // Passing false drops the level to 0 at once. A release begun from there has nothing to run
    // down and ends within one sample.
    env.startRelease (false);
    EXPECT_EQ (env.getLevel(), 0.0f);
    env.startRelease (true);
    env.advance (1);
    EXPECT_EQ (env.getStage(), ADSR_Generator::idle);
}

TEST_F (ADSR_GeneratorTest, WithoutTriggerModeTheAttackGoesStraightToSustain)
{
    StraightEnvelope e (-12.0f);
    e.envelope.setTriggerMode (false);

    e.envelope.trigger (true);
    EXPECT_NEAR (e.envelope.advance (99), 0.99f, 1.0e-5f);
    // The hundredth sample goes straight to the sustain level, about 0.251, instead of reaching 1
    // and decaying.
    EXPECT_NEAR (e.envelope.advance (1), std::pow (10.0f, -12.0f / 20.0f), 1.0e-6f);
    EXPECT_EQ (e.envelope.getStage(), ADSR_Generator::sustain);
}

TEST_F (ADSR_GeneratorTest, MeasureLengthsUseTheTempoAndAZeroTempoReadsAs120)
{
    for (const auto bpm : {120.0f, 0.0f})
    {
        // The tempo must be in place before updateTimes, which converts measures to milliseconds.
        sharedPlayHead().setBpm (bpm);
        ADSR_Generator env;
        auto& release = env.getParam (ADSR_Generator::releaseParam);
        release.setUnits ("meas");
        release.getValueObject()->setValue (0.5f);
        env.updateTimes();

        // A measure of four beats at 120 lasts 2000 ms, so half of one is 1000.
        EXPECT_FLOAT_EQ (env.getReleaseMs(), 1000.0f) << bpm;
    }

    // Half of three beats at 90 is 1.5 * 666.7 = 1000 ms. Zero beats per measure count as four,
    // giving 4 * 500 = 2000.
    EXPECT_DOUBLE_EQ (measuresToMs (0.5, 90.0, 3.0), 1000.0);
    EXPECT_DOUBLE_EQ (measuresToMs (1.0, 120.0, 0.0), 2000.0);
}

TEST_F (ADSR_GeneratorTest, AppliedEnvelopeClearsAtRestAndRampsInTheAttack)
{
    StraightEnvelope e;
    auto block = signals::dc (64, 2, 1.0f);
    e.envelope.applyEnvelope (block);
    EXPECT_EQ (measure::peak (block, 0), 0.0);
    EXPECT_EQ (e.envelope.getStage(), ADSR_Generator::idle);

    e.envelope.trigger (true);
    // The envelope was applied in place and cleared the block, so it is filled again.
    block = signals::dc (64, 2, 1.0f);
    e.envelope.applyEnvelope (block);
    for (int i = 0; i < 64; ++i)
        ASSERT_NEAR (block.getSample (1, i), (float) (i + 1) / 100.0f, 1.0e-5f) << i;
}

TEST_F (ADSR_GeneratorTest, LoadedStateOffers6000MsForEveryStage)
{
    ADSR_Generator stored;
    stored.getParam (ADSR_Generator::decayParam).setPlainValue (1234.0f);
    juce::ValueTree tree ("player");
    stored.saveState (tree);
    EXPECT_FALSE (tree.getChildWithName ("AttackSlope").isValid());

    ADSR_Generator loaded;
    loaded.loadState (tree);
    EXPECT_NEAR (loaded.getParam (ADSR_Generator::decayParam).getPlainValue(), 1234.0f, 0.01f);
    // The test does not call updateTimes here, so loading has to refresh the working length along
    // with the parameter.
    EXPECT_NEAR (loaded.getDecayMs(), 1234.0f, 0.01f);
    for (const auto index : {ADSR_Generator::attackParam, ADSR_Generator::decayParam, ADSR_Generator::releaseParam})
        EXPECT_FLOAT_EQ (loaded.getParam (index).getRangeEnd(), 6000.0f) << index;
}
