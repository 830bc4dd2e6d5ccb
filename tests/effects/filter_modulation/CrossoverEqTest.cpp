/*
 * Checks two equalisers that split or filter the signal into bands and add them up with a gain per
 * band. The main method is to send sines through the processor and compare the measured level with
 * the level of the complex response it reports. Other tests compare coefficients with JUCE's own
 * designs, follow gain ramps sample by sample, and check parameter names, ranges and the display
 * curve. Ramp tests first run audio until the filters and gains are at rest, since they compare
 * with an exact straight line.
 */
#include "effects/filter_modulation/GraphicEQProcessor.h"
#include "effects/filter_modulation/MultiBandEQProcessor.h"
#include "parameters/MidiParam.h"
#include "tests/effects/filter_modulation/EffectTestSupport.h"
#include "tests/effects/filter_modulation/SineResponse.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>

namespace CrossoverEqTests
{

using namespace gravik::test;

/** The measured level at 20 frequencies against the level of the design's complex response. */
template <typename Processor>
void expectResponseMatchesDesign (Processor& eq, double sampleRate)
{
    // The frequency goes to getResponse in Hz, so the processor must already be prepared at the
    // same rate that is passed in here. Measuring runs audio through the equaliser, which is why
    // it is taken by non-const reference.
    for (const auto f : logFrequencies (30.0, 16000.0, 20))
    {
        const auto expected = decibels (eq.getResponse (f));
        const auto measured = measuredGainDb (eq, f, sampleRate);
        EXPECT_NEAR (measured, expected, 0.1) << f << " Hz";
    }
}

using MultiBandEQTest = EffectTest;
using GraphicEQTest = EffectTest;

TEST_F (MultiBandEQTest, ParametersKeepTheOrderOwnersWrapByIndex)
{
    MultiBandEQProcessor eq;
    const char* names[] = {"Mix", "Low", "Mid", "Mid Hi", "Hi", "Freq Lo", "Freq Hi"};
    ASSERT_EQ (eq.getNumParams(), MultiBandEQProcessor::numParams);
    for (int i = 0; i < eq.getNumParams(); ++i)
        EXPECT_EQ (eq.getParamAt (i)->getName (100), names[i]) << i;

    // Relies on the four band gains having consecutive indices from lowParam to hiParam.
    for (int i = MultiBandEQProcessor::lowParam; i <= MultiBandEQProcessor::hiParam; ++i)
    {
        auto& gain = *eq.getParamAt (i);
        EXPECT_EQ (gain.getLabel(), "dB");
        EXPECT_FLOAT_EQ (gain.getRangeStart(), -80.0f);
        EXPECT_FLOAT_EQ (gain.getRangeEnd(), 6.0f);
        EXPECT_FLOAT_EQ (gain.getPlainValue(), 0.0f);
        // On a linear scale from -80 to 6, 0 dB would sit at 80/86, about 0.93, so a position of
        // 0.5 shows that the control is skewed.
        EXPECT_NEAR (gain.getNormalisedValue(), 0.5f, 1.0e-4f); // 0 dB at the centre of the control
        EXPECT_NEAR (gain.getDefaultPlainValue(), 0.0f, 1.0e-3f);
    }

    EXPECT_NEAR (eq.getParam (MultiBandEQProcessor::freqLoParam).getPlainValue(), 200.0f, 0.01f);
    EXPECT_NEAR (eq.getParam (MultiBandEQProcessor::freqHiParam).getPlainValue(), 8000.0f, 0.1f);
}

TEST_F (MultiBandEQTest, CrossoversAreTheFrameworksButterworthSections)
{
    MultiBandEQProcessor eq;
    prepare (eq, 48000.0);

    const auto& bands = eq.getBands();
    // Three crossovers separate four bands. Crossover c is the low pass at the top of band c and
    // the high pass at the bottom of band c + 1, and both are designed at the same frequency.
    for (int c = 0; c < 3; ++c)
    {
        const auto f = (float) MultiBandEQProcessor::crossovers[(size_t) c];
        SCOPED_TRACE (f);
        const auto low = juce::dsp::IIR::Coefficients<float>::makeLowPass (48000.0, f);
        const auto high = juce::dsp::IIR::Coefficients<float>::makeHighPass (48000.0, f);

        auto expectSame = [] (const Dsp::Biquad* ours, const juce::dsp::IIR::Coefficients<float>& theirs)
        {
            // Stops the lambda before a missing section is dereferenced.
            ASSERT_NE (ours, nullptr);
            // JUCE stores the coefficients already divided by a0, in the order b0, b1, b2, a1, a2,
            // so five values describe the section. They are floats, hence a tolerance instead of
            // an exact match.
            const auto* k = theirs.getRawCoefficients();
            const double expected[] = {k[0], k[1], k[2], k[3], k[4]};
            const double actual[] = {ours->b0, ours->b1, ours->b2, ours->a1, ours->a2};
            for (int i = 0; i < 5; ++i)
                EXPECT_NEAR (actual[i], expected[i], 2.0e-6) << "coefficient " << i;
        };

        expectSame (bands.getLowPass (c), *low);
        expectSame (bands.getHighPass (c + 1), *high);
    }

    // The outermost bands are open on one side: the lowest has no high pass and the highest no low
    // pass.
    EXPECT_EQ (bands.getHighPass (0), nullptr);
    EXPECT_EQ (bands.getLowPass (3), nullptr);
}

TEST_F (MultiBandEQTest, MeasuredResponseMatchesTheDesignAndFreqLoHiChangeNothing)
{
    MultiBandEQProcessor eq;
    // Boost, cut and the bottom of the range are mixed, so that a gain applied to the wrong band
    // would change the response.
    const float gains[] = {6.0f, -12.0f, 3.0f, -80.0f};
    for (int k = 0; k < 4; ++k)
        eq.getParamAt (MultiBandEQProcessor::lowParam + k)->setPlainValue (gains[k]);
    prepare (eq, 44100.0);

    expectResponseMatchesDesign (eq, 44100.0);

    // The stored crossover frequencies drive nothing.
    const auto input = signals::noise (8192, 2, 0.5f, 4);
    MultiBandEQProcessor other;
    for (int k = 0; k < 4; ++k)
        other.getParamAt (MultiBandEQProcessor::lowParam + k)->setPlainValue (gains[k]);
    // Both values are far from the defaults of 200 and 8000 Hz, so any influence on the filters
    // would show in the output.
    other.getParam (MultiBandEQProcessor::freqLoParam).setPlainValue (50.0f);
    other.getParam (MultiBandEQProcessor::freqHiParam).setPlainValue (15000.0f);
    // Gives a delayed reaction to the new frequencies time to happen before the two outputs are
    // compared.
    pumpMessages (20);

    MultiBandEQProcessor reference;
    for (int k = 0; k < 4; ++k)
        reference.getParamAt (MultiBandEQProcessor::lowParam + k)->setPlainValue (gains[k]);
    prepare (reference);
    prepare (other);

    const auto a = run (reference, input), b = run (other, input);
    // Both equalisers get the same gains, rate and input, so the samples must be equal to the last
    // bit.
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_EQ (a.getSample (channel, i), b.getSample (channel, i)) << i;
}

TEST_F (MultiBandEQTest, GainChangeRampsOverTenMillisecondsWithoutASeamBetweenBlocks)
{
    MultiBandEQProcessor eq;
    prepare (eq, 44100.0, 256);

    // Only the low band passes a constant, at exactly its gain once the filters have settled.
    const auto dc = signals::dc (256, 2, 1.0f);
    // 200 blocks of 256 are 51200 samples, over a second at 44100 Hz, which leaves the output
    // resting at 1 before the gain moves.
    for (int b = 0; b < 200; ++b)
        run (eq, dc, {256});

    eq.getParam (MultiBandEQProcessor::lowParam).setPlainValue (-80.0f);
    const auto target = std::pow (10.0, -80.0 / 20.0);
    // The ramp takes 10 ms, or 441 samples at 44100 Hz, and falls from 1 to 0.0001 by about
    // 0.00227 per sample.
    const auto slope = (1.0 - target) / 441.0;

    std::vector<float> output;
    // Four blocks give 1024 samples. The ramp crosses the first seam at 256 and ends 185 samples
    // into the second block.
    for (int b = 0; b < 4; ++b)
    {
        const auto block = run (eq, dc, {256});
        output.insert (output.end(), block.getReadPointer (0), block.getReadPointer (0) + 256);
    }

    // A straight line over 441 samples, through the seam between the blocks, then the target.
    for (size_t i = 0; i < output.size(); ++i)
        ASSERT_NEAR (output[i], i < 441 ? 1.0 - slope * (double) i : target, 1.0e-4) << i;
    // The tolerance above is as large as the target itself and could not tell 0.0001 from silence,
    // so the resting part is checked again more tightly.
    for (size_t i = 441; i < output.size(); ++i)
        ASSERT_NEAR (output[i], target, 1.0e-6) << i;
}

TEST_F (MultiBandEQTest, DisplayCurveFollowsTheBandGains)
{
    MultiBandEQProcessor eq;
    // Before prepare the curve reads zero at every point.
    for (int p = 0; p < MultiBandEQProcessor::curvePoints; ++p)
        EXPECT_EQ (eq.getCurvePoint (p), 0.0f);

    prepare (eq);
    const auto before = eq.getCurvePoint (MultiBandEQProcessor::curvePoints - 1);
    const auto lowBefore = eq.getCurvePoint (0);
    EXPECT_GT (before, 0.0f);

    eq.getParam (MultiBandEQProcessor::hiParam).setPlainValue (-80.0f);
    run (eq, signals::noise (4096, 2, 0.1f), {512});

    // The display weighs each band's sum with the bands before it, so the low end moves a little too.
    EXPECT_LT (eq.getCurvePoint (MultiBandEQProcessor::curvePoints - 1), before - 0.25f);
    // The low end may drop, but by less than 15 percent: a start of 0.5 must stay above 0.425.
    EXPECT_LT (eq.getCurvePoint (0), lowBefore);
    EXPECT_GT (eq.getCurvePoint (0), 0.85f * lowBefore);
}

//==============================================================================
TEST_F (GraphicEQTest, BandParametersAreKeyedTestAndShownByTheirFrequency)
{
    GraphicEQProcessor eq;
    ASSERT_EQ (eq.getNumParams(), 2 + GraphicEQProcessor::bandCount);
    EXPECT_EQ (eq.getParamAt (GraphicEQProcessor::mixParam)->getName (100), "Mix");
    EXPECT_FLOAT_EQ (eq.getParamAt (GraphicEQProcessor::mixParam)->getNormalisedValue(), 1.0f);

    auto& q = *eq.getParamAt (GraphicEQProcessor::qParam);
    EXPECT_EQ (q.getName (100), "Q");
    EXPECT_NEAR (q.getPlainValue(), 0.70710677f, 1.0e-6f);
    EXPECT_FLOAT_EQ (q.getRangeStart(), 0.1f);
    EXPECT_FLOAT_EQ (q.getRangeEnd(), 20.0f);

    // One entry per band in index order. The loop below indexes the table up to bandCount, so a
    // change in the number of bands needs a matching change here.
    const int shown[] = {20,   102,  194,  296,   410,   537,   679,   837,   1012, 1209, 1427,
                         1670, 1942, 2244, 2581,  2956,  3375,  3841,  4361,  4940, 5586, 6305,
                         7107, 8000, 8996, 10105, 11342, 12720, 14255, 15967, 17874};
    for (int k = 0; k < GraphicEQProcessor::bandCount; ++k)
    {
        auto& band = eq.getBandParam (k);
        EXPECT_EQ (band.getIdentifier().toString(), "test" + juce::String (k));
        EXPECT_EQ (band.getName (100), "Freq " + juce::String (shown[k]));
        EXPECT_EQ (band.getLabel(), "dB");
        EXPECT_FLOAT_EQ (band.getRangeStart(), -100.0f);
        EXPECT_FLOAT_EQ (band.getRangeEnd(), 20.0f);
        EXPECT_NEAR (band.getNormalisedValue(), 0.5f, 1.0e-4f);
    }
}

TEST_F (GraphicEQTest, MeasuredResponseMatchesTheDesignAtTheQTheNextBlockTakesUp)
{
    GraphicEQProcessor eq;
    // Bands 3, 10, 17 and 24 are put at the bottom of the range. The others get whole values from
    // -9 to 9 dB that jump between neighbours: bands 0, 1 and 2 get -9, -4 and 1.
    for (int k = 0; k < GraphicEQProcessor::bandCount; ++k)
        eq.getBandParam (k).setPlainValue (k % 7 == 3 ? -100.0f : (float) ((k * 5) % 19 - 9));
    prepare (eq, 48000.0);
    EXPECT_NEAR (eq.getAppliedQ(), 0.70710677f, 1.0e-6f);

    // A Q change reaches the filters at the start of the next block, with no message-thread pass;
    // nothing is redesigned between blocks.
    eq.getParamAt (GraphicEQProcessor::qParam)->setPlainValue (2.5f);
    // Directly after the parameter change the old Q must still be in use; the block run below is
    // what takes up the new one.
    EXPECT_NEAR (eq.getAppliedQ(), 0.70710677f, 1.0e-6f);
    run (eq, signals::noise (512, 2, 0.1f), {512});
    EXPECT_FLOAT_EQ (eq.getAppliedQ(), 2.5f);

    expectResponseMatchesDesign (eq, 48000.0);
}

TEST_F (GraphicEQTest, BandsAtTheBottomAreSilentAndARaisedBandRampsFromZero)
{
    const auto rate = 48000.0;
    const auto silence = signals::dc (1024, 2, 0.0f);
    // The tone lies slightly below the centre of band 12, near 1845 Hz, and serves as input for
    // both the raised and the reference equaliser.
    const auto tone = signals::sine (GraphicEQProcessor::bandFrequency (12) * 0.95, rate, 2048);

    // Builds an equaliser with all bands but number 12 at the bottom, then runs 1024 samples of
    // silence. That is longer than the 480-sample ramp, so a gain still moving after the setup
    // comes to rest without putting signal into the filters.
    auto makeEq = [&] (float bandTwelve)
    {
        auto eq = std::make_unique<GraphicEQProcessor>();
        for (int k = 0; k < GraphicEQProcessor::bandCount; ++k)
            eq->getBandParam (k).setPlainValue (k == 12 ? bandTwelve : -100.0f);
        prepare (*eq, rate);
        run (*eq, silence, {512});
        return eq;
    };

    // Every band at -100 dB: nothing passes.
    auto silent = makeEq (-100.0f);
    const auto nothing = run (*silent, tone, {512});
    // The match is exact: -100 dB taken as an ordinary gain would be 0.00001 and leave a faint
    // tone, so the bottom of the range has to mean a gain of zero.
    EXPECT_EQ (measure::peak (nothing, 0), 0.0);
    EXPECT_EQ (measure::peak (nothing, 1), 0.0);

    // Raised to 0 dB, the band's gain climbs linearly from 0 over 10 ms (480 samples).
    silent->getBandParam (12).setPlainValue (0.0f);
    // This instance has already been given the tone once while muted, whereas the reference has
    // heard silence only. The match below therefore also needs the muted band to start without
    // leftovers from that earlier pass.
    const auto raised = run (*silent, tone, {512});

    auto open = makeEq (0.0f);
    const auto reference = run (*open, tone, {512});

    for (int i = 0; i < 512; ++i)
    {
        // Sample 0 has gain 0, sample 240 has 0.5, and from sample 480 the gain is held at 1.
        const auto expectedGain = juce::jmin (1.0, i / 480.0);
        ASSERT_NEAR (raised.getSample (0, i), expectedGain * reference.getSample (0, i), 2.0e-5) << i;
    }
    for (int i = 512; i < tone.getNumSamples(); ++i)
        ASSERT_NEAR (raised.getSample (0, i), reference.getSample (0, i), 1.0e-6) << i;
}

} // namespace CrossoverEqTests
