/*
 * Checks an effect built from a graphic equaliser and two switchable stages, a low-pass filter and
 * a saturating limiter. The audio tests mostly run the same input through two effects that differ
 * in one switch and compare the outputs, so the equaliser's own colour drops out and the stage
 * under test is left. Elsewhere the reference is a separate equaliser or its computed response.
 * The effect has its own band gains and Q and hands them to the equaliser inside it, partly
 * through listeners, so messages have to run before the inner equaliser is read.
 */
#include "dsp/SoftClip.h"
#include "effects/dynamics/ChilteraProcessor.h"
#include "parameters/MidiParam.h"
#include "tests/effects/dynamics/DriveTestSupport.h"
#include "tests/support/MessageLoop.h"

#include <cmath>

namespace ChilteraTests
{

using namespace gravik::test;

class ChilteraTest : public DriveEffectTest
{
protected:
    std::unique_ptr<ChilteraProcessor> make (bool limit, bool filter, double sampleRate = 44100.0)
    {
        auto chiltera = std::make_unique<ChilteraProcessor>();
        prepare (*chiltera, sampleRate);
        // The effect starts disabled, so a test that wants sound through it has to switch it on.
        // The values go in after prepare, so an effect that is already prepared has to pick them
        // up.
        chiltera->getParam (ChilteraProcessor::enabledParam).setPlainValue (1.0f);
        chiltera->getParam (ChilteraProcessor::limitParam).setPlainValue (limit ? 1.0f : 0.0f);
        chiltera->getParam (ChilteraProcessor::filterParam).setPlainValue (filter ? 1.0f : 0.0f);
        return chiltera;
    }
};

TEST_F (ChilteraTest, StartsOffWithTheFilterOnAndTheLimiterOff)
{
    ChilteraProcessor chiltera;
    // These five names cover the parameters ahead of the band gains, so firstBandParam may be at
    // most 5, or the loop below would read past the array.
    const char* names[] = {"Enabled", "Mix", "Limit", "Q", "Filter"};
    ASSERT_EQ (chiltera.getNumParams(), ChilteraProcessor::numParams);
    for (int i = 0; i < ChilteraProcessor::firstBandParam; ++i)
        EXPECT_EQ (chiltera.getParamAt (i)->getName (100), names[i]);

    // Then the equaliser's band gains in its order, under its names and state keys.
    auto& equaliser = chiltera.getEqualiser();
    for (int band = 0; band < GraphicEQProcessor::bandCount; ++band)
    {
        EXPECT_EQ (chiltera.getBandParam (band).getName (100), equaliser.getBandParam (band).getName (100));
        EXPECT_EQ (chiltera.getBandParam (band).getIdentifier(), equaliser.getBandParam (band).getIdentifier());
    }
    EXPECT_EQ (chiltera.getBandParam (0).getName (100), "Freq 20");

    EXPECT_EQ (chiltera.getParam (ChilteraProcessor::enabledParam).getPlainValue(), 0.0f);
    EXPECT_EQ (chiltera.getParam (ChilteraProcessor::limitParam).getPlainValue(), 0.0f);
    EXPECT_EQ (chiltera.getParam (ChilteraProcessor::filterParam).getPlainValue(), 1.0f);
    EXPECT_NEAR (chiltera.getParam (ChilteraProcessor::qParam).getPlainValue(), 0.70710677f, 1.0e-6f);
}

// The input of 4 shows that the clipper holds what lies above full scale: saturate gives tanh (4)
// / tanh (1) = 1.312, and the bare cubic would turn that back down to 0.839, yet 1 is expected.
TEST_F (ChilteraTest, LimitSaturatesThenSoftClips)
{
    struct Case
    {
        float in, out;
    };

    // tanh (x) / tanh (1), then 1.5 (y - y^3 / 3): 0.5 -> 0.6068 -> 0.7985; full scale stays full scale.
    for (const auto& c :
         {Case{0.5f, 0.79848f}, Case{-0.5f, -0.79848f}, Case{1.0f, 1.0f}, Case{4.0f, 1.0f}, Case{0.0f, 0.0f}})
        EXPECT_NEAR (SoftClip::apply (ChilteraProcessor::saturate (c.in, 0.0f)), c.out, 1.0e-4f) << c.in;

    EXPECT_NEAR (ChilteraProcessor::saturate (0.5f, 0.0f), 0.6068f, 1.0e-4f);
    // The second argument may bend the curve but must not move full scale: at 12 an input of 1
    // still maps to 1.
    EXPECT_NEAR (ChilteraProcessor::saturate (1.0f, 12.0f), 1.0f, 1.0e-6f);

    // In the effect the stage works on the equaliser's output, sample by sample.
    auto plain = make (false, false);
    auto limited = make (true, false);
    const auto input = signals::noise (4096, 2, 0.9f, 12);
    // With both switches off the output is the equaliser's, which a later test establishes, so it
    // stands in here for the limiter's input.
    const auto equalised = run (*plain, input);
    const auto output = run (*limited, input);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_NEAR (output.getSample (channel, i),
                         SoftClip::apply (ChilteraProcessor::saturate (equalised.getSample (channel, i), 0.0f)),
                         1.0e-5f)
                << i;
}

TEST_F (ChilteraTest, FilterIsATwoPoleLowPassAtEightKilohertz)
{
    for (const auto rate : {44100.0, 48000.0})
    {
        auto plain = make (false, false, rate);
        auto filtered = make (false, true, rate);
        // The response takes frequency as a fraction of the sample rate, 8000 / 44100 = 0.1814 at
        // the first rate. A gain of sqrt (0.5) is 3.01 dB down, and that point must stay at 8 kHz
        // when the rate changes.
        EXPECT_NEAR (std::abs (filtered->getLowPassDesign().response (8000.0 / rate)), std::sqrt (0.5), 1.0e-6);

        // Measured against the equaliser's own output: 1 kHz passes, 16 kHz is at least 12 dB down.
        for (const auto& [frequency, lowest, highest] :
             {std::tuple{1000.0, 0.98, 1.01}, std::tuple{8000.0, 0.68, 0.73}, std::tuple{16000.0, 0.0, 0.25}})
        {
            const auto input = signals::sine (frequency, rate, 16384, 2, 0.25f);
            // Dividing by the plain run cancels the equaliser's gain at this frequency. At 8 kHz
            // the bounds 0.68 and 0.73 bracket 0.7071; at 16 kHz the upper bound 0.25 is -12.04
            // dB.
            const auto gain =
                measure::rms (run (*filtered, input), 0, 8192) / measure::rms (run (*plain, input), 0, 8192);
            EXPECT_GE (gain, lowest) << frequency;
            EXPECT_LE (gain, highest) << frequency;
        }
    }
}

TEST_F (ChilteraTest, WithBothSwitchesOffTheOutputIsTheEqualiserOutput)
{
    auto chiltera = make (false, false);
    // With the settings left at their defaults, a value that never reached the inner equaliser
    // would go unnoticed, hence one deep cut, one boost and a changed Q.
    chiltera->getBandParam (4).setPlainValue (-100.0f);
    chiltera->getBandParam (20).setPlainValue (9.0f);
    chiltera->getParam (ChilteraProcessor::qParam).setPlainValue (2.0f);

    GraphicEQProcessor equaliser; // prepared before its settings move, like the effect's
    prepare (equaliser);
    equaliser.getBandParam (4).setPlainValue (-100.0f);
    equaliser.getBandParam (20).setPlainValue (9.0f);
    equaliser.getParamAt (GraphicEQProcessor::qParam)->setPlainValue (2.0f);
    pumpMessages (40); // the Q reaches both equalisers' filters through their listeners

    // Blocks longer than prepared, too: they run in pieces.
    const auto input = signals::noise (8192, 2, 0.5f, 8);
    const auto expected = run (equaliser, input);
    // The reference above runs in the default blocks and this one in a mix of sizes, so equality
    // also means that the result does not depend on how the input is cut.
    const auto output = run (*chiltera, input, {512, 1500, 77});
    EXPECT_NEAR (chiltera->getEqualiser().getAppliedQ(), 2.0f, 1.0e-6f);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_NEAR (output.getSample (channel, i), expected.getSample (channel, i), 1.0e-6f) << i;
}

TEST_F (ChilteraTest, BandControlsCutTheirBand)
{
    // A sine in the middle of band 15 against one far above it, band 15 silenced: measured levels
    // follow the equaliser's designed response.
    constexpr double rate = 44100.0;
    constexpr int band = 15;
    // The geometric mean is the middle on a logarithmic scale. Band 15 lies between frequency
    // entries 14 and 15, so entry 15 alone would be its edge.
    const auto centre =
        std::sqrt (GraphicEQProcessor::bandFrequency (band - 1) * GraphicEQProcessor::bandFrequency (band));
    const auto far = GraphicEQProcessor::bandFrequency (band + 8);

    auto levelAt = [&] (double frequency, float decibels)
    {
        // A new effect for each measurement keeps filter memory out of the next one. Of the two
        // seconds run, the first is left for settling and the second is measured.
        auto chiltera = make (false, false, rate);
        chiltera->getBandParam (band).setPlainValue (decibels);
        const auto rounded = std::round (frequency); // whole periods in a second
        const auto output = run (*chiltera, signals::sine (rounded, rate, 88200, 2, 0.25f));
        return harmonicAmplitude (output, 0, rounded, rate, 1, 44100, 44100);
    };

    // The design function takes linear gains, 1 for 0 dB and 0 for a silent band, while the band
    // parameters take decibels.
    std::vector<float> gains (GraphicEQProcessor::bandCount, 1.0f);
    const auto q = 0.70710677;
    for (const auto frequency : {centre, far})
    {
        const auto rounded = std::round (frequency);
        const auto flatDesign = std::abs (GraphicEQProcessor::designResponse (gains, q, rounded, rate));
        auto cutGains = gains;
        cutGains[(size_t) band] = 0.0f;
        const auto cutDesign = std::abs (GraphicEQProcessor::designResponse (cutGains, q, rounded, rate));

        const auto flat = levelAt (frequency, 0.0f);
        const auto cut = levelAt (frequency, -100.0f);
        // 0.25 is the sine's amplitude, so the quotient is measured gain over designed gain, and 0
        // dB means that they agree.
        EXPECT_NEAR (measure::toDecibels (flat / (0.25 * flatDesign)), 0.0, 0.3) << rounded;
        EXPECT_NEAR (measure::toDecibels (cut / flat), measure::toDecibels (cutDesign / flatDesign), 0.5) << rounded;
        if (frequency == centre)
            EXPECT_LT (measure::toDecibels (cut / flat), -2.0) << "the band's own frequency drops";
        else
            EXPECT_NEAR (measure::toDecibels (cut / flat), 0.0, 0.5) << "far above the band nothing changes";
    }
}

TEST_F (ChilteraTest, StateCarriesTheEqualiserAndLoadsOlderStatesWithACompressor)
{
    ChilteraProcessor stored;
    stored.getBandParam (7).setPlainValue (-12.0f);
    stored.getParam (ChilteraProcessor::qParam).setPlainValue (3.0f);
    stored.getParam (ChilteraProcessor::limitParam).setPlainValue (1.0f);
    settle (stored);

    auto tree = stored.createStateTree (false);
    ASSERT_TRUE (tree.getChildWithName (stored.getEqualiser().getStateId()).isValid());
    // States written with the idle inner compressor carry its child as well.
    tree.addChild (juce::ValueTree ("Compressor").setProperty ("Threshold", -20.0f, nullptr), 0, nullptr);

    ChilteraProcessor restored;
    // The extra child sits at index 0, ahead of the equaliser's, so loading must not depend on the
    // position of a child in the tree.
    restored.applyStateTree (tree, false);
    settle (restored);
    // The gain has to arrive in two places, the effect's own parameter and the inner equaliser's,
    // so both processors settle before either is read.
    settle (restored.getEqualiser());

    EXPECT_FLOAT_EQ (restored.getBandParam (7).getPlainValue(), -12.0f);
    EXPECT_FLOAT_EQ (restored.getEqualiser().getBandParam (7).getPlainValue(), -12.0f);
    EXPECT_NEAR (restored.getEqualiser().getParamAt (GraphicEQProcessor::qParam)->getPlainValue(), 3.0f, 1.0e-5f);
    EXPECT_EQ (restored.getParam (ChilteraProcessor::limitParam).getPlainValue(), 1.0f);
}

} // namespace ChilteraTests
