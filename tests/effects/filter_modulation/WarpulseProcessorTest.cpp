/*
 * Checks how an envelope follower drives an auto filter inside one processor, partly through the
 * outer parameters and partly through the inner blocks behind them. Tests that change parameters
 * call settle before they read the outcome, and those that run audio call prepare first. The
 * expected results come from three places: the inner blocks themselves, a plain
 * AutoFilterProcessor given the same input, and a cutoff worked out from the base frequency and
 * the envelope.
 */
#include "effects/filter_modulation/WarpulseProcessor.h"
#include "parameters/MidiParam.h"
#include "tests/effects/filter_modulation/EffectTestSupport.h"

namespace WarpulseProcessorTests
{

using namespace gravik::test;

// Writes the same percentage to the five modulation depths and leaves settling to the caller. A
// depth missing from this list would keep its starting value, as Freq Mod would its 50 %, and the
// comparison with the plain filter would then fail.
void setModDepths (WarpulseProcessor& warpulse, float percent)
{
    for (const auto index :
         {WarpulseProcessor::mixModParam, WarpulseProcessor::freqModParam, WarpulseProcessor::resModParam,
          WarpulseProcessor::lfoFreqModParam, WarpulseProcessor::lfoAmpModParam})
        warpulse.getParam (index).setPlainValue (percent);
}

using WarpulseTest = EffectTest;

TEST_F (WarpulseTest, ParametersKeepTheirOrderAndShareTheInnerBlocksValues)
{
    WarpulseProcessor warpulse;

    const char* names[] = {"Mix",      "Track Mode", "Threshold",    "Attack",        "Decay",
                           "Sustain",  "Release",    "Attack Slope", "Release Slope", "Mix Mod",
                           "Freq Mod", "Res Mod",    "LFO F Mod",    "LFO Amp Mod",   "Base",
                           "Res",      "Freq",       "Amp",          "Skew",          "Phase"};
    // Stops the test here on a wrong count, because the loop below indexes both the processor and
    // the names table up to numParams.
    ASSERT_EQ (warpulse.getNumParams(), WarpulseProcessor::numParams);
    for (int i = 0; i < WarpulseProcessor::numParams; ++i)
        EXPECT_EQ (warpulse.getParamAt (i)->getName (100), names[i]) << i;

    auto& filter = warpulse.getFilter();
    auto& follower = warpulse.getFollower();
    // Pairs an outer index with the inner parameter it must stand for. The names differ in places:
    // Base is the filter's freqParam, while the outer Freq and Amp belong to the LFO.
    const std::pair<int, MidiParam*> shared[] = {
        {WarpulseProcessor::mixParam, &filter.getParam (AutoFilterProcessor::mixParam)},
        {WarpulseProcessor::modeParam, &follower.getParam (EnvFollowerProcessor::modeParam)},
        {WarpulseProcessor::thresholdParam, &follower.getParam (EnvFollowerProcessor::thresholdParam)},
        {WarpulseProcessor::sustainParam, &follower.getParam (EnvFollowerProcessor::sustainParam)},
        {WarpulseProcessor::baseParam, &filter.getParam (AutoFilterProcessor::freqParam)},
        {WarpulseProcessor::resParam, &filter.getParam (AutoFilterProcessor::resParam)},
        {WarpulseProcessor::lfoFreqParam, &filter.getParam (AutoFilterProcessor::lfoFreqParam)},
        {WarpulseProcessor::lfoAmpParam, &filter.getParam (AutoFilterProcessor::lfoAmpParam)},
        {WarpulseProcessor::phaseParam, &filter.getParam (AutoFilterProcessor::lfoPhaseParam)}};
    // Compares the value objects themselves, not their numbers. Two separate objects holding equal
    // values would fail here, since a change to one would not reach the other.
    for (const auto& [index, inner] : shared)
        EXPECT_EQ (warpulse.getParamAt (index)->getValueObject(), inner->getValueObject()) << index;

    EXPECT_FLOAT_EQ (warpulse.getParam (WarpulseProcessor::mixParam).getPlainValue(), 100.0f);
    EXPECT_FLOAT_EQ (warpulse.getParam (WarpulseProcessor::freqModParam).getPlainValue(), 50.0f);
    EXPECT_FLOAT_EQ (warpulse.getParam (WarpulseProcessor::resModParam).getPlainValue(), 0.0f);
    EXPECT_FLOAT_EQ (warpulse.getParam (WarpulseProcessor::thresholdParam).getPlainValue(), -40.0f);
    EXPECT_FALSE (follower.getGenerator().getTriggerMode());
}

TEST_F (WarpulseTest, WithEveryModAtZeroItSoundsAsTheAutoFilter)
{
    WarpulseProcessor warpulse;
    AutoFilterProcessor plain;
    prepare (warpulse);
    prepare (plain);

    // Needed because Freq Mod starts at 50 %: without it the envelope would shift the cutoff and
    // the two outputs would part.
    setModDepths (warpulse, 0.0f);
    for (auto* freq :
         {&warpulse.getParam (WarpulseProcessor::baseParam), &plain.getParam (AutoFilterProcessor::freqParam)})
        freq->setPlainValue (900.0f);
    settle (warpulse);
    settle (plain);

    const auto input = signals::noise (44100, 2, 0.5f, 12);
    const auto modulated = run (warpulse, input);
    const auto reference = run (plain, input);

    // Equality is exact, with no tolerance, so a depth of zero must leave the filter's arithmetic
    // untouched down to the last bit. The first differing sample ends the test.
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_EQ (modulated.getSample (channel, i), reference.getSample (channel, i)) << i;
}

TEST_F (WarpulseTest, FreqModMovesTheCutoffByTheEnvelopeTimesItsDepth)
{
    struct Case
    {
        // At an envelope of 1 the shift is the percentage over 100, so -20 % lowers the normalised
        // cutoff by 0.2.
        float freqModPercent;
        float cutoffShift; // in normalised cutoff units, at a full envelope
    };

    for (const auto& c : {Case{50.0f, 0.5f}, Case{-20.0f, -0.2f}, Case{0.0f, 0.0f}})
    {
        SCOPED_TRACE (c.freqModPercent);
        WarpulseProcessor warpulse;
        prepare (warpulse);

        // The envelope tracks the level and holds at 1 while the input is loud; the LFO stays still.
        warpulse.getParam (WarpulseProcessor::sustainParam).getValueObject()->setValue (100.0f);
        // The attack goes straight into the value object, so updateTimes is called by hand before
        // any audio runs.
        warpulse.getParam (WarpulseProcessor::attackParam).getValueObject()->setValue (1.0f);
        warpulse.getFollower().getGenerator().updateTimes();
        warpulse.getParam (WarpulseProcessor::lfoAmpParam).setPlainValue (0.0f);
        warpulse.getParam (WarpulseProcessor::freqModParam).setPlainValue (c.freqModPercent);

        auto& base = warpulse.getParam (WarpulseProcessor::baseParam);
        base.setPlainValue (1500.0f);
        settle (warpulse);

        // 4096 samples at 44100 Hz last about 93 ms, nearly 28 cycles of the sine, which gives the
        // envelope time to reach its top.
        run (warpulse, signals::sine (300.0, 44100.0, 4096, 2, 0.5f));
        // The expected shifts hold only at a full envelope, so the cutoff is not checked unless
        // this is met.
        ASSERT_FLOAT_EQ (warpulse.getEnvelope(), 1.0f);

        // The shift is added to the position between 0 and 1 and only then turned back into a
        // frequency; adding it in hertz would give another result. The tolerance is relative: 0.15
        // Hz around 1500 Hz.
        const auto expected = base.getNormalisableRange().convertFrom0to1 (base.getNormalisedValue() + c.cutoffShift);
        EXPECT_NEAR (warpulse.getFilter().getDesignParams()[1], expected, expected * 1.0e-4);
    }
}

TEST_F (WarpulseTest, ModeSwitchRenamesTheParameterAndSetsTheEnvelopeMode)
{
    WarpulseProcessor warpulse;
    auto& mode = warpulse.getParam (WarpulseProcessor::modeParam);
    auto& generator = warpulse.getFollower().getGenerator();

    // The processor starts in track mode, so this order tests leaving it, coming back and leaving
    // it again.
    for (const bool trigger : {true, false, true})
    {
        mode.setPlainValue (trigger ? 1.0f : 0.0f);
        settle (warpulse);

        EXPECT_EQ (mode.getName (100), trigger ? "Trigger Mode" : "Track Mode");
        // Only the displayed name follows the mode. The identifier stays the same in both.
        EXPECT_EQ (mode.getIdentifier().toString(), "Mode");
        EXPECT_EQ (generator.getTriggerMode(), trigger);
        // Decay and Sustain carry the flag in trigger mode and lose it in track mode.
        EXPECT_EQ (warpulse.getParam (WarpulseProcessor::decayParam).isFlagSet(), trigger);
        EXPECT_EQ (warpulse.getParam (WarpulseProcessor::sustainParam).isFlagSet(), trigger);
    }
}

TEST_F (WarpulseTest, LoadingAStateKeepsTheStoredThresholdAndTheInnerFilter)
{
    WarpulseProcessor stored;
    stored.getParam (WarpulseProcessor::thresholdParam).setPlainValue (-22.0f);
    stored.getParam (WarpulseProcessor::freqModParam).setPlainValue (-35.0f);
    stored.getFilter().setFilterType (0, 7);
    settle (stored);
    // Read back after settling, so the restored threshold is compared with what the first
    // processor really held.
    const auto expectedThreshold = stored.getParam (WarpulseProcessor::thresholdParam).getPlainValue();

    WarpulseProcessor restored;
    restored.applyStateTree (stored.createStateTree (false), false);
    settle (restored);
    // The inner filter and follower are settled separately, because the checks below also read
    // values that live in them.
    settle (restored.getFilter());
    settle (restored.getFollower());

    EXPECT_FLOAT_EQ (restored.getParam (WarpulseProcessor::thresholdParam).getPlainValue(), expectedThreshold);
    EXPECT_EQ (restored.getParam (WarpulseProcessor::thresholdParam).getLabel(), "dB");
    // The stored values differ from the starting ones, -35 against 50 here and -22 against -40 for
    // the threshold, so a state that was not applied cannot pass.
    EXPECT_FLOAT_EQ (restored.getParam (WarpulseProcessor::freqModParam).getPlainValue(), -35.0f);
    EXPECT_EQ (restored.getFilter().getFilterType(), 7);
}

} // namespace WarpulseProcessorTests
