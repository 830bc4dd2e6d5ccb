/*
 * Tests the envelope generator's stage times, levels and transitions. Most tests set a rate of
 * 1000 Hz, so that sample counts read as milliseconds, and step the envelope either with
 * applyEnvelope, which scales a block, or with advance, which returns the level reached. Both move
 * the same state on, so the order of calls within a test matters and each continues where the last
 * one stopped. Times given in measures also depend on a tempo source, which is asked again when a
 * block is processed.
 */
#include "dsp/ADSR_Generator.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ADSR_GeneratorTests
{

using Unit = ADSR_Generator::TimeUnit;

/** Levels per millisecond of an envelope run with applyEnvelope on a buffer of ones at 1 kHz, so
    that one sample is one millisecond. */
std::vector<float> levelsPerMs (ADSR_Generator& envelope, int milliseconds)
{
    juce::AudioBuffer<float> ones (2, milliseconds);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (ones.getWritePointer (c), 1.0f, milliseconds);

    // Scales the ones in place, which leaves the envelope's own levels in the buffer, and moves
    // the envelope on by that many samples. The caller must have set the rate to 1000 for the
    // result to be per millisecond.
    envelope.applyEnvelope (ones);
    return {ones.getReadPointer (0), ones.getReadPointer (0) + milliseconds};
}

TEST (ADSR_Generator, StartsWithTheDefaultStageTimesAndLevels)
{
    ADSR_Generator envelope;
    EXPECT_FLOAT_EQ (envelope.getAttackMs(), 0.1f);
    EXPECT_FLOAT_EQ (envelope.getDecayMs(), 0.2f);
    EXPECT_FLOAT_EQ (envelope.getReleaseMs(), 50.0f);
    EXPECT_FLOAT_EQ (envelope.getSustainLevel(), 1.0f);
    EXPECT_EQ (envelope.getStage(), ADSR_Generator::idle);
    EXPECT_FALSE (envelope.isActive());
}

TEST (ADSR_Generator, StageTimesAndSustainFollowTheirUnits)
{
    struct Case
    {
        ADSR_Generator::Stage stage;
        float value;
        Unit unit;
        double bpm;
        int beats;
        // A duration in measures is value * beats * 60000 / bpm: 0.5 * 4 * 500 = 1000 at 120 bpm,
        // and 1 * 3 * 666.67 = 2000 at 90 bpm. 32 measures would be 64000 and are cut to 10000.
        float expectedMs;
    };

    // Measures at the tempo source's bpm and beats per bar (0 bpm counts as 120, 0 beats as 4);
    // every duration is kept within 0.1 .. 10000 ms; an unknown unit leaves the duration alone.
    const Case cases[] = {{ADSR_Generator::release, 0.5f, Unit::measures, 120.0, 4, 1000.0f},
                          {ADSR_Generator::release, 0.5f, Unit::measures, 0.0, 4, 1000.0f},
                          {ADSR_Generator::attack, 0.25f, Unit::measures, 120.0, 0, 500.0f},
                          {ADSR_Generator::decay, 1.0f, Unit::measures, 90.0, 3, 2000.0f},
                          {ADSR_Generator::decay, 32.0f, Unit::measures, 120.0, 4, 10000.0f},
                          {ADSR_Generator::attack, 0.0f, Unit::milliseconds, 120.0, 4, 0.1f},
                          {ADSR_Generator::attack, 250.0f, Unit::milliseconds, 120.0, 4, 250.0f},
                          {ADSR_Generator::release, 7.0f, Unit::other, 120.0, 4, 50.0f}};

    for (const auto& c : cases)
    {
        // A new envelope for each case, so the one with the unknown unit is compared with the
        // default release of 50 ms and not with an earlier case's value.
        ADSR_Generator envelope;
        // Set before the time, since the conversion to milliseconds can be read as soon as
        // setTimeSetting returns.
        envelope.setTempoSource ([c] { return ADSR_Generator::TempoInfo{c.bpm, c.beats}; });
        envelope.setTimeSetting (c.stage, c.value, c.unit);
        const auto ms = c.stage == ADSR_Generator::attack  ? envelope.getAttackMs()
                        : c.stage == ADSR_Generator::decay ? envelope.getDecayMs()
                                                           : envelope.getReleaseMs();
        EXPECT_FLOAT_EQ (ms, c.expectedMs) << "value " << c.value << " bpm " << c.bpm << " beats " << c.beats;
    }

    ADSR_Generator envelope;
    envelope.setSustainSetting (-6.0f, ADSR_Generator::SustainUnit::decibels);
    // -6 dB is 10^(-6 / 20) = 0.501.
    EXPECT_NEAR (envelope.getSustainLevel(), 0.501f, 0.001f);
    envelope.setSustainSetting (-100.0f, ADSR_Generator::SustainUnit::decibels);
    // Exactly 0 is expected, not the 0.00001 that the formula gives for -100 dB: that level counts
    // as silence.
    EXPECT_EQ (envelope.getSustainLevel(), 0.0f);
    envelope.setSustainSetting (40.0f, ADSR_Generator::SustainUnit::percent);
    EXPECT_FLOAT_EQ (envelope.getSustainLevel(), 0.4f);
}

TEST (ADSR_Generator, MeasureTimesFollowTempoChangesAtTheNextBlock)
{
    double bpm = 120.0;
    ADSR_Generator envelope;
    // Captured by reference, so the change of bpm below is seen without setting the source again.
    envelope.setTempoSource ([&bpm] { return ADSR_Generator::TempoInfo{bpm, 4}; });
    envelope.setTimeSetting (ADSR_Generator::release, 0.5f, Unit::measures);
    EXPECT_FLOAT_EQ (envelope.getReleaseMs(), 1000.0f);

    bpm = 60.0;
    juce::AudioBuffer<float> block (2, 16);
    block.clear();
    // The envelope was never triggered: even an idle one takes up the new tempo. Half a measure is
    // now 0.5 * 4 * 1000 = 2000 ms.
    envelope.applyEnvelope (block);
    EXPECT_FLOAT_EQ (envelope.getReleaseMs(), 2000.0f);
}

TEST (ADSR_Generator, StraightStagesRiseHoldAndFallOverTheirTimes)
{
    ADSR_Generator envelope;
    envelope.setSampleRate (1000);
    envelope.setTimeSetting (ADSR_Generator::attack, 100.0f, Unit::milliseconds);
    envelope.setTimeSetting (ADSR_Generator::decay, 100.0f, Unit::milliseconds);
    envelope.setTimeSetting (ADSR_Generator::release, 200.0f, Unit::milliseconds);
    envelope.setSustainSetting (50.0f, ADSR_Generator::SustainUnit::percent);

    envelope.trigger (true);
    const auto rise = levelsPerMs (envelope, 100);
    // Sample n holds the level after n + 1 ms, so index 24 is 25 of the 100 ms.
    EXPECT_NEAR (rise[24], 0.25f, 1.0e-4f);
    EXPECT_NEAR (rise[49], 0.5f, 1.0e-4f);

    // Attack ends on level (0.995), the decay falls linearly to the sustain level and holds there.
    const auto fall = levelsPerMs (envelope, 300);
    EXPECT_EQ (envelope.getStage(), ADSR_Generator::sustain);
    // 60 of the 100 ms from 1 down to 0.5: 1 - 0.6 * 0.5 = 0.7. The block's other 200 ms lie in
    // the sustain.
    EXPECT_NEAR (fall[60], 0.7f, 1.0e-4f);
    EXPECT_FLOAT_EQ (fall[299], 0.5f);

    envelope.startRelease (true);
    // The release is looked up in steps of 1 % of its length. It falls from 1, so 50 % gives 0.5,
    // which is not below the level, and 51 % of 200 ms is 102.
    EXPECT_FLOAT_EQ (envelope.getPosition(), 102.0f); // first 1 % probe below 0.5 of 200 ms
    const auto release = levelsPerMs (envelope, 150);
    // 50 ms on from 102 the position is 152, and 1 - 152 / 200 = 0.24. The end at 200 comes after
    // 98 ms, well inside the block.
    EXPECT_NEAR (release[49], 0.24f, 1.0e-4f);
    EXPECT_EQ (release[149], 0.0f);
    EXPECT_EQ (envelope.getStage(), ADSR_Generator::idle);
    EXPECT_FALSE (envelope.isActive());
}

TEST (ADSR_Generator, RetriggersAndReleasesContinueFromTheCurrentLevel)
{
    ADSR_Generator envelope;
    envelope.setSampleRate (1000);
    envelope.setTimeSetting (ADSR_Generator::attack, 100.0f, Unit::milliseconds);

    // Half way up, a retrigger that does not start from zero starts at the first 1 % probe whose
    // value exceeds the level: 51 ms.
    envelope.trigger (true);
    // Called only to move the envelope on by 50 ms; the levels are not needed.
    levelsPerMs (envelope, 50);
    ASSERT_NEAR (envelope.getLevel(), 0.5f, 1.0e-4f);
    envelope.trigger (false);
    EXPECT_FLOAT_EQ (envelope.getPosition(), 51.0f);

    // At level 1 the attack ends at once.
    envelope.trigger (true);
    // Long enough to pass the 100 ms attack and the default decay of 0.2 ms, and to hold at the
    // default sustain level of 1.
    levelsPerMs (envelope, 300);
    ASSERT_FLOAT_EQ (envelope.getLevel(), 1.0f);
    envelope.trigger (false);
    // No probe can exceed level 1, so the search ends at the attack's full length.
    EXPECT_FLOAT_EQ (envelope.getPosition(), 100.0f);

    // A release with tail at level 0 sits at its end, so the next block ends it.
    ADSR_Generator silent;
    silent.setSampleRate (1000);
    silent.startRelease (true);
    EXPECT_FLOAT_EQ (silent.getPosition(), silent.getReleaseMs());
    // The default release of 50 ms plays no part here: one sample is enough, because the position
    // is already at the end.
    silent.advance (1);
    EXPECT_EQ (silent.getStage(), ADSR_Generator::idle);
}

TEST (ADSR_Generator, AdvanceEndsStagesOnTimeAndCarriesTheOvershoot)
{
    ADSR_Generator envelope;
    envelope.setSampleRate (1000);
    envelope.setTimeSetting (ADSR_Generator::attack, 10.0f, Unit::milliseconds);
    envelope.setTimeSetting (ADSR_Generator::decay, 100.0f, Unit::milliseconds);
    // With a sustain of 0 the decay loses 0.01 per millisecond, so the level tells how far into it
    // the envelope is: 0.95 means 5 ms.
    envelope.setSustainSetting (0.0f, ADSR_Generator::SustainUnit::percent);

    envelope.trigger (true);
    EXPECT_NEAR (envelope.advance (5), 0.5f, 1.0e-5f);
    // 15 ms: the attack's 5 ms overshoot is carried into the decay.
    EXPECT_NEAR (envelope.advance (10), 0.95f, 1.0e-5f);
    EXPECT_EQ (envelope.getStage(), ADSR_Generator::decay);
}

TEST (ADSR_Generator, TriggerModeOffJumpsFromTheAttackToTheSustainLevel)
{
    ADSR_Generator envelope;
    envelope.setSampleRate (1000);
    envelope.setTimeSetting (ADSR_Generator::attack, 10.0f, Unit::milliseconds);
    envelope.setSustainSetting (25.0f, ADSR_Generator::SustainUnit::percent);
    envelope.setTriggerMode (false);

    envelope.trigger (true);
    const auto levels = levelsPerMs (envelope, 20);
    // The tenth sample completes the 10 ms attack at full level, and the one after it is already
    // at the sustain level with no step between.
    EXPECT_FLOAT_EQ (levels[9], 1.0f);
    EXPECT_FLOAT_EQ (levels[10], 0.25f);
}

TEST (ADSR_Generator, ApplyingAnIdleEnvelopeSilencesTheBlockWithoutAllocating)
{
    ADSR_Generator envelope;
    juce::AudioBuffer<float> block (2, 64);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (block.getWritePointer (c), 0.7f, 64);

    // Counting starts here, after the buffer was made, as creating an AudioBuffer allocates by
    // itself.
    gravik::test::ScopedAllocationCounter counter;
    envelope.applyEnvelope (block);
    envelope.trigger (true);
    // The block is already silent from the idle pass, so this changes no sample; it puts the
    // active path under the allocation count too.
    envelope.applyEnvelope (block);
    envelope.advance (64);
    EXPECT_EQ (counter.count(), 0u);
    EXPECT_EQ (block.getMagnitude (0, 64), 0.0f);
}

} // namespace ADSR_GeneratorTests
