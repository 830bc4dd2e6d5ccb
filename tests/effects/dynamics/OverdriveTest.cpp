#include "dsp/SoftClip.h"
#include "effects/dynamics/OverdriveProcessor.h"
#include "parameters/MidiParam.h"
#include "tests/effects/dynamics/DriveTestSupport.h"

#include <cmath>

using namespace gravik::test;

class OverdriveTest : public DriveEffectTest
{
protected:
    /** A prepared overdrive, switched on. */
    std::unique_ptr<OverdriveProcessor> makeOn (double sampleRate = 44100.0)
    {
        auto overdrive = std::make_unique<OverdriveProcessor>();
        prepare (*overdrive, sampleRate);
        overdrive->getParam (OverdriveProcessor::enabledParam).setPlainValue (1.0f);
        return overdrive;
    }
};

TEST_F (OverdriveTest, NewOverdriveIsOffAndPassesAudioUntouched)
{
    OverdriveProcessor overdrive;
    prepare (overdrive);
    EXPECT_EQ (overdrive.getParam (OverdriveProcessor::enabledParam).getPlainValue(), 0.0f);
    EXPECT_EQ (overdrive.getParam (OverdriveProcessor::mixParam).getPlainValue(), 100.0f);
    overdrive.getParam (OverdriveProcessor::distBParam).setPlainValue (100.0f);
    overdrive.getParam (OverdriveProcessor::preGainParam).setPlainValue (24.0f);

    const auto input = signals::noise (2048, 2, 0.9f, 4);
    const auto output = run (overdrive, input);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < 2048; ++i)
            ASSERT_EQ (output.getSample (channel, i), input.getSample (channel, i));

    EXPECT_EQ (overdrive.scopeRing.getNumReady(), 0);
}

TEST_F (OverdriveTest, ParametersInTheirOrderWithTheirRanges)
{
    OverdriveProcessor overdrive;
    const char* names[] = {"Enabled", "Mix", "Pre Gain", "Fatten", "Dist B",    "Dist C", "Dist D", "Dist E",
                           "Lo",      "Mid", "Mid-Hi",   "Hi",     "Threshold", "Ratio",  "Gain"};
    ASSERT_EQ (overdrive.getNumParams(), OverdriveProcessor::numParams);
    for (int i = 0; i < OverdriveProcessor::numParams; ++i)
        EXPECT_EQ (overdrive.getParamAt (i)->getName (100), names[i]);

    auto& preGain = overdrive.getParam (OverdriveProcessor::preGainParam);
    EXPECT_EQ (preGain.getRangeStart(), -100.0f);
    EXPECT_EQ (preGain.getRangeEnd(), 24.0f);
    preGain.setValueNotifying (0.5f, false, 0.0);
    EXPECT_NEAR (preGain.getPlainValue(), 0.0f, 1.0e-3f) << "0 dB in the middle of the control";

    // "Fatten" puts 25 % in the middle: the normalised amount is (percent / 100)^0.5.
    auto& fattenAmount = overdrive.getParam (OverdriveProcessor::fattenParam);
    fattenAmount.setPlainValue (25.0f);
    EXPECT_NEAR (fattenAmount.getNormalisedValue(), 0.5f, 1.0e-5f);
}

TEST_F (OverdriveTest, FattenBendsTowardRootsOfTheSample)
{
    struct Case
    {
        float x, amount, out;
    };

    for (const auto& c : {Case{0.125f, 1.0f, 0.5f}, Case{-0.125f, 1.0f, -0.5f}, Case{0.25f, 0.5f, 0.5f},
                          Case{0.3f, 0.0f, 0.3f}, Case{0.0f, 1.0f, 0.0f}, Case{1.0f, 0.7f, 1.0f}})
        EXPECT_NEAR (OverdriveProcessor::fatten (c.x, c.amount), c.out, 1.0e-6f) << c.x << " at " << c.amount;
}

TEST_F (OverdriveTest, WithoutHarmonicsTheOutputIsTheSoftClippedInput)
{
    auto overdrive = makeOn();
    const auto input = signals::sweep (20.0, 15000.0, 44100.0, 8192, 2, 1.4f);
    const auto output = run (*overdrive, input);

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_NEAR (output.getSample (channel, i), SoftClip::apply (input.getSample (channel, i)), 1.0e-6f) << i;
}

TEST_F (OverdriveTest, SecondHarmonicIsAddedWithoutItsDcOffset)
{
    // 1 kHz at 48 kHz; 0.4 soft-clips to a nearly pure 0.568 sine whose order-2 shaping carries a DC
    // offset of 0.32 that the 5 Hz blocker takes out.
    constexpr double rate = 48000.0;
    auto plain = makeOn (rate);
    auto driven = makeOn (rate);
    driven->getParam (OverdriveProcessor::distBParam).setPlainValue (100.0f);

    const auto input = signals::sine (1000.0, rate, 4 * 48000, 2, 0.4f);
    const auto reference = run (*plain, input);
    const auto output = run (*driven, input);

    const int start = 3 * 48000, length = 48000; // the blocker has settled after 3 s
    const auto h2Plain = harmonicAmplitude (reference, 0, 1000.0, rate, 2, start, length);
    const auto h2 = harmonicAmplitude (output, 0, 1000.0, rate, 2, start, length);

    EXPECT_LT (h2Plain, 1.0e-3);
    EXPECT_GT (h2, 0.2) << "order 2 of a 0.568 sine is a 0.32 second harmonic, soft-clipped";
    EXPECT_NEAR (harmonicAmplitude (output, 0, 1000.0, rate, 0, start, length), 0.0, 2.0e-3);
    EXPECT_NEAR (harmonicAmplitude (output, 0, 1000.0, rate, 1, start, length),
                 harmonicAmplitude (reference, 0, 1000.0, rate, 1, start, length), 0.02);
}

