/*
 * Runs the vocoder effect on generated noise, sines and sweeps and judges it by its output alone:
 * delay, pitch, level, continuity, recovery and memory use. Each test builds its own instance,
 * since the effect carries audio and phase from one block to the next, and prepares it before any
 * audio is run. Measurements of level and pitch start well after the reported latency, when the
 * overlapping frames have filled up. Several checks ask for bit-exact equality, so a change that
 * only alters rounding between block sizes or channels fails too.
 */
#include "effects/time_pitch/Vocoder.h"
#include "parameters/MidiParam.h"
#include "tests/effects/time_pitch/TimePitchTestSupport.h"
#include "tests/support/AllocationCounter.h"

#include <limits>

namespace VocoderTests
{

using namespace gravik::test;

using VocoderTest = EffectTest;

TEST_F (VocoderTest, ParametersAreMixAndPitchShiftInSemitones)
{
    Vocoder vocoder;
    ASSERT_EQ (vocoder.getNumParams(), 2);
    EXPECT_EQ (vocoder.getParamAt (0)->getValueObject(), vocoder.getMixParam().getValueObject());

    // The range is symmetric, so no shift sits in the middle: (0 - -24) / 48 gives the normalised
    // default of 0.5, while the plain value reads 0 semitones.
    auto& shift = vocoder.getParam (Vocoder::pitchShiftParam);
    EXPECT_EQ (shift.getName (100), "Pitch Shift");
    EXPECT_EQ (shift.getLabel(), "semis");
    EXPECT_FLOAT_EQ (shift.getRangeStart(), -24.0f);
    EXPECT_FLOAT_EQ (shift.getRangeEnd(), 24.0f);
    EXPECT_FLOAT_EQ (shift.getPlainValue(), 0.0f);
    EXPECT_FLOAT_EQ (shift.getDefaultValue(), 0.5f);
    EXPECT_EQ (vocoder.getName(), "Vocoder");
    EXPECT_EQ (vocoder.getTypeId(), 28);
}

TEST_F (VocoderTest, FrameFollowsTheRateNotTheBlockAndTheLatencyIsReported)
{
    // The sizes run from a single sample to more than a whole frame, and none may change the
    // frame. The latency is a full frame because a frame has to be gathered before it can be
    // transformed.
    for (const auto blockSize : {1, 2, 441, 4096})
    {
        Vocoder vocoder;
        prepare (vocoder, 44100.0, blockSize);
        EXPECT_EQ (vocoder.getFrameSize(), 2048) << blockSize;
        EXPECT_EQ (vocoder.getLatencySamples(), 2048) << blockSize;
    }

    // The frame grows with the rate to span a similar time: 2048 samples at 44100 Hz last about 46
    // ms, 4096 at 96000 Hz about 43 ms.
    Vocoder fast;
    prepare (fast, 96000.0, 512);
    EXPECT_EQ (fast.getFrameSize(), 4096);
    EXPECT_EQ (fast.getLatencySamples(), 4096);
}

TEST_F (VocoderTest, ZeroSemitonesReproducesTheInputDelayedByTheLatency)
{
    Vocoder vocoder;
    prepare (vocoder);
    const auto latency = vocoder.getLatencySamples();

    const auto input = signals::noise (44100, 2, 0.5f, 3);
    const auto output = run (vocoder, input, {512});

    // Noise is the hardest case for a phase vocoder's identity: every bin moves all the time.
    double error = 0.0, level = 0.0;
    // One more frame is skipped after the latency, so the comparison starts at sample 4096, once
    // the overlap has built up.
    for (int i = latency + 2048; i < input.getNumSamples(); ++i)
    {
        const auto expected = input.getSample (0, i - latency);
        error += juce::square ((double) output.getSample (0, i) - expected);
        level += juce::square ((double) expected);
        ASSERT_EQ (output.getSample (1, i), output.getSample (0, i));
    }

    // The ratio compares energies, so -60 dB allows the error one millionth of the input's energy.
    EXPECT_LT (10.0 * std::log10 (error / level), -60.0);

    // Nothing before the latency has passed.
    EXPECT_LT (measure::peak (output, 0, 0, latency), 1.0e-4);
}

TEST_F (VocoderTest, TranspositionMovesTheSpectralPeak)
{
    struct Case
    {
        float semitones;
        double expectedHz;
    };

    for (const auto c :
         {Case{12.0f, 880.0}, Case{-12.0f, 220.0}, Case{7.0f, 440.0 * std::pow (2.0, 7.0 / 12.0)}, Case{0.0f, 440.0}})
    {
        Vocoder vocoder;
        prepare (vocoder);
        vocoder.getParam (Vocoder::pitchShiftParam).setPlainValue (c.semitones);

        const auto output = run (vocoder, signals::sine (440.0, 44100.0, 44100, 2, 0.5f));
        // The stretch ends at sample 24576 of 44100, clear of both ends. Its own bins are 44100 /
        // 16384 = 2.7 Hz wide, much finer than the 21.5 Hz tolerance, so the measurement adds
        // little error.
        const auto measured = peakFrequency (output, 0, 8192, 16384, 44100.0);

        // Within one analysis bin of the frame (44100 / 2048 Hz). Moving bins one by one spreads or
        // gathers a partial's main lobe, so the level moves a little with the interval.
        EXPECT_NEAR (measured, c.expectedHz, 44100.0 / 2048.0) << c.semitones;
        // A sine of peak 0.5 has an RMS of about 0.354, or -9 dB, so levels from -15 to -3 dB
        // pass.
        EXPECT_NEAR (measure::toDecibels (measure::rms (output, 0, 8192, 16384)),
                     measure::toDecibels (0.5 / std::sqrt (2.0)), 6.0)
            << c.semitones;
    }
}

TEST_F (VocoderTest, AnyHostBlockSizeGivesTheSameSeamlessOutput)
{
    const auto input = signals::sweep (100.0, 2000.0, 44100.0, 3 * 4096, 2, 0.5f);

    // A fresh instance for each rendering keeps phases and buffered audio of one block pattern out
    // of the next. The effect is prepared for 512 samples whatever the pattern, so the 4096 case
    // also goes beyond the prepared size.
    auto render = [&] (std::vector<int> sizes)
    {
        Vocoder vocoder;
        prepare (vocoder, 44100.0, 512);
        vocoder.getParam (Vocoder::pitchShiftParam).setPlainValue (5.0f);
        return run (vocoder, input, sizes);
    };

    const auto reference = render ({512});
    for (const auto& sizes : std::vector<std::vector<int>>{{1}, {441}, {480}, {4096}, {3, 700, 1, 64}})
    {
        const auto output = render (sizes);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < input.getNumSamples(); ++i)
                ASSERT_EQ (output.getSample (channel, i), reference.getSample (channel, i))
                    << "first block " << sizes.front() << ", sample " << i;
    }

