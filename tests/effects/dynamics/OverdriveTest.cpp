/*
 * These tests check the overdrive as a chain: pre gain, fattening and harmonic shaping, a soft
 * clip, then an inner equaliser and an inner compressor whose settings the overdrive partly
 * exposes as its own. Many tests isolate one stage by setting the compressor's ratio to 0 or by
 * comparing with a second overdrive that differs in one control. The state tests rely on the inner
 * stages applying their parts of a loaded state on their own threads, so they pump messages or
 * settle each processor before reading it. The remaining tests cover the scope feed, mono blocks
 * and restoring a parameter's range.
 */
#include "dsp/SoftClip.h"
#include "effects/dynamics/OverdriveProcessor.h"
#include "parameters/MidiParam.h"
#include "plugin_base/PlugLoadSave.h"
#include "plugin_base/StateBlockCoding.h"
#include "tests/effects/dynamics/DriveTestSupport.h"
#include "tests/effects/dynamics/DynamicsTestSupport.h"

#include <cmath>

namespace OverdriveTests
{

using namespace gravik::test;

/** RMS of the last half of a channel: the compressor and the filters have settled. */
double tailRms (const juce::AudioBuffer<float>& buffer)
{
    // For 44100 samples this measures 22050 samples from index 22050, in channel 0 only. With an
    // odd length the last sample is left out.
    const auto half = buffer.getNumSamples() / 2;
    return measure::rms (buffer, 0, half, half);
}

class OverdriveTest : public DriveEffectTest
{
protected:
    /** A prepared overdrive, switched on. */
    std::unique_ptr<OverdriveProcessor> makeOn (double sampleRate = 44100.0)
    {
        // A new overdrive is off and would pass audio through unchanged, so a test of the sound
        // has to switch it on. The other parameters keep their defaults.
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
    // Full second-order shaping and 24 dB of pre gain would change the noise plainly if any stage
    // ran while the overdrive is off.
    overdrive.getParam (OverdriveProcessor::distBParam).setPlainValue (100.0f);
    overdrive.getParam (OverdriveProcessor::preGainParam).setPlainValue (24.0f);

    const auto input = signals::noise (2048, 2, 0.9f, 4);
    const auto output = run (overdrive, input);
    // Compared without tolerance: switched off, the samples must come out bit for bit equal, not
    // merely close.
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < 2048; ++i)
            ASSERT_EQ (output.getSample (channel, i), input.getSample (channel, i));