TEST_F (OverdriveTest, DcBlockerIsThreeDecibelsDownAtFiveHertz)
{
    for (const auto rate : {44100.0, 48000.0, 96000.0})
    {
        auto overdrive = makeOn (rate);
        const auto& design = overdrive->getDcBlockerDesign();
        EXPECT_NEAR (std::abs (design.response (5.0 / rate)), std::sqrt (0.5), 1.0e-4) << rate;
        EXPECT_NEAR (std::abs (design.response (0.0)), 0.0, 1.0e-9);
        EXPECT_NEAR (std::abs (design.response (100.0 / rate)), 1.0, 1.0e-3);
    }
}

TEST_F (OverdriveTest, GainsInDecibelsAndSilenceAtTheBottom)
{
    const auto input = signals::sine (440.0, 44100.0, 4096, 2, 0.01f);

    auto unity = makeOn();
    const auto reference = run (*unity, input);

    auto loud = makeOn();
    loud->getParam (OverdriveProcessor::gainParam).setPlainValue (24.0f);
    const auto louder = run (*loud, input);
    EXPECT_NEAR (measure::rms (louder, 0) / measure::rms (reference, 0), 15.8489, 0.01);

    auto muted = makeOn();
    muted->getParam (OverdriveProcessor::preGainParam).setPlainValue (-100.0f);
    const auto silence = run (*muted, signals::noise (4096, 2, 1.0f, 2));
    EXPECT_EQ (measure::peak (silence, 0), 0.0);
    EXPECT_EQ (measure::peak (silence, 1), 0.0);
}

TEST_F (OverdriveTest, ScopeTakesEveryTenthSampleFromThePhaseOn)
{
    auto overdrive = makeOn();
    const auto input = signals::noise (3 + 512, 2, 0.5f, 9);

    // A block of 3 takes nothing and leaves the phase at 3; the next 512 give indices 3 .. 493.
    const auto output = run (*overdrive, input, {3, 512});
    EXPECT_EQ (overdrive->scopeRing.getNumReady(), 50);

    float values[64];
    ASSERT_EQ (overdrive->scopeRing.read (values, 64), 50);
    for (int k = 0; k < 50; ++k)
    {
        const auto index = 3 + 3 + 10 * k;
        ASSERT_FLOAT_EQ (values[k], 0.5f * output.getSample (0, index) + 0.5f * output.getSample (1, index)) << k;
    }

    // Phase 5 now: a block of 12 takes indices 5 only.
    run (*overdrive, signals::noise (12, 2, 0.5f, 1));
    EXPECT_EQ (overdrive->scopeRing.getNumReady(), 0) << "(12 - 5) / 10 truncates to 0";
}

TEST_F (OverdriveTest, MonoBlockIsDrivenAsChannelZero)
{
    auto stereo = makeOn();
    auto mono = makeOn();
    for (auto* overdrive : {stereo.get(), mono.get()})
    {
        overdrive->getParam (OverdriveProcessor::distCParam).setPlainValue (60.0f);
        overdrive->getParam (OverdriveProcessor::fattenParam).setPlainValue (30.0f);
    }

    auto both = signals::noise (4096, 2, 0.6f, 5);
    both.copyFrom (1, 0, both, 0, 0, 4096);
    juce::AudioBuffer<float> single (1, 4096);
    single.copyFrom (0, 0, both, 0, 0, 4096);

    const auto fromStereo = run (*stereo, both);
    const auto fromMono = run (*mono, single);
    for (int i = 0; i < 4096; ++i)
        ASSERT_FLOAT_EQ (fromMono.getSample (0, i), fromStereo.getSample (0, i)) << i;
}

TEST_F (OverdriveTest, LoadingRestoresThePreGainDefinition)
{
    OverdriveProcessor overdrive;
    auto& preGain = overdrive.getParam (OverdriveProcessor::preGainParam);
    preGain.getValueObject()->setRangeOfMode (-300.0f, 60.0f);
    preGain.setSkew (1.0f);

    overdrive.loadExtraState (juce::ValueTree ("state"));
    EXPECT_EQ (preGain.getRangeStart(), -100.0f);
    EXPECT_EQ (preGain.getRangeEnd(), 24.0f);
    EXPECT_EQ (preGain.getLabel(), "dB");
    preGain.setValueNotifying (0.5f, false, 0.0);
    EXPECT_NEAR (preGain.getPlainValue(), 0.0f, 1.0e-3f);
}