    // And the output itself has no clicks at hop or block seams: a steady sine comes out as a steady
    // sine, whose steps never exceed what its frequency and level allow.
    Vocoder vocoder;
    prepare (vocoder, 44100.0, 441);
    vocoder.getParam (Vocoder::pitchShiftParam).setPlainValue (5.0f);
    const auto steady = run (vocoder, signals::sine (440.0, 44100.0, 8 * 4096, 2, 0.5f), {441});
    // Sample 6144 is the latency plus two further frames, which leaves the fade-in out of the peak
    // and step measurements.
    const auto start = 3 * 2048;
    const auto level = measure::peak (steady, 0, start, -1);
    const auto shiftedHz = 440.0 * std::pow (2.0, 5.0 / 12.0);
    EXPECT_GT (level, 0.2);
    // A sine's largest step is about 2 pi f / rate times its peak. At 587.3 Hz that is 0.084 of
    // the level, and the factor 1.3 raises the limit to 0.109. The limit scales with the level,
    // which is why the level has its own check.
    EXPECT_LT (largestStep (steady, 0, start, steady.getNumSamples()),
               1.3 * juce::MathConstants<double>::twoPi * shiftedHz * level / 44100.0);
}

TEST_F (VocoderTest, TheRightChannelNeverReachesTheOutput)
{
    Vocoder vocoder;
    prepare (vocoder);

    auto input = signals::sine (440.0, 44100.0, 16384, 2, 0.5f);
    // With the left channel cleared, the sine is left on the right one alone. Exact zeros on both
    // outputs mean that both are made from the left input.
    input.clear (0, 0, input.getNumSamples());

    const auto output = run (vocoder, input);
    EXPECT_EQ (measure::peak (output, 0), 0.0);
    EXPECT_EQ (measure::peak (output, 1), 0.0);
}

TEST_F (VocoderTest, NonFiniteBlockIsSilencedAndTheEffectRecovers)
{
    Vocoder vocoder;
    prepare (vocoder);
    vocoder.getParam (Vocoder::pitchShiftParam).setPlainValue (-5.0f);

    // Fills the frames with real audio first, so the silence below can't come from an effect that
    // is still starting up.
    run (vocoder, signals::sine (440.0, 44100.0, 8192, 2, 0.5f));

    auto poisoned = signals::sine (440.0, 44100.0, 512, 2, 0.5f);
    // One bad sample is enough: a transform would spread it over every bin of its frame. It goes
    // on the left channel, the one the effect listens to.
    poisoned.setSample (0, 10, std::numeric_limits<float>::quiet_NaN());
    const auto silent = run (vocoder, poisoned);
    EXPECT_EQ (measure::peak (silent, 0), 0.0);
    EXPECT_EQ (measure::peak (silent, 1), 0.0);

    const auto after = run (vocoder, signals::sine (440.0, 44100.0, 16384, 2, 0.5f));
    EXPECT_TRUE (measure::allFinite (after));
    // Finite output alone could still be silence, so the level must return as well, to above 0.2
    // against the input's 0.354.
    EXPECT_GT (measure::rms (after, 0, 8192, -1), 0.2);
}

TEST_F (VocoderTest, ProcessingAllocatesNothingOnceWarmedUp)
{
    // Prepared for the largest block: the base's frame keeps a dry copy of each block.
    Vocoder vocoder;
    prepare (vocoder, 44100.0, 4096);
    vocoder.getParam (Vocoder::pitchShiftParam).setPlainValue (3.0f);

    juce::MidiBuffer midi;
    auto block = signals::noise (512, 2, 0.5f, 9);
    vocoder.processBlock (block, midi);

    for (const auto size : {512, 1, 441, 4096})
    {
        // The input is made before the counter starts, so its own memory isn't counted. The 4096
        // block spans two frames, which brings the transforms into the counted part.
        auto input = signals::noise (size, 2, 0.5f, 10);
        ScopedAllocationCounter counter;
        vocoder.processBlock (input, midi);
        EXPECT_EQ (counter.count(), 0u) << size;
    }
}

} // namespace VocoderTests
