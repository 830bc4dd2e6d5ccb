/*
 * Checks that the seven envelope parameters start with the right ranges and pass their values on
 * to the ADSR_Generator they are built on. The first test reads the parameters and then the
 * generator, so it covers both ends of that link. The second writes through the parameters,
 * carries their state to a second generator, and finally sets a time in measures, for which the
 * fixed-tempo head supplies tempo and bar length.
 */
#include "parameters/ADSR_Parameters.h"

#include <gtest/gtest.h>

namespace ADSR_ParametersTests
{

/** A play head that reports a fixed tempo. */
class FixedTempoHead : public juce::AudioPlayHead
{
public:
    explicit FixedTempoHead (double bpmToReport) : bpm (bpmToReport) {}

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setTimeSignature (TimeSignature{3, 4});
        return info;
    }

    double bpm;
};

TEST (ADSR_Parameters, TheSevenParametersStartWithTheirRangesUnitsAndValues)
{
    struct Row
    {
        MidiParam& parameter;
        const char* name;
        float start, end, value;
        const char* units;
    };

    ADSR_Generator envelope;
    ADSR_Parameters parameters (envelope);
    const Row rows[] = {{parameters.getAttack(), "Attack", 0.1f, 6000.0f, 0.1f, "ms"},
                        {parameters.getDecay(), "Decay", 0.1f, 5000.0f, 0.2f, "ms"},
                        {parameters.getSustain(), "Sustain", -80.0f, 0.0f, 0.0f, "dB"},
                        {parameters.getRelease(), "Release", 1.0f, 5000.0f, 50.0f, "ms"},
                        {parameters.getAttackSlope(), "Attack Slope", -100.0f, 100.0f, 0.0f, "%"},
                        {parameters.getDecaySlope(), "Decay Slope", -100.0f, 100.0f, 0.0f, "%"},
                        {parameters.getReleaseSlope(), "Release Slope", -100.0f, 100.0f, 0.0f, "%"}};

    for (const auto& row : rows)
    {
        // MidiParam has its own getName that takes a length and hides the inherited one, so the
        // base class is named to reach the version without arguments.
        EXPECT_EQ (row.parameter.MidiLearner::getName(), row.name);
        EXPECT_FLOAT_EQ (row.parameter.getRangeStart(), row.start) << row.name;
        EXPECT_FLOAT_EQ (row.parameter.getRangeEnd(), row.end) << row.name;
        EXPECT_FLOAT_EQ (row.parameter.getPlainValue(), row.value) << row.name;
        EXPECT_EQ (row.parameter.getValueObject()->getUnitText(), row.units) << row.name;
    }

    // -6 dB sits at the centre of the sustain travel.
    EXPECT_NEAR (parameters.getSustain().getNormalisableRange().convertFrom0to1 (0.5f), -6.0f, 1.0e-3f);
    // Nothing has been written yet, so construction alone must have filled the generator: 50 ms as
    // it stands, and 0 dB as a gain of 1.
    EXPECT_FLOAT_EQ (envelope.getReleaseMs(), 50.0f);
    EXPECT_FLOAT_EQ (envelope.getSustainLevel(), 1.0f);
}

TEST (ADSR_Parameters, ChangesReachTheGeneratorAndStateLoadsWidenTheTimes)
{
    ADSR_Generator envelope;
    auto context = std::make_shared<ParameterContext>();
    FixedTempoHead head (90.0);
    // The context takes a plain pointer, so the head is declared before both parameter sets and
    // outlives them.
    context->setSharedPlayHead (&head);
    ADSR_Parameters parameters (envelope, context);

    parameters.getRelease().setPlainValue (250.0f);
    parameters.getSustain().setPlainValue (-6.0f);
    parameters.getDecaySlope().setPlainValue (100.0f);
    EXPECT_FLOAT_EQ (envelope.getReleaseMs(), 250.0f);
    // The generator holds a linear gain: 10^(-6/20) is about 0.501.
    EXPECT_NEAR (envelope.getSustainLevel(), 0.501f, 0.001f);

    parameters.setSustainInPercent();
    parameters.getSustain().setPlainValue (40.0f);
    // The same parameter now takes percent, so 40 becomes 40 / 100 = 0.4 with no decibel
    // conversion.
    EXPECT_FLOAT_EQ (envelope.getSustainLevel(), 0.4f);

    // A state round trip keeps the values and leaves decay and release ending at 6000 ms.
    juce::ValueTree state ("envelope");
    parameters.saveState (state);
    ADSR_Generator other;
    ADSR_Parameters loaded (other, context);
    loaded.loadState (state);
    EXPECT_FLOAT_EQ (loaded.getRelease().getPlainValue(), 250.0f);
    EXPECT_FLOAT_EQ (other.getReleaseMs(), 250.0f);
    // Decay and release both end at 5000 ms after construction, so the 6000 here comes from
    // loadState.
    EXPECT_FLOAT_EQ (loaded.getDecay().getRangeEnd(), 6000.0f);
    EXPECT_FLOAT_EQ (loaded.getRelease().getRangeEnd(), 6000.0f);
    EXPECT_FLOAT_EQ (loaded.getAttack().getRangeStart(), 0.1f);

    // Measure times take the shared play head's tempo and bar: 1 measure of 3 beats at 90 bpm.
    other.setTimeSetting (ADSR_Generator::decay, 1.0f, ADSR_Generator::TimeUnit::measures);
    // One beat lasts 60000 / 90 = 666.7 ms, and three of them make 2000 ms.
    EXPECT_FLOAT_EQ (other.getDecayMs(), 2000.0f);
}

} // namespace ADSR_ParametersTests
