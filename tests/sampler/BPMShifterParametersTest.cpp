/*
 * Checks that a BPMShifter follows the parameter object built around it: each test joins the two,
 * sets values through the parameters and reads the outcome from the shifter. The first test covers
 * which tempo values get through, also with a play head that reports a tempo of 0. The second
 * covers a new source buffer, which puts frequency, tempo and pitch back to their starting values.
 */
#include "sampler/BPMShifterParameters.h"
#include "tests/support/SignalGenerators.h"

#include <gtest/gtest.h>

namespace BPMShifterParametersTests
{

/** A play head that reports a fixed tempo. */
class FixedTempoHead : public juce::AudioPlayHead
{
public:
    explicit FixedTempoHead (double bpmToReport) : bpm (bpmToReport) {}

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        // Passing 0 still stores a tempo, so the reader sees a reported 0 and not a missing value.
        info.setBpm (bpm);
        info.setTimeSignature (TimeSignature{3, 4});
        return info;
    }

    double bpm;
};

TEST (BPMShifterParameters, TempoFromTheHostFollowsTheEngineRules)
{
    struct Case
    {
        float value;
        double expectedFactor;
    };

    // Starting from 1.5 each time: out-of-range values are ignored, one within 0.00001 of 1 is 1.
    const Case cases[] = {{0.01f, 1.5}, {9.0f, 1.5}, {1.000005f, 1.0}, {0.5f, 0.5}, {8.0f, 8.0}};

    for (const auto& c : cases)
    {
        // A fresh pair for each case, so an ignored value is judged against 1.5 and not against
        // what the case before it left behind.
        BPMShifter shifter;
        BPMShifterParameters parameters (shifter);
        parameters.getTempo().getValueObject()->setValue (1.5f);
        ASSERT_DOUBLE_EQ (shifter.getTempoFactor(), 1.5);
        parameters.getTempo().getValueObject()->setValue (c.value);
        // The tolerance is smaller than the 0.000005 by which 1.000005 misses 1, so that case
        // passes only when the value is snapped.
        EXPECT_NEAR (shifter.getTempoFactor(), c.expectedFactor, 1.0e-6) << "value " << c.value;
    }

    // While the host reports a tempo of 0 nothing changes.
    auto context = std::make_shared<ParameterContext>();
    FixedTempoHead stopped (0.0);
    context->setSharedPlayHead (&stopped);
    BPMShifter shifter;
    BPMShifterParameters parameters (shifter, context);
    parameters.getTempo().getValueObject()->setValue (2.0f);
    parameters.getPitch().getValueObject()->setValue (5.0f);
    EXPECT_DOUBLE_EQ (shifter.getTempoFactor(), 1.0);
    EXPECT_DOUBLE_EQ (shifter.getEffectiveRate(), 1.0);
}

TEST (BPMShifterParameters, ANewClipResetsFreqTempoAndPitch)
{
    BPMShifter shifter;
    shifter.prepare (44100.0, 256);
    BPMShifterParameters parameters (shifter);
    const auto clip = gravik::test::signals::noise (1000);

    EXPECT_EQ (parameters.getPitch().getName (20), "Pitch");
    EXPECT_EQ (parameters.getPitch().getValueObject()->getUnitText(), "semis");
    EXPECT_FLOAT_EQ (parameters.getFreq().getPlainValue(), 1.0f);

    // Frequency, tempo and pitch move away from 1, 1 and 0 first, so the checks after the load
    // cannot pass without a reset.
    parameters.getFreq().setPlainValue (-2.0f);
    parameters.getTempo().setPlainValue (2.0f);
    parameters.getPitch().setPlainValue (3.0f);
    parameters.getLooping().setPlainValue (1.0f);
    EXPECT_FLOAT_EQ (shifter.getTailIncrement(), -2.0f);
    EXPECT_TRUE (shifter.isLooping());

    EXPECT_TRUE (parameters.setSourceBuffer (&clip));
    // The same buffer again is reported as no change.
    EXPECT_FALSE (parameters.setSourceBuffer (&clip));
    EXPECT_FLOAT_EQ (parameters.getFreq().getPlainValue(), 1.0f);
    EXPECT_FLOAT_EQ (parameters.getTempo().getPlainValue(), 1.0f);
    EXPECT_FLOAT_EQ (parameters.getPitch().getPlainValue(), 0.0f);
    EXPECT_DOUBLE_EQ (shifter.getTempoFactor(), 1.0);
    EXPECT_FLOAT_EQ (shifter.getTailIncrement(), 1.0f);
    EXPECT_EQ (shifter.getPosition(), -1.0);
}

} // namespace BPMShifterParametersTests
