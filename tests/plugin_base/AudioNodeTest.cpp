/*
 * Feeds constant signals through the channel strip and the level meters and compares the result
 * with worked-out figures. The strip tests share a fixture that fixes the sample rate at 44100 Hz
 * and keeps one node alive for the whole test, so gains carry over from one run to the next.
 * Because the input is 1.0 throughout, an output sample is the gain itself. The meter tests need
 * no fixture: each builds its own meters, measures blocks with a chosen set of ballistics and
 * reads the levels back per channel.
 */
#include "TestProcessor.h"

#include "plugin_base/AudioNode.h"
#include "plugin_base/LevelMeterSet.h"
#include "plugin_base/ProcessorServices.h"
#include "tests/support/SignalGenerators.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace AudioNodeTests
{

using namespace gravik::test;

class AudioNodeTest : public ::testing::Test
{
protected:
    void SetUp() override { ProcessorServices::getShared()->setSampleRateAndBlockSize (44100.0, 512); }

    /** Runs DC 1.0 through the strip in blocks and returns the output. */
    juce::AudioBuffer<float> runDc (int numSamples, int blockSize)
    {
        // With 1.0 in both channels, what comes back at a sample is the gain applied there, so
        // tests can read ramps straight from the output.
        auto buffer = signals::dc (numSamples, 2, 1.0f);
        for (int start = 0; start < numSamples; start += blockSize)
        {
            // The last block is cut short when the block size does not divide the length, so the
            // run stays inside the buffer.
            const auto n = juce::jmin (blockSize, numSamples - start);
            // This buffer refers to the channel memory of the large one and copies nothing. Gains
            // applied to the block therefore land in the buffer that is returned.
            juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, start, n);
            // The gains are refreshed before each block, so a parameter changed between two runs
            // takes effect from the first block of the next run.
            node.updateGains();
            node.applyGains (block);
        }
        return buffer;
    }

    TempDataRoot roots;
    // Lives as long as the test, not the run: the mute test relies on the gains its first run
    // settled at when it starts the second.
    AudioNode node;
};

// The floor of -200 dB turns a gain of exactly zero into the -200 that the table uses for silence.
float decibels (float gain) { return juce::Decibels::gainToDecibels (gain, -200.0f); }

TEST_F (AudioNodeTest, PanLawAndVolumeGiveTheStripGainsOnceTheRampHasEnded)
{
    struct Case
    {
        float volumeDb;
        float pan; // normalised: 0 left, 0.5 centre, 1 right
        float leftDb;
        float rightDb; // -200 for silence
    };

    // Volume adds to the pan law in decibels: at the centre each side is at -3, so a volume of -6
    // gives -9 and a volume of +6 gives +3.
    const Case cases[] = {
        {0.0f, 0.5f, -3.0f, -3.0f},      {0.0f, 0.25f, -1.0f, -9.0f}, {0.0f, 0.0f, -0.0303f, -200.0f},
        {0.0f, 1.0f, -200.0f, -0.0303f}, {-6.0f, 0.5f, -9.0f, -9.0f}, {6.0f, 0.5f, 3.0f, 3.0f},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("volume " + juce::String (c.volumeDb) + " dB, pan " + juce::String (c.pan));
        node.getVolumeParam().setPlainValue (c.volumeDb);
        node.getPanParam().setValueNotifying (c.pan, false, 0.0);

        const auto out = runDc (2048, 512);
        // Reading the last sample skips the ramp from the previous case's gains: 2048 samples are
        // about 46 ms, well past a 10 ms ramp.
        const auto last = out.getNumSamples() - 1;
        EXPECT_NEAR (decibels (out.getSample (0, last)), c.leftDb, 0.01f);
        EXPECT_NEAR (decibels (out.getSample (1, last)), c.rightDb, 0.01f);
    }
}

TEST_F (AudioNodeTest, MuteRampsBothSidesToSilenceWithinTenMilliseconds)
{
    runDc (4096, 64); // settle at the centre gain
    node.getMuteParam().setPlainValue (1.0f);

    const auto out = runDc (2048, 64);
    // The centre gain of -3 dB as a factor, about 0.708. It is the level from which the mute ramp
    // has to start.
    const auto centre = std::pow (10.0f, -3.0f / 20.0f);

    for (int channel = 0; channel < 2; ++channel)
    {
        EXPECT_NEAR (out.getSample (channel, 0), centre, 1.0e-4f) << "no jump at the start";
        // Ten milliseconds at 44100 Hz are 441 samples. At sample 220 nearly half the ramp is
        // done, which leaves 0.708 * 0.501, about 0.355.
        EXPECT_NEAR (out.getSample (channel, 220), centre * (1.0f - 220.0f / 441.0f), 0.02f);
        EXPECT_LT (out.getSample (channel, 440), 0.02f) << "the ramp is applied block by block";
        // Sample 448 is the end of the seventh block of 64, the first block boundary after the
        // ramp's 441 samples. From there on the output must be exactly zero.
        EXPECT_EQ (measure::peak (out, channel, 448), 0.0) << "silent from the block that ends the ramp";

        for (int i = 1; i < 448; ++i)
            ASSERT_LE (out.getSample (channel, i), out.getSample (channel, i - 1) + 1.0e-6f);
    }
}

