/*
 * Drives the FFT block by playing noise, tones or single samples into it and then reading back its
 * state. The tests follow the audio from the frame length, through the ring of waiting samples, to
 * the mel bands read from it. Order matters there: the block is prepared first, then played to,
 * and a read uses what is waiting. The transform pair is tried directly on a frame, without
 * playing.
 */
#include "effects/filter_modulation/FFTProcessor.h"
#include "tests/effects/filter_modulation/EffectTestSupport.h"

#include <cmath>
#include <cstring>

namespace FFTProcessorTests
{

using namespace gravik::test;

using FFTProcessorTest = EffectTest;

TEST_F (FFTProcessorTest, FrameLengthIsTheNextPowerOfTwoOfAtLeast64)
{
    // An exact power of two stays as it is, one sample more moves up (2049 gives 4096), and zero
    // or negative requests end at the floor of 64.
    for (const auto& [request, expected] : std::initializer_list<std::pair<int, int>>{
             {4410, 8192}, {64, 64}, {2049, 4096}, {8192, 8192}, {100, 128}, {63, 64}, {1, 64}, {0, 64}, {-5, 64}})
        EXPECT_EQ (FFTProcessor::sizeForRequest (request), expected) << request;

    // The sizes fit a tenth of a second rounded up: 88200 / 10 = 8820 gives 16384.
    for (const auto& [rate, expected] : std::initializer_list<std::pair<double, int>>{
             {44100.0, 8192}, {48000.0, 8192}, {88200.0, 16384}, {96000.0, 16384}})
    {
        FFTProcessor block;
        prepare (block, rate, 512);
        EXPECT_EQ (block.getFftSize(), expected) << rate;
    }
}

TEST_F (FFTProcessorTest, OnlyANewLengthEmptiesTheRing)
{
    FFTProcessor block;
    prepare (block);
    run (block, signals::noise (512, 2, 0.5f));
    ASSERT_EQ (block.getNumSamplesWaiting(), 512);

    // 8000 rounds up to 8192, so a different request need not mean a different length, and the
    // waiting samples must survive it.
    block.setFftSize (8000);
    EXPECT_EQ (block.getNumSamplesWaiting(), 512);

    block.setFftSize (4096);
    EXPECT_EQ (block.getFftSize(), 4096);
    EXPECT_EQ (block.getNumSamplesWaiting(), 0);
}

TEST_F (FFTProcessorTest, PassesAudioBitForBitAndKeepsOnlyTheNewestFrameOfALongBlock)
{
    FFTProcessor block;
    prepare (block, 44100.0, 10000);

    const auto input = signals::noise (10000, 2, 0.8f, 3);
    const auto output = run (block, input, {10000});

    for (int channel = 0; channel < 2; ++channel)
        EXPECT_EQ (
            std::memcmp (input.getReadPointer (channel), output.getReadPointer (channel), 10000 * sizeof (float)), 0);

    // The input is longer than the 8192 frame, and one sample less than a frame is left waiting.
    EXPECT_EQ (block.getNumSamplesWaiting(), 8191);
}

TEST_F (FFTProcessorTest, SignalPresenceUsesTheMeanOfTheChannelPeaks)
{
    struct Case
    {
        int channels;
        float peak0;
        bool present;
    };

    // Only channel 0 carries a peak, so in stereo the mean is half of it: 4.0e-5 counts as 2.0e-5
    // and is present, 1.5e-5 counts as 0.75e-5 and is not. The same 1.5e-5 in mono is not halved
    // and is present.
    for (const auto& c :
         {Case{2, 4.0e-5f, true}, Case{2, 1.5e-5f, false}, Case{1, 1.5e-5f, true}, Case{1, 5.0e-6f, false}})
    {
        FFTProcessor block;
        prepare (block);

        juce::AudioBuffer<float> input (c.channels, 256);
        input.clear();
        input.setSample (0, 100, -c.peak0);
        juce::MidiBuffer midi;
        block.processBlock (input, midi);

        EXPECT_EQ (block.isSignalPresent(), c.present) << c.channels << " channels, peak " << c.peak0;
        EXPECT_GT (block.getLastProcessMs(), 0u);
    }
}

TEST_F (FFTProcessorTest, MelSpectrumPeaksAroundTheToneAndHoldsWithoutNewSamples)
{
    FFTProcessor block;
    prepare (block, 44100.0, 8192);
    ASSERT_EQ (block.getFftSize(), 8192);

    constexpr int bands = 256;
    // Two blocks: a block as long as the frame would hand over only its newest 8191 samples.
    run (block, signals::sine (1000.0, 44100.0, 8192, 2, 0.5f), {4096});
    ASSERT_EQ (block.getNumSamplesWaiting(), 8192);

    const auto* values = block.getMelSpectrum (bands);
    const std::vector<float> first (values, values + bands);
    const auto peak = (int) (std::max_element (first.begin(), first.end()) - first.begin());

    // Band i is a triangle of half-width w centred on its lower edge lo; the tone lies inside it.
    auto hertz = [] (double mel) { return 700.0 * (std::pow (10.0, mel / 2595.0) - 1.0); };
    // The mel range is cut into 256 equal steps of about 14.8 mel. 1000 Hz falls near 65.5 steps,
    // so band 65 (from about 989 Hz) or 66 (from about 1011 Hz) may win.
    auto edge = [&] (int band) { return hertz (31.748415 + (double) band / bands * (3816.9136 - 31.748415)); };
    const auto lo = edge (peak), width = edge (peak + 1) - lo;
    EXPECT_LT (std::abs (1000.0 - lo), width) << "peak band " << peak << " at " << lo << " Hz";
    EXPECT_GT (first[(size_t) peak], first[(size_t) bands - 10] + 1.0f);

    // Nothing new waiting: the same values come back.
    values = block.getMelSpectrum (bands);
    EXPECT_TRUE (std::equal (first.begin(), first.end(), values));

    // A new length starts the reader again from zero.
    block.setFftSize (4096);
    values = block.getMelSpectrum (bands);
    EXPECT_TRUE (std::all_of (values, values + bands, [] (float v) { return v == 0.0f; }));
}

TEST_F (FFTProcessorTest, InverseTransformUndoesTheForwardOne)
{
    FFTProcessor block;
    block.setFftSize (1024);

    const auto frame = signals::noise (1024, 1, 1.0f, 9);
    std::vector<std::complex<float>> bins (1024);
    std::vector<float> back (1024);

    block.performForwardTransform (frame.getReadPointer (0), bins.data(), false);
    block.performInverseTransform (bins.data(), back.data());

    // The scaling of the two directions must cancel out; a leftover factor of 1024 would far
    // exceed this rounding tolerance.
    for (int i = 0; i < 1024; ++i)
        ASSERT_NEAR (back[(size_t) i], frame.getSample (0, i), 1.0e-4f) << i;
}

} // namespace FFTProcessorTests
