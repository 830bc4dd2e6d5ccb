#include "core/DisplayMessage.h"
#include "dsp/SoftClip.h"
#include "effects/time_pitch/CavernixProcessor.h"
#include "parameters/MidiParam.h"
#include "tests/effects/time_pitch/TimePitchTestSupport.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/ShownMessages.h"

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace CavernixTests
{

using namespace gravik::test;

// Adds to the impulse fixture what the audio tests share: a loaded effect, a reference for its wet
// path, and a level meter. The helpers build their own processors for each call, so no filter or
// compressor history passes from one measurement to the next.
class CavernixTest : public ImpulseTest
{
protected:
    /** A Cavernix prepared at the rate whose convolution runs a unit impulse. */
    void prepareWithUnitImpulse (CavernixProcessor& cavernix, double sampleRate, int blockSize = 512)
    {
        // The fatal assertions below need a function returning void, and they leave only this
        // helper: the calling test runs on with the failure recorded. The count passed to the wait
        // matches the impulse's length, 1 sample here and 2000 for the room in the block size
        // test.
        prepare (cavernix, sampleRate, blockSize);
        const auto file = writeImpulse (elsewhere().getChildFile ("Unit.wav"), unitImpulse());
        ASSERT_TRUE (cavernix.getConvolution().loadImpulseFile (file).wasOk());
        ASSERT_TRUE (waitForImpulse (cavernix, cavernix.getConvolution(), 1));
    }

    /** The wet path of a unit impulse (a gain of 0.125) with the compressor at ratio 0: the input
        scaled, through an equaliser at 0 dB and a compressor that leaves levels alone. */
    juce::AudioBuffer<float> linearWetPath (const juce::AudioBuffer<float>& input)
    {
        // These two processors are the reference for the effect's own inner stages. They run in
        // the same order, equaliser first, and stay alive across both runs below so that the
        // silent run leaves its mark on the second.
        MultiBandEQProcessor equaliser;
        CompressorProcessor compressor;
        compressor.getParam (CompressorProcessor::ratioParam).setPlainValue (0.0f);
        prepare (equaliser);
        prepare (compressor);

        // The effect's stages have run silent blocks while the impulse loaded: past their first
        // fade-ins (the compressor's pre-gain and its half-second makeup ramp, the band gains).
        juce::AudioBuffer<float> silence (2, 44100);
        // A sized JUCE buffer starts with undefined content, so it has to be cleared before it
        // counts as silence. Its 44100 samples are one second at 44.1 kHz, twice the length of the
        // makeup ramp.
        silence.clear();
        // The output is dropped on purpose; what counts is the state the two processors are left
        // in.
        run (compressor, run (equaliser, silence));

        // Works on a copy because the caller still needs the unscaled input for the dry share. An
        // input sample of 0.4 enters the equaliser as 0.05.
        auto scaled = input;
        scaled.applyGain (0.125f);
        return run (compressor, run (equaliser, scaled));
    }

    /** Level of a sine through a wet-only Cavernix on a unit impulse, at "Out" -20 dB (the soft clip
        stays linear), over the second half of one second; `inspect` sees the effect afterwards. */
    double wetLevel (double frequency, float amplitude, const std::function<void (CavernixProcessor&)>& setUp,
                     const std::function<void (CavernixProcessor&)>& inspect = {})
    {
        // The caller's set-up runs after Mix and Out are set, so it could override them, and
        // before the effect is prepared, so the wanted values already stand when the first block
        // runs.
        CavernixProcessor cavernix;
        cavernix.getParam (CavernixProcessor::mixParam).setPlainValue (100.0f);
        cavernix.getParam (CavernixProcessor::outParam).setPlainValue (-20.0f);
        setUp (cavernix);
        prepareWithUnitImpulse (cavernix, rate);
        const auto output = run (cavernix, signals::sine (frequency, rate, 44100, 2, amplitude));
        // An empty std::function throws when called, hence the test. The call has to happen here,
        // while the effect still exists and holds the meter readings of this run.
        if (inspect)
            inspect (cavernix);
        // Skipping the first 22050 samples leaves ramps and the compressor half a second to
        // settle. The callers use this level only in ratios, so constant factors such as the
        // impulse's 0.125 and the -20 dB of Out cancel.
        return measure::rms (output, 0, 22050, 22050);
    }
};

TEST_F (CavernixTest, ParametersInTheirOrderShareTheInnerStagesValues)
{
    CavernixProcessor cavernix;
    EXPECT_EQ (cavernix.getName(), "Cavernix");
    EXPECT_EQ (cavernix.getTypeId(), 36);
    // The order is part of the contract: position i here must be the parameter at index i, so
    // inserting a control in the middle breaks this check.
    const char* names[] = {"Mix", "Push", "PreDelay", "Hi", "Mid Hi", "Mid", "Lo", "Out"};
    ASSERT_EQ (cavernix.getNumParams(), 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (cavernix.getParamAt (i)->getName (100), names[i]) << i;

    auto& mix = cavernix.getParam (CavernixProcessor::mixParam);
    // Comparing value objects proves that both accessors reach one stored value; equal numbers
    // alone could come from two copies that happen to agree.
    EXPECT_EQ (mix.getValueObject(), cavernix.getMixParam().getValueObject());
    // A new effect starts fully wet, although the parameter's default is 0.85. Resetting Mix to
    // its default therefore does not give the state of a fresh effect.
    EXPECT_FLOAT_EQ (mix.getPlainValue(), 100.0f);
    EXPECT_FLOAT_EQ (mix.getDefaultValue(), 0.85f);

    auto& preDelay = cavernix.getParam (CavernixProcessor::preDelayParam);
    EXPECT_FLOAT_EQ (preDelay.getRangeEnd(), 200.0f);
    EXPECT_FLOAT_EQ (preDelay.getPlainValue(), 0.0f);

    // The borrowed controls are the inner stages' own parameters.
    using C = CompressorProcessor;
    using EQ = MultiBandEQProcessor;
    // Pairs an index of the effect with the inner parameter it must share. The inner side is a
    // reference, so the checks look at the live parameter and not at a copy.
    struct Shared
    {
        CavernixProcessor::ParamIndex outer;
        MidiParam& inner;
    };
    for (const auto& c : {Shared{CavernixProcessor::pushParam, cavernix.getCompressor().getParam (C::preGainParam)},
                          Shared{CavernixProcessor::hiParam, cavernix.getEqualiser().getParam (EQ::hiParam)},
                          Shared{CavernixProcessor::midHiParam, cavernix.getEqualiser().getParam (EQ::midHiParam)},
                          Shared{CavernixProcessor::midParam, cavernix.getEqualiser().getParam (EQ::midParam)},
                          Shared{CavernixProcessor::loParam, cavernix.getEqualiser().getParam (EQ::lowParam)}})
    {
        auto& outer = cavernix.getParam (c.outer);
        // With one value object behind both, moving the outer control moves the inner stage
        // directly and no forwarding step can fall out of step.
        EXPECT_EQ (outer.getValueObject(), c.inner.getValueObject()) << outer.getName (100);
        EXPECT_EQ (outer.getIdentifier(), c.inner.getIdentifier()) << "the inner state key";
        EXPECT_EQ (outer.getRangeEnd(), c.inner.getRangeEnd());
    }
    EXPECT_FLOAT_EQ (cavernix.getParam (CavernixProcessor::pushParam).getRangeEnd(), 20.0f);

    auto& out = cavernix.getParam (CavernixProcessor::outParam);
    EXPECT_EQ (out.getValueObject(), cavernix.getAudioNode().getVolumeParam().getValueObject());
    EXPECT_FLOAT_EQ (out.getRangeStart(), -80.0f);
    EXPECT_FLOAT_EQ (out.getRangeEnd(), 6.0f);
    // Out starts at 0 dB, which is a linear gain of 1, so an untouched effect reaches the soft
    // clip unscaled.
    EXPECT_NEAR (cavernix.getOutGain(), 1.0f, 1.0e-6f);
    EXPECT_EQ (cavernix.getLatencySamples(), 0);

    // The compressor's own settings for the room.
    auto& compressor = cavernix.getCompressor();
    EXPECT_FLOAT_EQ (compressor.getParam (C::thresholdParam).getPlainValue(), -16.0f);
    EXPECT_FLOAT_EQ (compressor.getParam (C::ratioParam).getNormalisedValue(), 0.75f);
    EXPECT_FLOAT_EQ (compressor.getParam (C::postGainParam).getPlainValue(), 0.0f);
    EXPECT_FLOAT_EQ (compressor.getParam (C::softClipParam).getPlainValue(), 1.0f);
    EXPECT_EQ (compressor.getParam (C::autoReleaseParam).getPlainValue(), 1.0f);
    EXPECT_EQ (compressor.getParam (C::feedbackModeParam).getPlainValue(), 1.0f);
}

TEST_F (CavernixTest, PreDelayDelaysTheWetPathByItsSampleCount)
{
    // The expected counts are 0.2 s times the rate: 48000 x 0.2 = 9600 and 44100 x 0.2 = 8820. Two
    // rates show that the delay is worked out from the prepared rate.
    for (const auto c : {std::pair<double, int>{48000.0, 9600}, {44100.0, 8820}})
    {
        CavernixProcessor cavernix;
        prepareWithUnitImpulse (cavernix, c.first);
        cavernix.getParam (CavernixProcessor::preDelayParam).setPlainValue (200.0f);
        EXPECT_EQ (cavernix.getPreDelaySamples(), c.second);

        // Wet only: the impulse comes back once, at the pre-delay.
        const auto output = run (cavernix, signals::impulse ((int) c.first / 2, 0));
        // Stays -1 if the output is silent throughout, which then fails the comparison. The search
        // takes the first sample that is not exactly zero, so even a tiny residue ahead of the
        // delayed impulse is caught.
        int first = -1;
        for (int i = 0; i < output.getNumSamples() && first < 0; ++i)
            if (output.getSample (0, i) != 0.0f)
                first = i;
        EXPECT_EQ (first, c.second) << c.first;
    }
}

TEST_F (CavernixTest, MixCrossfadesDryAndWetAndOutScalesBeforeTheSoftClip)
{
    const auto input = signals::noise (4096, 2, 0.5f, 17);
    struct Case
    {
        float mix, outDb;
        float dryShare, wetShare;
    };

    // The reference depends on neither Mix nor Out, so one rendering serves all three cases.
    const auto wet = linearWetPath (input);

    // The last case tells the order of the steps apart. For an input of 0.4 with a wet sample of
    // 0.05, the halves add up to 0.2 + 0.025 = 0.225, the gain of -6 dB (about 0.501) makes that
    // 0.113, and only then is the soft clip applied.
    for (const auto c : {Case{0.0f, 0.0f, 1.0f, 0.0f}, Case{100.0f, 0.0f, 0.0f, 1.0f}, Case{50.0f, -6.0f, 0.5f, 0.5f}})
    {
        CavernixProcessor cavernix;
        cavernix.getParam (CavernixProcessor::mixParam).setPlainValue (c.mix);
        cavernix.getParam (CavernixProcessor::outParam).setPlainValue (c.outDb);
        // Must match the ratio used for the reference; with the compressor at work the wet share
        // would depend on level and no fixed share could predict it.
        cavernix.getCompressor().getParam (CompressorProcessor::ratioParam).setPlainValue (0.0f);
        prepareWithUnitImpulse (cavernix, 44100.0);

        const auto gain = std::pow (10.0f, c.outDb / 20.0f);
        const auto output = run (cavernix, input);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < input.getNumSamples(); ++i)
            {
                const auto x = input.getSample (channel, i);
                // Dry and wet are added at the same index i, which holds because the effect
                // reports no latency and the pre-delay is at 0.
                const auto expected =
                    SoftClip::apply (gain * (c.dryShare * x + c.wetShare * wet.getSample (channel, i)));
                ASSERT_NEAR (output.getSample (channel, i), expected, 2.0e-5f) << c.mix << " " << i;
            }
    }
}

TEST_F (CavernixTest, TheEqualiserBandsShapeTheWetPath)
{
    // Each band control measured at a frequency inside its band follows the equaliser's designed
    // response with that band at -24 dB.
    struct Case
    {
        CavernixProcessor::ParamIndex control;
        int band;
        double frequency;
    };

    for (const auto& c : {Case{CavernixProcessor::loParam, 0, 60.0}, Case{CavernixProcessor::midParam, 1, 600.0},
                          Case{CavernixProcessor::midHiParam, 2, 1600.0}, Case{CavernixProcessor::hiParam, 3, 8000.0}})
    {
        // The design function takes linear gains, so 1 means 0 dB and the -24 dB of the cut band
        // becomes 10^-1.2, about 0.063.
        std::array<float, MultiBandEQProcessor::numBands> gains{1.0f, 1.0f, 1.0f, 1.0f};
        const auto flatDesign = std::abs (MultiBandEQProcessor::designResponse (gains, c.frequency, rate));
        gains[(size_t) c.band] = std::pow (10.0f, -24.0f / 20.0f);
        const auto cutDesign = std::abs (MultiBandEQProcessor::designResponse (gains, c.frequency, rate));

        // Each call measures a fresh effect with one band moved. The ratio of the two calls leaves
        // just the change made by that band.
        auto level = [&] (float decibels)
        {
            return wetLevel (
                c.frequency, 0.2f,
                [&] (CavernixProcessor& cavernix)
                {
                    cavernix.getCompressor().getParam (CompressorProcessor::ratioParam).setPlainValue (0.0f);
                    cavernix.getParam (c.control).setPlainValue (decibels);
                });
        };

        // Compared with the designed change and not with a flat -24 dB, because the response at a
        // frequency comes from all four gains together, three of which stay at 1.
        EXPECT_NEAR (measure::toDecibels (level (-24.0f) / level (0.0f)), measure::toDecibels (cutDesign / flatDesign),
                     0.5)
            << c.frequency << " Hz";
    }
}

TEST_F (CavernixTest, PushDrivesTheWetPathIntoTheCompressor)
{
    // A 1 kHz sine whose wet copy (x 0.125, some -21 dB RMS) sits under the room's -16 dB threshold;
    // "Push" at its top lifts it 20 dB into the compressor, which runs with the room's own settings.
    struct Result
    {
        double level;
        float reductionDb;
    };
    auto measurePush = [&] (float push, bool compressing)
    {
        Result result{};
        // The level is the return value, while the reduction is written by the second callback
        // during the same call, so both figures describe one run.
        result.level = wetLevel (
            1000.0, 1.0f,
            [=] (CavernixProcessor& cavernix)
            {
                cavernix.getParam (CavernixProcessor::pushParam).setPlainValue (push);
                if (!compressing)
                    cavernix.getCompressor().getParam (CompressorProcessor::ratioParam).setPlainValue (0.0f);
            },
            [&] (CavernixProcessor& cavernix)
            { result.reductionDb = cavernix.getCompressor().getGainReductionDb (0); });
        return result;
    };

    // The ratio 0 run comes first as a baseline: it shows the full 20 dB arriving, so a smaller
    // rise below can be put down to the compressor.
    const auto plainRise = measure::toDecibels (measurePush (20.0f, false).level / measurePush (0.0f, false).level);
    EXPECT_NEAR (plainRise, 20.0, 0.5) << "without compression Push is a plain 20 dB gain";

    const auto quiet = measurePush (0.0f, true);
    const auto pushed = measurePush (20.0f, true);
    const auto rise = measure::toDecibels (pushed.level / quiet.level);
    EXPECT_LT (quiet.reductionDb, 0.5f) << "unpushed, the wet copy stays under the threshold";
    EXPECT_GT (pushed.reductionDb, 3.0f);
    // Ties the meter to the audio. If the meter read 8 dB of reduction, the output would have to
    // rise by 12 dB and not 20. Pushed, the copy sits near -1 dB RMS, some 15 dB above the
    // threshold.
    EXPECT_NEAR (rise, 20.0 - pushed.reductionDb, 0.5) << "the level the compressor takes away is missing";
}

TEST_F (CavernixTest, TheSoftClipIsSmoothAndNeverPassesFullLevel)
{
    CavernixProcessor cavernix;
    // At Mix 0 the dry signal alone reaches the output, so no impulse has to be loaded.
    cavernix.getParam (CavernixProcessor::mixParam).setPlainValue (0.0f);
    prepare (cavernix);

    // The values below full level fit 1.5x - 0.5x^3: 0.6 gives 0.9 - 0.108 = 0.792 and 0.7 gives
    // 1.05 - 0.1715 = 0.8785. From 1 upwards the output stays at 1, and the negative input mirrors
    // it.
    for (const auto c :
         {std::pair<float, float>{0.6f, 0.792f}, {0.7f, 0.8785f}, {1.0f, 1.0f}, {3.0f, 1.0f}, {-3.0f, -1.0f}})
    {
        // A constant input makes the curve readable from a single sample; the last one is taken so
        // that any start-up fade is over.
        const auto output = run (cavernix, signals::dc (512, 2, c.first));
        EXPECT_NEAR (output.getSample (0, 511), c.second, 5.0e-4f) << c.first;
    }
}

TEST_F (CavernixTest, TheControlsAndTheStoredImpulseComeBackWithTheState)
{
    const auto plate = writeImpulse (elsewhere().getChildFile ("Plate.wav"), decayingNoise (300, 80.0, 3));

    CavernixProcessor source;
    ASSERT_TRUE (source.getConvolution().loadImpulseFile (plate).wasOk());
    // The wrapped steps give eight different normalised values, 0.31, 0.48, 0.65, 0.82, 0.99,
    // 0.16, 0.33 and 0.50, so two controls swapped on restoring would show up.
    for (int i = 0; i < CavernixProcessor::numParams; ++i)
        source.getParamAt (i)->setValueNotifying (std::fmod (0.31f + 0.17f * (float) i, 1.0f), true, 0.0);
    // A setting the effect does not show travels with the equaliser's own state.
    source.getEqualiser().getParam (MultiBandEQProcessor::freqHiParam).setPlainValue (3000.0f);
    settle (source);
    // Read back after settling instead of assuming 3000, since the comparison is with what the
    // source really holds when its state is written.
    const auto freqHi = source.getEqualiser().getParam (MultiBandEQProcessor::freqHiParam).getPlainValue();
    std::vector<float> values;
    for (int i = 0; i < CavernixProcessor::numParams; ++i)
        values.push_back (source.getParamAt (i)->getPlainValue());
    const auto state = source.createStateTree (false);
    EXPECT_EQ (state.getProperty ("convFile").toString(), plate.getFullPathName());
    EXPECT_TRUE (state.getChildWithName (source.getEqualiser().getStateId()).isValid());

    CavernixProcessor restored;
    // Copies of a ValueTree object share one underlying tree. The deep copy keeps this effect away
    // from the state that is altered and used again further down.
    restored.applyStateTree (state.createCopy(), false);
    settle (restored);
    // The hidden frequency belongs to the equaliser and not to the effect's own eight controls, so
    // the equaliser is settled separately before it is read.
    settle (restored.getEqualiser());
    EXPECT_EQ (restored.getConvolution().getImpulseFile(), plate);
    for (int i = 0; i < CavernixProcessor::numParams; ++i)
        EXPECT_EQ (restored.getParamAt (i)->getPlainValue(), values[(size_t) i])
            << restored.getParamAt (i)->getName (100);
    EXPECT_FLOAT_EQ (restored.getEqualiser().getParam (MultiBandEQProcessor::freqHiParam).getPlainValue(), freqHi);

    // A stored name that climbs out of the media folder restores nothing.
    writeImpulse (ConvolutionProcessor::mediaFolder().getParentDirectory().getChildFile ("secret.wav"),
                  decayingNoise (300, 80.0, 3));
    auto climbing = state.createCopy();
    climbing.setProperty ("convFile", "../secret.wav", nullptr);
    CavernixProcessor refused;
    refused.applyStateTree (climbing, false);
    settle (refused);
    EXPECT_EQ (refused.getConvolution().getImpulseFile(), juce::File());
    // Neither saving nor restoring a state, refused name included, may contact the web service.
    EXPECT_EQ (service.getNumRequests(), 0);
}

TEST_F (CavernixTest, AStateWithOnlyMixPreDelayAndOutLoadsWithTheOtherControlsAtTheirDefaults)
{
    using P = CavernixProcessor;
    const P::ParamIndex added[] = {P::pushParam, P::hiParam, P::midHiParam, P::midParam, P::loParam};

    // A state as written before the equaliser and the compressor were in the wet path: the three
    // first controls only, no equaliser child.
    P source;
    source.getParam (P::mixParam).setPlainValue (40.0f);
    source.getParam (P::preDelayParam).setPlainValue (30.0f);
    source.getParam (P::outParam).setPlainValue (-6.0f);
    settle (source);
    auto state = source.createStateTree (false);
    for (const auto index : added)
    {
        auto child = state.getChildWithName (source.getParam (index).getStateKey());
        // Without this check a wrong key would remove nothing, and the test would go on with a
        // state that still holds the controls.
        ASSERT_TRUE (child.isValid()) << source.getParam (index).getName (100);
        state.removeChild (child, nullptr);
    }
    state.removeChild (state.getChildWithName (source.getEqualiser().getStateId()), nullptr);

    const P fresh;
    P restored;
    // Moves the controls off their starting values first. Otherwise they would match the fresh
    // effect even if loading ignored the missing entries; this way loading has to reset them.
    for (const auto index : added)
        restored.getParam (index).setValueNotifying (0.2f, true, 0.0);
    settle (restored);
    restored.applyStateTree (state, false);
    settle (restored);

    EXPECT_FLOAT_EQ (restored.getParam (P::mixParam).getPlainValue(), 40.0f);
    EXPECT_FLOAT_EQ (restored.getParam (P::preDelayParam).getPlainValue(), 30.0f);
    EXPECT_FLOAT_EQ (restored.getParam (P::outParam).getPlainValue(), -6.0f);
    for (const auto index : added)
        EXPECT_FLOAT_EQ (restored.getParam (index).getPlainValue(), fresh.getParam (index).getPlainValue())
            << restored.getParam (index).getName (100);

    // And it plays: the wet path is whole again.
    prepareWithUnitImpulse (restored, rate);
    // The pre-delay of 30 ms is 1323 samples, so it has passed well before the measured second
    // half begins at sample 4096.
    const auto output = run (restored, signals::sine (440.0, rate, 8192, 2, 0.3f));
    EXPECT_TRUE (measure::allFinite (output));
    EXPECT_GT (measure::rms (output, 0, 4096, 4096), 0.05);
}

TEST_F (CavernixTest, TheImpulseIsUploadedOnlyOnTheUsersExplicitChoiceAndAFailureStopsThePreset)
{
    service.setAnswer ("audioclip/upload_audio/", StandInWebService::Answer::json (R"({"id":9,"name":"Plate"})"));
    const auto plate = writeImpulse (elsewhere().getChildFile ("Plate.wav"), decayingNoise (300, 80.0, 3));

    CavernixProcessor cavernix;
    ShownMessages shown;

    // Nothing to upload: the preset may go on.
    EXPECT_TRUE (cavernix.uploadImpulseAsset (true));

    ASSERT_TRUE (cavernix.getConvolution().loadImpulseFile (plate).wasOk());
    // Called with an impulse loaded, so there is something it could have sent; the request count
    // of 0 further down covers this call too.
    cavernix.uploadAssets(); // saving a preset sends nothing by itself

    // Not chosen, or not logged in: refused with a message.
    juce::ValueTree user ("user");
    user.setProperty ("email", "dj@veltrin.example", nullptr);
    user.setProperty ("userId", 5, nullptr);
    // Two separate reasons to refuse: here the upload is chosen but nobody is logged in, and after
    // the user data is set the login is there but the choice is not.
    EXPECT_FALSE (cavernix.uploadImpulseAsset (true));
    ApiSettings::setUserData (user);
    EXPECT_FALSE (cavernix.uploadImpulseAsset (false));
    // Lets queued messages reach the recorder before they are counted. Two texts mean one for each
    // refusal, and none for the empty upload or the plain save.
    pumpMessages (50);
    EXPECT_EQ (service.getNumRequests(), 0);
    EXPECT_EQ (shown.texts.size(), 2);

    EXPECT_TRUE (cavernix.uploadImpulseAsset (true));
    const auto uploads = service.getRequestsTo ("audioclip/upload_audio/");
    // Exactly one request in all, so the earlier refusals left nothing queued that goes out after
    // the login. The title is the file's name without its extension.
    ASSERT_EQ (uploads.size(), 1u);
    EXPECT_EQ (uploads[0].field ("pack"), "Cavernix");
    EXPECT_EQ (uploads[0].field ("title"), "Plate");
    EXPECT_EQ (uploads[0].field ("user_id"), "5");
    ASSERT_EQ (uploads[0].files.size(), 1u);
    EXPECT_EQ (uploads[0].files[0].name, "audio_file");

    // A failed upload stops the preset upload and says so.
    service.setAnswer ("audioclip/upload_audio/", StandInWebService::Answer::errorMessage ("no room"));
    EXPECT_FALSE (cavernix.uploadImpulseAsset (true));
    pumpMessages (50);
    // The count goes from 2 to 3, so the successful upload in between showed no message.
    EXPECT_EQ (shown.texts.size(), 3);
    EXPECT_TRUE (shown.texts[2].contains ("failed"));
}

TEST_F (CavernixTest, AnyHostBlockSizeGivesTheSameOutput)
{
    // The 12288 samples are three whole blocks of 4096, while 441 and 480 do not divide them and
    // leave 381 and 288 samples over.
    const auto input = signals::noise (3 * 4096, 2, 0.3f, 31);
    const auto ir = writeImpulse (elsewhere().getChildFile ("Room.wav"), decayingNoise (2000, 400.0, 8));

    auto render = [&] (int size)
    {
        CavernixProcessor cavernix;
        cavernix.getParam (CavernixProcessor::mixParam).setPlainValue (60.0f);
        cavernix.getParam (CavernixProcessor::preDelayParam).setPlainValue (20.0f);
        // Prepared for 512 samples whatever size is run later, so blocks of 4096 are eight times
        // larger than announced and must still give the same sound.
        prepare (cavernix, 44100.0, 512);
        // EXPECT is used here because a fatal assertion cannot stand in a lambda that returns a
        // buffer.
        EXPECT_TRUE (cavernix.getConvolution().loadImpulseFile (ir).wasOk());
        EXPECT_TRUE (waitForImpulse (cavernix, cavernix.getConvolution(), 2000));
        return run (cavernix, input, {size});
    };

    const auto reference = render (512);
    for (const auto size : {1, 441, 480, 4096})
    {
        const auto output = render (size);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < input.getNumSamples(); ++i)
                ASSERT_NEAR (output.getSample (channel, i), reference.getSample (channel, i), 1.0e-5f)
                    << "blocks of " << size << ", sample " << i;
    }
}

