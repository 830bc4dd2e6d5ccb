/*
 * Tests the ring modulator from its parameter list through its sound to its saved state. Tones go
 * in at known frequencies and the output is read either as a spectrum, for the sidebands of the
 * product, or as sample-to-sample movement, for clicks when a section is switched. Whether the
 * chorus section really ran is judged from the write position of its delay. Parameters are reached
 * both through the ring modulator and through its inner processors, since the two views must lead
 * to the same values.
 */
#include "effects/filter_modulation/RingModProcessor.h"
#include "parameters/MidiParam.h"
#include "tests/effects/filter_modulation/EffectTestSupport.h"

#include <cmath>
#include <complex>

namespace RingModTests
{

using namespace gravik::test;

/** Amplitude of one frequency in a channel (Hann-windowed DFT bin, scaled so a sine gives its peak). */
double amplitudeAt (const juce::AudioBuffer<float>& buffer, int channel, double frequency, double sampleRate, int start,
                    int length)
{
    // The factor 2 / windowSum undoes the window and the split of a real sine into a positive and
    // a negative frequency. A sine of peak 0.5 leaves a sum of about 0.25 x windowSum, which comes
    // back as 0.5. The length must be at least 2, because the window divides by length - 1.
    std::complex<double> sum;
    double windowSum = 0.0;
    for (int i = 0; i < length; ++i)
    {
        const auto window = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * i / (length - 1));
        const auto angle = -juce::MathConstants<double>::twoPi * frequency * i / sampleRate;
        sum += std::polar (window * buffer.getSample (channel, start + i), angle);
        windowSum += window;
    }
    return 2.0 * std::abs (sum) / windowSum;
}

/** The carrier at a MIDI note, in its pitch mode. */
double tuneCarrier (RingModProcessor& ringMod, int note)
{
    // The mode is set before the value, so that the plain value is taken as a note number. Note 43
    // gives 440 x 2^(-26/12), about 98 Hz, which callers use to place the sidebands.
    auto& freq = ringMod.getParam (RingModProcessor::freqParam);
    freq.getValueObject()->setPitchMode (4095);
    freq.setPlainValue ((float) note);
    return 440.0 * std::pow (2.0, (note - 69) / 12.0);
}

using RingModTest = EffectTest;

TEST_F (RingModTest, ParametersReExposeTheCarrierAndTheSections)
{
    RingModProcessor ringMod;
    const char* names[] = {"Enabled",
                           "Mix",
                           "Freq",
                           "Skew",
                           "Phase",
                           "Tone",
                           "Tone Depth",
                           "Flanger Enable",
                           "Flanger Mix",
                           "Flanger F",
                           "Flanger Feedback",
                           "Chorus Feedback",
                           "Chorus Mix",
                           "Chorus F",
                           "Chorus Depth",
                           "Filter Enable",
                           "Filter Mix",
                           "Filter F",
                           "Filter Res"};
    // Asserted rather than expected, because the loop below indexes both the parameters and the
    // names up to this count.
    ASSERT_EQ (ringMod.getNumParams(), 19);
    for (int i = 0; i < 19; ++i)
        EXPECT_EQ (ringMod.getParamAt (i)->getName (100), names[i]);

    // The sections start off; "Chorus Feedback" is the chorus's own switch.
    EXPECT_EQ (ringMod.getParam (RingModProcessor::chorusEnableParam).getValueObject(),
               ringMod.getChorus().getEnabledParam().getValueObject());
    // The filter is checked on its own line below, as its switch is reached through its parameter
    // index and not through getEnabledParam.
    for (auto* section : std::initializer_list<InternalPlugin*>{&ringMod.getFlanger(), &ringMod.getChorus()})
        EXPECT_EQ (section->getEnabledParam().getPlainValue(), 0.0f);
    EXPECT_EQ (ringMod.getFilter().getParam (AutoFilterProcessor::enabledParam).getPlainValue(), 0.0f);

    EXPECT_EQ (ringMod.getParam (RingModProcessor::freqParam).getLabel(), "meas");
    EXPECT_FLOAT_EQ (ringMod.getParam (RingModProcessor::freqParam).getPlainValue(), 1.0f);
    EXPECT_FLOAT_EQ (ringMod.getParam (RingModProcessor::flangerFeedbackParam).getPlainValue(), 10.0f);
    // The spread is not among the nineteen names above, so it has to be read from the flanger
    // itself.
    EXPECT_FLOAT_EQ (ringMod.getFlanger().getParam (FlangerProcessor::spreadParam).getPlainValue(), 1.0f);
    EXPECT_TRUE (ringMod.getCarrier().getGenerator().stereo.load());
    EXPECT_EQ (ringMod.getCarrier().getParam (WaveGenProcessor::ampParam).getLabel(), "dB");
}

