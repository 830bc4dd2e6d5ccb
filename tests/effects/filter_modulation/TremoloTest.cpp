#include "effects/filter_modulation/TremoloProcessor.h"
#include "parameters/MidiParam.h"
#include "tests/effects/filter_modulation/EffectTestSupport.h"

#include <cmath>

namespace TremoloTests
{

using namespace gravik::test;

using TremoloTest = EffectTest;

TEST_F (TremoloTest, ParametersShareTheLfosValues)
{
    TremoloProcessor tremolo;
    auto& lfo = tremolo.getLfo();

    const std::pair<const char*, const char*> expected[] = {
        {"Mix", "Mix"}, {"Depth", "Depth"}, {"Freq", "Freq"}, {"Skew", "Skew"}};
    ASSERT_EQ (tremolo.getNumParams(), 4);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (tremolo.getParamAt (i)->getName (100), expected[i].first);
        EXPECT_EQ (tremolo.getParamAt (i)->getIdentifier().toString(), expected[i].second);
    }

    EXPECT_FLOAT_EQ (tremolo.getParamAt (1)->getPlainValue(), 8.0f);
    EXPECT_EQ (tremolo.getParamAt (1)->getValueObject(), lfo.getParam (WaveGenProcessor::ampParam).getValueObject());
    EXPECT_EQ (tremolo.getParamAt (2)->getValueObject(), lfo.getParam (WaveGenProcessor::freqParam).getValueObject());
    EXPECT_EQ (tremolo.getParamAt (3)->getValueObject(), lfo.getParam (WaveGenProcessor::skewParam).getValueObject());

    // "Freq" starts in measures: 0.1 measure per cycle, within 1/256 .. 1/2.
    auto& freq = *tremolo.getParamAt (2);
    EXPECT_EQ (freq.getLabel(), "meas");
    EXPECT_FLOAT_EQ (freq.getPlainValue(), 0.1f);
    EXPECT_FLOAT_EQ (freq.getRangeStart(), 1.0f / 256.0f);
    EXPECT_FLOAT_EQ (freq.getRangeEnd(), 0.5f);
}

TEST_F (TremoloTest, GainIsHalfAtZeroDepthAndNeverBelowZeroAtFullDepth)
{
    TremoloProcessor tremolo;
    prepare (tremolo);

    // Depth 0: every sample halved, from the first block on.
    tremolo.getParamAt (1)->setPlainValue (0.0f);
    const auto input = signals::noise (2048, 2, 0.9f, 5);
    const auto halved = run (tremolo, input);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < 2048; ++i)
            ASSERT_FLOAT_EQ (halved.getSample (channel, i), 0.5f * input.getSample (channel, i)) << i;

    // Full depth, a 10 Hz sine in Hz: the gain is 0.5 x 0.7079 x sine where the sine is positive and
    // silence where it is negative (the level rests at 0 instead of flipping the signal).
    TremoloProcessor full;
    prepare (full);
    auto& freq = *full.getParamAt (2);
    freq.getValueObject()->setBeatType (0);
    freq.setPlainValue (10.0f);
    full.getParamAt (1)->setPlainValue (100.0f);

    const auto gain = run (full, signals::dc (44100, 2, 1.0f));
    const auto increment = juce::MathConstants<double>::twoPi * 10.0 / 44100.0;
    int silent = 0, expectedSilent = 0;

    for (int i = 1024; i < 44100; ++i)
    {
        const auto expected = juce::jmax (0.0, 0.5 * std::pow (10.0, -3.0 / 20.0) * std::sin ((i + 1) * increment));
        ASSERT_NEAR (gain.getSample (0, i), expected, 2.0e-3) << i;
        ASSERT_EQ (gain.getSample (1, i), gain.getSample (0, i)) << i;
        silent += gain.getSample (0, i) == 0.0f ? 1 : 0;
        expectedSilent += expected == 0.0 ? 1 : 0;
    }

    // Silence exactly through the lower halves of the wave (give or take the samples at a crossing).
    EXPECT_NEAR (silent, expectedSilent, 200);
    EXPECT_NEAR (measure::peak (gain, 0, 1024), 0.354, 0.002);
}

TEST_F (TremoloTest, TempoModeRealignsTheLfoWithTheBarAtEveryBlock)
{
    TremoloProcessor tremolo;
    prepare (tremolo);
    tremolo.getParamAt (2)->getValueObject()->setValue (0.25f); // 22050 samples a cycle at 120 bpm
    auto& generator = tremolo.getLfo().getGenerator();
    const auto increment = juce::MathConstants<double>::twoPi * 2.0 / 44100.0;

    // Wherever the transport (re)starts, the block begins at the bar position and runs on from it.
    // (Each restart lies less than 15000 samples of LFO ahead, the most one block moves it.)
    for (const auto ppq : {0.5, 1.0, 0.25, 0.5})
    {
        setTransport (true, 120.0, ppq);
        run (tremolo, signals::dc (512, 2, 1.0f));

        const auto expected = std::fmod ((ppq * 22050.0 + 512.0) * increment, juce::MathConstants<double>::twoPi);
        EXPECT_NEAR (generator.phase.load(), expected, 2.0e-3) << ppq;
    }
}

} // namespace TremoloTests