TEST_F (AudioNodeTest, GainsLeaveTheAudioAloneWithoutASampleRateAndChannelsBeyondTheSecond)
{
    // Three channels of 1.0 go through the same block 20 times, so any gain touching the third
    // channel would add up and show clearly.
    auto block = signals::dc (256, 3, 1.0f);
    for (int i = 0; i < 20; ++i)
    {
        node.updateGains();
        node.applyGains (block);
    }
    EXPECT_FLOAT_EQ (block.getSample (2, 255), 1.0f) << "a third channel is an input of the top-level processor";

    // The services object is shared between tests. SetUp writes 44100 Hz again before the next
    // test of this fixture, so the zero set here does not reach it.
    ProcessorServices::getShared()->setSampleRateAndBlockSize (0.0, 512);
    auto untouched = signals::dc (256, 2, 1.0f);
    node.applyGains (untouched);
    // A strip at its centre setting would leave about 0.708 here, so 1.0 shows that no gain was
    // applied.
    EXPECT_FLOAT_EQ (untouched.getSample (0, 100), 1.0f);
}

TEST (LevelMeterSet, MetersRiseAtOnceAndFallByTheirBallistics)
{
    struct Case
    {
        const char* name;
        LevelMeterSet::Ballistics ballistics;
        float rmsAfterSilence;
        float peakAfterSilence;
    };

    const Case cases[] = {
        {"block meters", LevelMeterSet::blockBallistics, 0.95f, 0.95f},
        {"own-buffer meters", LevelMeterSet::ownBufferBallistics, 0.96f, 0.8f},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        LevelMeterSet meters;
        const auto full = signals::dc (64, 3, 1.0f);
        meters.measure (full, 64, c.ballistics);
        EXPECT_EQ (meters.getNumChannels(), 3) << "a three-channel block grows the meters to three";
        EXPECT_FLOAT_EQ (meters.getRms (2), 1.0f);

        juce::AudioBuffer<float> silence (3, 64);
        silence.clear();
        // The meters stand at 1.0 before this block, so what they read after one silent block is
        // the fall factor itself, 0.95 for example.
        meters.measure (silence, 64, c.ballistics);
        EXPECT_NEAR (meters.getRms (0), c.rmsAfterSilence, 1.0e-6f);
        EXPECT_NEAR (meters.getPeak (0), c.peakAfterSilence, 1.0e-6f);
    }
}

TEST (LevelMeterSet, AFreshMeterReadsTheRunsRmsAndLargestMagnitudeWhereverThePeakSits)
{
    // Runs cut across the eight-sample strides the sums are taken in, with the peak in a stride, in
    // the remainder or last, and a louder sample just past the run that must not count.
    struct Case
    {
        int length;
        int peakAt;
        float peak;
        float expectedPeak;
    };

    const float infinity = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {5, 3, -0.9f, 0.9f},      {8, 7, 0.7f, 0.7f},        {13, 2, -0.8f, 0.8f},      {13, 11, 0.6f, 0.6f},
        {509, 508, 0.95f, 0.95f}, {512, 300, -0.75f, 0.75f}, {21, 17, -infinity, 1.0f},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.length) + " samples, peak at " + juce::String (c.peakAt));
        // One sample longer than the run, to hold the loud sample that follows it.
        juce::AudioBuffer<float> block (1, c.length + 1);
        for (int i = 0; i < c.length; ++i)
            block.setSample (0, i, 0.2f * std::sin (0.37f * (float) i));
        block.setSample (0, c.peakAt, c.peak);
        // It is louder than the finite peaks in the table, so a meter reading one sample too far
        // would report 1.0 instead of, say, 0.9.
        block.setSample (0, c.length, 1.0f);

        double squares = 0.0;
        for (int i = 0; i < c.length; ++i)
            squares += (double) block.getSample (0, i) * (double) block.getSample (0, i);
        // An infinite peak makes the sum of squares infinite as well. For that case the meter is
        // expected to read full scale, 1.0.
        const auto rms = std::isfinite (squares) ? (float) std::sqrt (squares / c.length) : 1.0f;

        LevelMeterSet meters;
        meters.measure (block, c.length, LevelMeterSet::blockBallistics);
        EXPECT_NEAR (meters.getRms (0), rms, 1.0e-6f);
        EXPECT_EQ (meters.getPeak (0), c.expectedPeak);
    }
}

TEST (LevelMeterSet, ANonFiniteBlockReadsFullScaleAndTheMeterRecovers)
{
    LevelMeterSet meters;
    auto block = signals::dc (64, 2, 0.25f);
    // The NaN sits in channel 0 alone; channel 1 must still read its plain 0.25, so one bad
    // channel may not spoil the other.
    block.setSample (0, 10, std::numeric_limits<float>::quiet_NaN());
    meters.measure (block, 64, LevelMeterSet::blockBallistics);
    EXPECT_FLOAT_EQ (meters.getPeak (0), 1.0f);
    EXPECT_FLOAT_EQ (meters.getRms (1), 0.25f);

    juce::AudioBuffer<float> silence (2, 64);
    silence.clear();
    // A fall of 5 % per block leaves about 1e-9 of full scale after 400 blocks, not zero. The
    // exact comparison below thus also needs the meter to snap to zero.
    for (int i = 0; i < 400; ++i)
        meters.measure (silence, 64, LevelMeterSet::blockBallistics);

    EXPECT_EQ (meters.getRms (0), 0.0f);
    EXPECT_EQ (meters.getPeak (0), 0.0f);
}

} // namespace AudioNodeTests