    // The scope must receive nothing while the overdrive is off.
    EXPECT_EQ (overdrive.scopeRing.getNumReady(), 0);
}

TEST_F (OverdriveTest, ParametersInTheirOrderWithTheirRanges)
{
    OverdriveProcessor overdrive;
    const char* names[] = {"Enabled", "Mix", "Pre Gain", "Fatten", "Dist B",    "Dist C", "Dist D", "Dist E",
                           "Lo",      "Mid", "Mid-Hi",   "Hi",     "Threshold", "Ratio",  "Gain"};
    // Asserted before the loop, because a wrong count would make the comparison by index
    // meaningless.
    ASSERT_EQ (overdrive.getNumParams(), OverdriveProcessor::numParams);
    for (int i = 0; i < OverdriveProcessor::numParams; ++i)
        EXPECT_EQ (overdrive.getParamAt (i)->getName (100), names[i]);

    auto& preGain = overdrive.getParam (OverdriveProcessor::preGainParam);
    EXPECT_EQ (preGain.getRangeStart(), -100.0f);
    EXPECT_EQ (preGain.getRangeEnd(), 24.0f);
    // A straight scale from -100 to 24 would have -38 dB in its middle, so reading 0 dB here shows
    // that the skew is in place.
    preGain.setValueNotifying (0.5f, false, 0.0);
    EXPECT_NEAR (preGain.getPlainValue(), 0.0f, 1.0e-3f) << "0 dB in the middle of the control";

    // "Fatten" puts 25 % in the middle: the normalised amount is (percent / 100)^0.5.
    auto& fattenAmount = overdrive.getParam (OverdriveProcessor::fattenParam);
    fattenAmount.setPlainValue (25.0f);
    EXPECT_NEAR (fattenAmount.getNormalisedValue(), 0.5f, 1.0e-5f);
}

// The expected values fit sign(x) * |x|^(1 / (1 + 2 * amount)). An amount of 1 is the cube root,
// so 0.125 gives 0.5; an amount of 0.5 is the square root, so 0.25 gives 0.5. An amount of 0
// changes nothing, and 0 and 1 are fixed points. The negative case shows that the sign is kept.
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

TEST_F (OverdriveTest, WithoutHarmonicsTheToneStagesReceiveTheSoftClippedInput)
{
    // With a ratio of 0 the compressor leaves levels alone, so the overdrive is the soft clip followed
    // by an equaliser at 0 dB: the same as running those stages on their own.
    auto overdrive = makeOn();
    overdrive->getParam (OverdriveProcessor::ratioParam).setPlainValue (0.0f);

    MultiBandEQProcessor equaliser;
    CompressorProcessor compressor;
    // The reference compressor needs the same ratio of 0, or it would turn down levels that the
    // overdrive leaves alone.
    compressor.getParam (CompressorProcessor::ratioParam).setPlainValue (0.0f);
    prepare (equaliser);
    prepare (compressor);

    // An amplitude of 1.4 goes beyond full scale, so the sweep exercises the bent part of the soft
    // clip as well as the linear one.
    const auto input = signals::sweep (20.0, 15000.0, 44100.0, 8192, 2, 1.4f);
    // The soft clip works in place, so it gets a copy; the untouched input is still needed for the
    // overdrive itself.
    auto expected = input;
    for (int channel = 0; channel < 2; ++channel)
        SoftClip::apply (expected.getWritePointer (channel), expected.getNumSamples());
    // The nesting gives the order of the stages: the equaliser runs first and the compressor takes
    // its output, after the clip.
    expected = run (compressor, run (equaliser, expected));

    const auto output = run (*overdrive, input);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_NEAR (output.getSample (channel, i), expected.getSample (channel, i), 1.0e-5f) << i;
}

TEST_F (OverdriveTest, ToneControlsAreTheEqualiserBandGains)
{
    // A quiet sine stays in the soft clip's linear part (x 1.5); ratio 0 keeps the compressor out.
    constexpr double rate = 44100.0;
    // Returns the amplitude of the fundamental in channel 1 over the second half of a one-second
    // tone. Each call builds a fresh overdrive, so neither filter memory nor an earlier band
    // setting carries over from one measurement to the next.
    auto levelAt = [&] (double frequency, OverdriveProcessor::ParamIndex band, float decibels)
    {
        auto overdrive = makeOn (rate);
        overdrive->getParam (OverdriveProcessor::ratioParam).setPlainValue (0.0f);
        overdrive->getParam (band).setPlainValue (decibels);
        const auto output = run (*overdrive, signals::sine (frequency, rate, 44100, 2, 0.02f));
        return harmonicAmplitude (output, 1, frequency, rate, 1, 22050, 22050); // whole periods at 2 Hz steps
    };

    // Each control moves its own band: the level measured at a frequency follows the equaliser's
    // designed response with that band at -24 dB.
    struct Case
    {
        OverdriveProcessor::ParamIndex control;
        int band;
        double frequency;
    };

    for (const auto& c :
         {Case{OverdriveProcessor::loParam, 0, 60.0}, Case{OverdriveProcessor::midParam, 1, 600.0},
          Case{OverdriveProcessor::midHiParam, 2, 1600.0}, Case{OverdriveProcessor::hiParam, 3, 8000.0}})
    {
        // The design function takes linear factors, not decibels: 1 is flat, and -24 dB becomes
        // 10^(-24/20), about 0.063.
        std::array<float, MultiBandEQProcessor::numBands> gains{1.0f, 1.0f, 1.0f, 1.0f};
        const auto flatDesign = std::abs (MultiBandEQProcessor::designResponse (gains, c.frequency, rate));
        gains[(size_t) c.band] = std::pow (10.0f, -24.0f / 20.0f);
        const auto cutDesign = std::abs (MultiBandEQProcessor::designResponse (gains, c.frequency, rate));

        const auto flat = levelAt (c.frequency, c.control, 0.0f);
        const auto cut = levelAt (c.frequency, c.control, -24.0f);
        // The sine of 0.02 leaves the clip at 0.02 * 1.5 = 0.03. Dividing by the flat design as
        // well takes out whatever the equaliser does at this frequency with its controls at 0 dB.
        EXPECT_NEAR (measure::toDecibels (flat / (0.03 * flatDesign)), 0.0, 0.3) << c.frequency << " Hz, flat";
        // Both sides are ratios of cut to flat, so the common gain of the other stages drops out
        // and only the effect of the one band is compared.
        EXPECT_NEAR (measure::toDecibels (cut / flat), measure::toDecibels (cutDesign / flatDesign), 0.5)
            << c.frequency << " Hz with its band at -24 dB";
        // Agreement with the design would also hold if neither moved, so a real cut of at least 5
        // dB is required too.
        EXPECT_LT (measure::toDecibels (cut / flat), -5.0) << c.frequency;
    }
}

TEST_F (OverdriveTest, ThresholdAndRatioTurnALoudSignalDownByWhatTheCurveSays)
{
    // A loud steady tone whose period (64 samples) fills the compressor's 128-sample RMS window
    // evenly, between the equaliser's crossovers. Its level at the compressor is measured with the compressor held open
    // (ratio 0); far enough above the threshold to be past the knee, the ratio takes away that share of the distance to
    // the threshold, and a threshold above the level leaves it alone.
    constexpr double rate = 44100.0;
    const auto input = signals::sine (rate / 64.0, rate, 44100, 2, 0.6f);

    // With the ratio at 0 this instance shows the level that reaches the compressor, after clip
    // and equaliser. The expected reductions are worked out from this measured level, not from the
    // input's.
    auto open = makeOn (rate);
    open->getParam (OverdriveProcessor::ratioParam).setPlainValue (0.0f);
    const auto levelDb = measure::toDecibels (tailRms (run (*open, input)));
    // The highest threshold that is meant to act is -24 dB, and adding the 12 dB knee gives the
    // -12 dB demanded here. Below that the straight-line formula would not apply.
    ASSERT_GT (levelDb, -12.0) << "the tone must stand past the knee (12 dB) above the thresholds below";

    struct Case
    {
        // The ratio is the share of the overshoot that is removed, from 0 for none towards 1 for
        // all of it, not an n:1 figure.
        float thresholdDb, ratio;
    };

    for (const auto& c : {Case{-30.0f, 0.5f}, Case{-30.0f, 0.9f}, Case{-24.0f, 0.25f}, Case{0.0f, 0.9f}})
    {
        SCOPED_TRACE (testing::Message() << "threshold " << c.thresholdDb << " dB, ratio " << c.ratio);
        auto squeezed = makeOn (rate);
        squeezed->getParam (OverdriveProcessor::thresholdParam).setPlainValue (c.thresholdDb);
        squeezed->getParam (OverdriveProcessor::ratioParam).setPlainValue (c.ratio);
        // The control is set on the overdrive and read on the inner compressor, so a broken link
        // shows up here rather than as a puzzling level further down.
        EXPECT_EQ (squeezed->getCompressor().getParam (CompressorProcessor::thresholdParam).getPlainValue(),
                   c.thresholdDb)
            << "the overdrive's control is the compressor's";
        EXPECT_EQ (squeezed->getCompressor().getParam (CompressorProcessor::ratioParam).getPlainValue(), c.ratio);

        // At a level of -6 dB, a threshold of -30 and a ratio of 0.5 give 0.5 * 24 = 12 dB. A
        // threshold of 0 and a ratio of 0.9 give -5.4, which jmax raises to 0 because the
        // compressor must not add gain.
        const auto expectedReduction = juce::jmax (0.0, (double) c.ratio * (levelDb - c.thresholdDb));
        const auto outputDb = measure::toDecibels (tailRms (run (*squeezed, input)));
        EXPECT_NEAR (levelDb - outputDb, expectedReduction, 0.5);

        pumpMessages (40); // the reading uses the curve that follows the parameters on the message thread
        // The meter reading has to agree with the reduction found in the audio, within the same
        // half decibel.
        EXPECT_NEAR (squeezed->getCompressor().getGainReductionDb (0), expectedReduction, 0.5);
    }
}

TEST_F (OverdriveTest, StateCarriesTheInnerStages)
{
    OverdriveProcessor stored;
    stored.getParam (OverdriveProcessor::loParam).setPlainValue (-12.0f);
    stored.getParam (OverdriveProcessor::thresholdParam).setPlainValue (-31.0f);
    // Settings the overdrive does not show travel with the inner stages' own states.
    stored.getCompressor().getParam (CompressorProcessor::kneeParam).setPlainValue (0.125f);
    stored.getCompressor().setCompressorMode (GainComputer::expandDownward);
    stored.getEqualiser().getParam (MultiBandEQProcessor::freqLoParam).setPlainValue (410.0f);
    settle (stored);
    // Read back after settling instead of assuming 410, so the later comparison uses the value the
    // equaliser really holds.
    const auto expectedFreqLo = stored.getEqualiser().getParam (MultiBandEQProcessor::freqLoParam).getPlainValue();

    const auto tree = stored.createStateTree (false);
    // Each inner stage's state is a child of the overdrive's tree, found under the stage's own
    // state id.
    EXPECT_TRUE (tree.getChildWithName (stored.getCompressor().getStateId()).isValid());
    EXPECT_TRUE (tree.getChildWithName (stored.getEqualiser().getStateId()).isValid());

    OverdriveProcessor restored;
    restored.applyStateTree (tree, false);
    // The overdrive settles first because it hands the inner stages their parts; each of them then
    // has to finish its own run before its parameters can be read.
    settle (restored);
    settle (restored.getCompressor());
    settle (restored.getEqualiser());

    EXPECT_FLOAT_EQ (restored.getParam (OverdriveProcessor::loParam).getPlainValue(), -12.0f);
    // The same -12 dB must appear on the overdrive's control and on the equaliser's band, so the
    // two have not drifted apart in the load.
    EXPECT_FLOAT_EQ (restored.getEqualiser().getParam (MultiBandEQProcessor::lowParam).getPlainValue(), -12.0f);
    EXPECT_FLOAT_EQ (restored.getCompressor().getParam (CompressorProcessor::thresholdParam).getPlainValue(), -31.0f);
    EXPECT_FLOAT_EQ (restored.getCompressor().getParam (CompressorProcessor::kneeParam).getPlainValue(), 0.125f);
    EXPECT_EQ (restored.getCompressor().getCompressorMode(), GainComputer::expandDownward);
    EXPECT_FLOAT_EQ (restored.getEqualiser().getParam (MultiBandEQProcessor::freqLoParam).getPlainValue(),
                     expectedFreqLo);
    // The test never sets the attack; a setting left alone must come through the load with its
    // value too.
    EXPECT_NEAR (restored.getCompressor().getParam (CompressorProcessor::attackParam).getPlainValue(), 0.25f, 1.0e-6f);
}

TEST_F (OverdriveTest, StateSavedBeforeTheInnerStagesHaveTakenTheirPartsIsTheOneGiven)
{
    // Each inner stage applies its part of a given state on its own thread, after the overdrive's run
    // has ended. A save in between (a host saving right after a load) must not write the inner
    // stages' old settings.
    auto expectInnerSettings = [] (const char* which, OverdriveProcessor& overdrive, int mode, float knee)
    {
        SCOPED_TRACE (which);
        EXPECT_EQ (overdrive.getCompressor().getCompressorMode(), mode);
        EXPECT_FLOAT_EQ (overdrive.getCompressor().getParam (CompressorProcessor::kneeParam).getPlainValue(), knee);
    };

    OverdriveProcessor stored;
    stored.getCompressor().setCompressorMode (GainComputer::expandDownward);
    stored.getCompressor().getParam (CompressorProcessor::kneeParam).setPlainValue (0.125f);
    settle (stored);
    juce::MemoryBlock given;
    stored.getStateInformation (given);

    OverdriveProcessor restored;
    juce::MemoryBlock savedMeanwhile;
    {
        // The compressor's run waits for its lock until the save is made.
        const juce::ScopedLock heldUp (restored.getCompressor().getPluginLock());
        restored.setStateInformation (given.getData(), (int) given.getSize());
        // The overdrive's own run can finish although the compressor is held at its lock. This is
        // the moment between the two that the test needs.
        ASSERT_TRUE (pumpUntil ([&] { return restored.isGivenStateApplied(); }));
        ASSERT_FALSE (restored.getCompressor().isGivenStateApplied()) << "the compressor has not taken its part yet";
        // The compressor still has its old settings here, so the saved block can only be right if
        // its part is taken from the state that was given.
        restored.getStateInformation (savedMeanwhile);
    }
    // Waiting for the overdrive alone is not enough, since its flag can be set while the
    // compressor's is not.
    auto appliedThrough = [] (OverdriveProcessor& overdrive)
    {
        return pumpUntil (
            [&] { return overdrive.isGivenStateApplied() && overdrive.getCompressor().isGivenStateApplied(); });
    };
    ASSERT_TRUE (appliedThrough (restored));
    expectInnerSettings ("loaded", restored, GainComputer::expandDownward, 0.125f);

    // A third instance reads the block saved in between, so what it shows comes from those bytes
    // and not from the load that finished later in the second one.
    OverdriveProcessor reloaded;
    reloaded.setStateInformation (savedMeanwhile.getData(), (int) savedMeanwhile.getSize());
    ASSERT_TRUE (appliedThrough (reloaded));
    expectInnerSettings ("saved meanwhile and loaded again", reloaded, GainComputer::expandDownward, 0.125f);
}

TEST_F (OverdriveTest, InnerStateGivenUpByANewerLoadLeavesLaterSettingsToBeSaved)
{
    // A state whose compressor part is still being applied, then an older state without that part:
    // the compressor's run is stopped and not taken up again. Settings made afterwards are saved.
    OverdriveProcessor stored;
    stored.getCompressor().setCompressorMode (GainComputer::expandDownward);
    settle (stored);
    juce::MemoryBlock withCompressor, withoutCompressor;
    stored.getStateInformation (withCompressor);
    auto older = stored.createStateTree (false);
    older.removeChild (older.getChildWithName (stored.getCompressor().getStateId()), nullptr);
    // The edited tree has to be turned back into a binary block, because setStateInformation takes
    // bytes and not a tree.
    StateBlockCoding::writeBlock (older, withoutCompressor);

    OverdriveProcessor restored;
    auto& compressor = restored.getCompressor();
    {
        const juce::ScopedLock heldUp (compressor.getPluginLock());
        restored.setStateInformation (withCompressor.getData(), (int) withCompressor.getSize());
        // Waits until the compressor's run has started and is stuck at the lock. Loading the
        // second state any earlier could leave no run to stop.
        ASSERT_TRUE (pumpUntil ([&] { return restored.isGivenStateApplied() && compressor.isBusy(); }));

        restored.setStateInformation (withoutCompressor.getData(), (int) withoutCompressor.getSize());
        // Checked while the lock is still held, so the run cannot have completed before it was
        // told to exit.
        ASSERT_TRUE (pumpUntil ([&] { return compressor.getLoadSaveThread().threadShouldExit(); }));
    }
    // Releasing the lock lets the stopped run end. The wait is for the compressor to be idle, not
    // for its state to be applied, because that state was given up.
    ASSERT_TRUE (pumpUntil ([&] { return restored.isGivenStateApplied() && !compressor.isBusy(); }));

    // A mode different from the one in the abandoned state: a save that still used that state
    // would bring back expandDownward.
    compressor.setCompressorMode (GainComputer::expandUpward);
    juce::MemoryBlock saved;
    restored.getStateInformation (saved);

    OverdriveProcessor reloaded;
    reloaded.setStateInformation (saved.getData(), (int) saved.getSize());
    ASSERT_TRUE (
        pumpUntil ([&] { return reloaded.isGivenStateApplied() && reloaded.getCompressor().isGivenStateApplied(); }));
    EXPECT_EQ (reloaded.getCompressor().getCompressorMode(), GainComputer::expandUpward);
}

TEST_F (OverdriveTest, SecondHarmonicIsAddedWithoutItsDcOffset)
{
    // 1 kHz at 48 kHz; 0.4 soft-clips to a nearly pure 0.568 sine whose order-2 shaping carries a DC
    // offset of 0.32 that the 5 Hz blocker takes out.
    constexpr double rate = 48000.0;
    // The two instances differ only in Dist B, so the plain one shows which harmonics the soft
    // clip makes by itself.
    auto plain = makeOn (rate);
    auto driven = makeOn (rate);
    driven->getParam (OverdriveProcessor::distBParam).setPlainValue (100.0f);
    for (auto* overdrive : {plain.get(), driven.get()})
        overdrive->getParam (OverdriveProcessor::ratioParam).setPlainValue (0.0f); // levels untouched

    const auto input = signals::sine (1000.0, rate, 4 * 48000, 2, 0.4f);
    const auto reference = run (*plain, input);
    const auto output = run (*driven, input);

    const int start = 3 * 48000, length = 48000; // the blocker has settled after 3 s
    // The argument after the rate is the harmonic: 2 is 2 kHz, 1 the tone and 0 the DC offset. The
    // measured second holds 1000 whole periods.
    const auto h2Plain = harmonicAmplitude (reference, 0, 1000.0, rate, 2, start, length);
    const auto h2 = harmonicAmplitude (output, 0, 1000.0, rate, 2, start, length);

    EXPECT_LT (h2Plain, 1.0e-3);
    // The peak of 0.568 is 1.5 * 0.4 - 0.5 * 0.4^3. Doubling the square of such a sine gives
    // 0.568^2 = 0.32 both as offset and as second harmonic. The limit of 0.15 leaves room for the
    // clip and the equaliser.
    EXPECT_GT (h2, 0.15) << "order 2 of a 0.568 sine is a 0.32 second harmonic, soft-clipped and equalised";
    // Without the blocker an offset near 0.32 would remain; at most 0.002 is accepted.
    EXPECT_NEAR (harmonicAmplitude (output, 0, 1000.0, rate, 0, start, length), 0.0, 2.0e-3);
    EXPECT_NEAR (harmonicAmplitude (output, 0, 1000.0, rate, 1, start, length),
                 harmonicAmplitude (reference, 0, 1000.0, rate, 1, start, length), 0.02);
}

TEST_F (OverdriveTest, DcBlockerIsThreeDecibelsDownAtFiveHertz)
{
    for (const auto rate : {44100.0, 48000.0, 96000.0})
    {
        auto overdrive = makeOn (rate);
        // The filter is designed for the sample rate, so each rate gets its own overdrive. The
        // reference stays valid only while that overdrive lives.
        const auto& design = overdrive->getDcBlockerDesign();
        // The response takes frequency as a fraction of the sample rate. A square root of 0.5 is
        // about -3 dB; DC must vanish completely and 100 Hz must pass unchanged.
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
    // 24 dB is 10^(24/20) = 15.8489. Measuring against an overdrive with default gain cancels the
    // level changes of the other stages.
    EXPECT_NEAR (measure::rms (louder, 0) / measure::rms (reference, 0), 15.8489, 0.01);

    auto muted = makeOn();
    // A true gain of -100 dB would still leave 0.00001 of the noise. The bottom of the range has
    // to mean exact silence, hence the comparison with 0.0.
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
    // The second block starts at phase 3, so (512 - 3) / 10 truncates to 50 values. The phase then
    // follows the total length: 515 modulo 10 is 5.
    EXPECT_EQ (overdrive->scopeRing.getNumReady(), 50);

    float values[64];
    // The array is larger than needed, so the read returns what is ready and leaves the ring empty
    // for the count at the end.
    ASSERT_EQ (overdrive->scopeRing.read (values, 64), 50);
    for (int k = 0; k < 50; ++k)
    {
        // The first 3 is the length of the opening block, the second the phase inside the block
        // that follows; from there every tenth sample is taken.
        const auto index = 3 + 3 + 10 * k;
        // The scope shows the processed output, with both channels averaged into one value.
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
    // Both stereo channels carry the same signal, so a level detector that looks at both sees
    // nothing the mono instance does not.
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

    // The tree holds no values, so the range, skew and label checked below have to come from the
    // processor itself.
    overdrive.loadExtraState (juce::ValueTree ("state"));
    EXPECT_EQ (preGain.getRangeStart(), -100.0f);
    EXPECT_EQ (preGain.getRangeEnd(), 24.0f);
    EXPECT_EQ (preGain.getLabel(), "dB");
    // Restoring only the range would give -38 dB at the middle; 0 dB shows that the skew is back
    // as well.
    preGain.setValueNotifying (0.5f, false, 0.0);
    EXPECT_NEAR (preGain.getPlainValue(), 0.0f, 1.0e-3f);
}

} // namespace OverdriveTests