TEST_F (RingModTest, ProductHoldsTheSumAndDifferenceTonesInvertedOnTheRight)
{
    RingModProcessor ringMod;
    prepare (ringMod);
    const auto carrierHz = tuneCarrier (ringMod, 43); // about 98 Hz

    const auto output = run (ringMod, signals::sine (1000.0, 44100.0, 32768, 2, 0.5f));

    // The first 8192 samples are left out so that the start of the run does not colour the result.
    // Over 16384 samples a bin is about 2.7 Hz wide, so the window keeps 902, 1000 and 1098 Hz
    // well apart.
    const auto start = 8192, length = 16384;
    const auto lower = amplitudeAt (output, 0, 1000.0 - carrierHz, 44100.0, start, length);
    const auto upper = amplitudeAt (output, 0, 1000.0 + carrierHz, 44100.0, start, length);
    const auto original = amplitudeAt (output, 0, 1000.0, 44100.0, start, length);

    // 0.5 x the carrier at the centre-pan level (0.708), split evenly into the two sidebands.
    EXPECT_NEAR (lower, 0.5 * 0.708 * 0.5, 0.03);
    EXPECT_NEAR (upper, 0.5 * 0.708 * 0.5, 0.03);
    // Ring modulation leaves no carrier-free input tone in the product: with sidebands near 0.177,
    // what remains at 1000 Hz must stay under about 0.0018.
    EXPECT_LT (original, 0.01 * lower);

    // The inversion is checked sample by sample, since amplitudes alone would not show the sign.
    for (int i = start; i < start + length; ++i)
        ASSERT_NEAR (output.getSample (1, i), -output.getSample (0, i), 1.0e-6f) << i;

    // A mono block uses the left carrier only.
    const auto mono = run (ringMod, signals::sine (1000.0, 44100.0, 16384, 1, 0.5f));
    EXPECT_NEAR (amplitudeAt (mono, 0, 1000.0 + carrierHz, 44100.0, 0, 16384), 0.5 * 0.708 * 0.5, 0.03);
}

TEST_F (RingModTest, ScopeTakesEverySixteenthSampleAndCarriesThePhase)
{
    RingModProcessor ringMod;
    prepare (ringMod);
    run (ringMod, signals::noise (100, 2, 0.5f, 4), {100});
    // 100 samples are 6 x 16 + 4: six values reach the scope, and the remaining 4 are kept as the
    // phase, so that the spacing of 16 carries on across block borders.
    EXPECT_EQ (ringMod.getScopeFifo().getNumReady(), 6);
    EXPECT_EQ (ringMod.getScopePhase(), 4);
}

TEST_F (RingModTest, ParameterElevenSwitchesTheChorusSection)
{
    RingModProcessor ringMod;
    prepare (ringMod);
    tuneCarrier (ringMod, 43);
    auto& chorusSwitch = ringMod.getParam (RingModProcessor::chorusEnableParam);
    EXPECT_EQ (chorusSwitch.getName (100), "Chorus Feedback");

    const auto input = signals::sine (300.0, 44100.0, 512, 2, 0.5f);
    const auto plain = run (ringMod, input);
    const auto& chorusDelay = ringMod.getChorus().getDelay();
    // The delay's write position moves only when the chorus processes audio, so an unchanged
    // position after another run proves that the section was skipped.
    const auto resting = chorusDelay.getWritePosition();
    run (ringMod, input);
    EXPECT_EQ (chorusDelay.getWritePosition(), resting);

    // On, the chorus runs between the flanger and the filter and changes the sound.
    chorusSwitch.setPlainValue (1.0f);
    juce::AudioBuffer<float> chorused;
    for (int b = 0; b < 4; ++b)
        chorused = run (ringMod, input);
    EXPECT_NE (chorusDelay.getWritePosition(), resting);
    EXPECT_TRUE (measure::allFinite (chorused));
    // A floor on the level is needed as well, since a silent output would also be finite.
    EXPECT_GT (measure::rms (chorused, 0), 0.01);

    // Off, it runs one more block while it fades out, then rests.
    chorusSwitch.setPlainValue (0.0f);
    run (ringMod, input);
    // The position is taken after the fade-out run, because the delay may still advance during it;
    // only the run after that has to leave it alone.
    const auto stopped = chorusDelay.getWritePosition();
    run (ringMod, input);
    EXPECT_EQ (chorusDelay.getWritePosition(), stopped);
    juce::ignoreUnused (plain);
}