TEST_F (CavernixTest, SilenceOnNonFiniteInputAndWhileTheFeedbackFlagIsUpAndNoAllocation)
{
    CavernixProcessor cavernix;
    prepareWithUnitImpulse (cavernix, 44100.0, 4096);
    cavernix.getParam (CavernixProcessor::preDelayParam).setPlainValue (100.0f);

    juce::MidiBuffer midi;
    // The sizes drive the controls as well: Hi takes -8, -1, -9, 0 and -16 dB, so each block
    // brings a new equaliser curve.
    for (const auto size : {512, 1, 441, 480, 4096})
    {
        // Moving controls rebuild the equaliser's curve and ramp the compressor's pre-gain in the block.
        cavernix.getParam (CavernixProcessor::hiParam).setPlainValue (-(float) (size % 24));
        cavernix.getParam (CavernixProcessor::pushParam).setPlainValue ((float) (size % 20));
        auto input = signals::noise (size, 2, 0.5f, size);
        // Created after the noise buffer, whose own allocation would otherwise be counted.
        ScopedAllocationCounter counter;
        cavernix.processBlock (input, midi);
        EXPECT_EQ (counter.count(), 0u) << size;
    }

    // Without pre-delay the wet path answers at once after the silenced block.
    cavernix.getParam (CavernixProcessor::preDelayParam).setPlainValue (0.0f);
    auto poisoned = signals::noise (512, 2, 0.5f, 3);
    // One bad sample in one channel has to silence the whole block in both channels.
    poisoned.setSample (1, 9, std::numeric_limits<float>::quiet_NaN());
    cavernix.processBlock (poisoned, midi);
    EXPECT_EQ (measure::peak (poisoned, 0), 0.0);
    EXPECT_EQ (measure::peak (poisoned, 1), 0.0);

    // A NaN that got into a filter, convolution or envelope history would come back in this block.
    // Mix still stands at 100, so the measured level comes from the wet path.
    auto after = signals::noise (512, 2, 0.5f, 4);
    cavernix.processBlock (after, midi);
    EXPECT_TRUE (measure::allFinite (after));
    EXPECT_GT (measure::rms (after, 0), 0.01);
    EXPECT_GT (cavernix.getLevel (0), 0.0f);

    cavernix.setFeedbackFlag (true);
    // The input is full noise, so a peak of exactly 0 shows that the flag mutes the output.
    auto held = signals::noise (512, 2, 0.5f, 6);
    cavernix.processBlock (held, midi);
    EXPECT_EQ (measure::peak (held, 0), 0.0);
}

} // namespace CavernixTests