TEST_F (RingModTest, SwitchingASectionFadesInsteadOfStepping)
{
    // A low tone through a slow carrier, in 64-sample blocks; a section goes on at one block seam and
    // off again at another. Each section's output differs from its input (the flanger adds its dry
    // and wet at 0.7 each, the chorus as well, the filter cuts), so a switch without a fade steps.
    constexpr int blockSize = 64, onAt = 8192, offAt = 16384, length = 24576;
    // Both switch points must be multiples of the block size, or the loop would never hit them:
    // 8192 is block 128 and 16384 is block 256.
    const auto input = signals::sine (150.0, 44100.0, length, 2, 0.5f);

    for (const auto section : {RingModProcessor::flangerEnableParam, RingModProcessor::chorusEnableParam,
                               RingModProcessor::filterEnableParam})
    {
        SCOPED_TRACE (section);
        // A new processor for each section keeps the other two switched off, so a step can be
        // blamed on the section under test.
        RingModProcessor ringMod;
        prepare (ringMod, 44100.0, blockSize);
        tuneCarrier (ringMod, 30); // 46 Hz
        ringMod.getParam (RingModProcessor::filterFreqParam).setValueNotifying (0.2f, false, 0.0);
        auto& sectionSwitch = ringMod.getParam (section);

        juce::AudioBuffer<float> output (2, length);
        juce::MidiBuffer midi;
        for (int start = 0; start < length; start += blockSize)
        {
            if (start == onAt || start == offAt)
                sectionSwitch.setPlainValue (start == onAt ? 1.0f : 0.0f);

            juce::AudioBuffer<float> block (2, blockSize);
            for (int channel = 0; channel < 2; ++channel)
                block.copyFrom (channel, 0, input, channel, start, blockSize);
            ringMod.processBlock (block, midi);
            for (int channel = 0; channel < 2; ++channel)
                output.copyFrom (channel, start, block, channel, 0, blockSize);
        }

        for (int channel = 0; channel < 2; ++channel)
        {
            // The signal's own pace, off and on, away from the switches.
            const auto steady = juce::jmax (largestStep (output, channel, 4096, onAt),
                                            largestStep (output, channel, onAt + 4096, offAt));
            // Samples 4096 to 8192 give the pace with the section off, 12288 to 16384 with it on.
            // The larger one is the yardstick, and a nearly silent output would make it
            // meaningless.
            ASSERT_GT (steady, 0.001);

            for (const auto at : {onAt, offAt})
            {
                // The range begins 32 samples before the seam and runs eight blocks past it, so it
                // takes in the jump at the seam and the fade that follows.
                const auto across = largestStep (output, channel, at - 32, at + 512);
                EXPECT_LT (across, 1.5 * steady) << "switch at " << at << ", channel " << channel;

                // The energy of the second difference around the switch is that of the steady signal.
                const auto atSwitch = highFrequencyEnergy (output, channel, at - 256, at + 768);
                // Each of the three ranges is 1024 samples long, so their energies compare
                // directly. The range around a switch holds both states, hence the limit of twice
                // the larger steady value.
                const auto steadyOff = highFrequencyEnergy (output, channel, onAt - 2048, onAt - 1024);
                const auto steadyOn = highFrequencyEnergy (output, channel, offAt - 2048, offAt - 1024);
                EXPECT_LT (atSwitch, 2.0 * juce::jmax (steadyOff, steadyOn)) << "switch at " << at;
            }
        }
    }
}

TEST_F (RingModTest, StateRestoresTheInnerProcessorsAndKeepsTheSectionRates)
{
    RingModProcessor ringMod;
    // Some values are set on the inner processors and some through the ring modulator's own
    // parameters, so that both routes have to survive the round trip.
    ringMod.getCarrier().getGenerator().setWaveType (WaveGenerator::triangle);
    ringMod.getFlanger().getLfo().getGenerator().setWaveType (WaveGenerator::square);
    ringMod.getParam (RingModProcessor::flangerEnableParam).setPlainValue (1.0f);
    ringMod.getParam (RingModProcessor::chorusDepthParam).setPlainValue (20.0f);
    ringMod.getFilter().setFilterType (0, 5);

    const auto tree = ringMod.createStateTree (false);
    for (const auto* child : {"LFO", "Flanger", "Chorus"})
        EXPECT_TRUE (tree.getChildWithName (child).isValid()) << child;

    RingModProcessor restored;
    restored.applyStateTree (tree, true);
    // The outer processor settles first, because its run is what hands the inner processors their
    // trees; settling them earlier would find nothing to apply.
    settle (restored);
    // The inner processors apply their own trees in runs of their own.
    for (InternalPlugin* inner : std::initializer_list<InternalPlugin*>{&restored.getCarrier(), &restored.getFlanger(),
                                                                        &restored.getChorus(), &restored.getFilter()})
        settle (*inner);

    EXPECT_EQ (restored.getCarrier().getGenerator().getWaveType(), WaveGenerator::triangle);
    EXPECT_EQ (restored.getFlanger().getLfo().getGenerator().getWaveType(), WaveGenerator::square);
    EXPECT_EQ (restored.getParam (RingModProcessor::flangerEnableParam).getPlainValue(), 1.0f);
    // Written through the ring modulator's parameter but read from the chorus, this also shows
    // that the two still share a value after the restore.
    EXPECT_FLOAT_EQ (restored.getChorus().getParam (ChorusProcessor::depthParam).getPlainValue(), 20.0f);
    EXPECT_EQ (restored.getFilter().getFilterType(), 5);
    EXPECT_EQ (restored.getParam (RingModProcessor::flangerFreqParam).getLabel(), "meas");
}

} // namespace RingModTests
