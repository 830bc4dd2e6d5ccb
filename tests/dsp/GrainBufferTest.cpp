#include "dsp/GrainBuffer.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/SignalGenerators.h"

#include <gtest/gtest.h>

#include <cmath>

namespace GrainBufferTests
{

constexpr int grain = 10; // ring of 100

/** Channel 0 holds its own sample index and channel 1 its negative, so every output value tells
    which source position was read (linear interpolation is exact on a ramp). */
juce::AudioBuffer<float> rampSource (int length)
{
    juce::AudioBuffer<float> source (2, length);

    for (int i = 0; i < length; ++i)
    {
        source.setSample (0, i, (float) i);
        source.setSample (1, i, (float) -i);
    }

    return source;
}

juce::AudioBuffer<float> mixBlock (GrainBuffer& grains, int length, int channels = 2)
{
    juce::AudioBuffer<float> out (channels, length);
    out.clear();
    grains.mixInto (out);
    return out;
}

/** Gain of tail sample i of an n-sample tail that starts at startDb. */
float tailGain (float startDb, int i, float n)
{
    const float dB = startDb + (-100.0f - startDb) * ((float) i / n);
    return dB <= -100.0f ? 0.0f : std::pow (10.0f, dB / 20.0f);
}

struct GrainBufferTest : ::testing::Test
{
    GrainBuffer grains;
    juce::AudioBuffer<float> source = rampSource (1000);

    void SetUp() override { grains.setGrainLength (grain); }
};

TEST_F (GrainBufferTest, StartOutsideTheSourceWritesNothing)
{
    for (double start : {0.0, -5.0, 1000.0, 1200.0, std::nan ("")})
    {
        grains.writeGrain (start, source, 1.0f, 1.0f, 0);
        EXPECT_EQ (gravik::test::measure::peak (mixBlock (grains, 100), 0), 0.0) << "start " << start;
    }
}

TEST_F (GrainBufferTest, TailReadsFromOneIncrementAfterStartInEitherDirection)
{
    struct Case
    {
        double start;
        float increment;
        std::vector<float> expectPositions; // source positions of the first tail samples
    };

    const Case cases[] = {
        {500.0, 1.0f, {501, 502, 503}},
        {500.0, -1.0f, {499, 498, 497}},      // reverse: the audio before start
        {500.0, 2.0f, {502, 504, 506}},       // a 10-sample tail covers 20 source samples
        {500.0, 0.5f, {500.5f, 501, 501.5f}}, // interpolated between neighbours
        {500.25, 1.0f, {501.25f, 502.25f, 503.25f}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << "start " << c.start << " increment " << c.increment);
        grains.writeGrain (c.start, source, 1.0f, c.increment, 0);
        const auto out = mixBlock (grains, 20);

        for (size_t i = 0; i < c.expectPositions.size(); ++i)
        {
            const float gain = tailGain (0.0f, (int) i, grain);
            EXPECT_NEAR (out.getSample (0, (int) i) / gain, c.expectPositions[i], 1.0e-3f) << "sample " << i;
            EXPECT_NEAR (out.getSample (1, (int) i) / gain, -c.expectPositions[i], 1.0e-3f);
        }

        for (int i = grain; i < 20; ++i)
            EXPECT_EQ (out.getSample (0, i), 0.0f) << "one grain length, then silence";
    }
}

TEST_F (GrainBufferTest, TailFadesLinearlyInDecibelsFromTheStartGainToSilence)
{
    const auto ones = gravik::test::signals::dc (1000, 2, 1.0f);

    for (float startGain : {1.0f, 0.5f, 2.0f, 0.0f, -1.0f})
    {
        SCOPED_TRACE (::testing::Message() << "start gain " << startGain);
        grains.writeGrain (100.0, ones, startGain, 1.0f, 0);
        const auto out = mixBlock (grains, grain);

        if (startGain <= 0.0f)
        {
            EXPECT_EQ (gravik::test::measure::peak (out, 0), 0.0) << "a silent start stays silent";
            continue;
        }

        const float startDb = 20.0f * std::log10 (startGain);

        for (int i = 0; i < grain; ++i)
        {
            const float expectDb = startDb + (-100.0f - startDb) * (float) i / (float) grain;
            EXPECT_NEAR (juce::Decibels::gainToDecibels (out.getSample (0, i), -200.0f), expectDb, 0.01f) << i;
        }
    }
}

TEST_F (GrainBufferTest, TailStopsAtTheSourceEnd)
{
    // 4 samples before the end: the tail is 4 long and the last two positions are not read.
    grains.writeGrain (996.0, source, 1.0f, 1.0f, 0);
    const auto out = mixBlock (grains, grain);

    EXPECT_NEAR (out.getSample (0, 0) / tailGain (0.0f, 0, 4.0f), 997.0f, 1.0e-2f);
    EXPECT_EQ (out.getSample (0, 1), 0.0f);
    EXPECT_EQ (out.getSample (0, 2), 0.0f);
    EXPECT_EQ (out.getSample (0, 3), 0.0f);

    // Reading backwards near the start skips positions at or below 1.
    grains.writeGrain (3.0, source, 1.0f, -1.0f, 0);
    const auto back = mixBlock (grains, grain);
    EXPECT_NEAR (back.getSample (0, 0), 2.0f, 1.0e-4f);
    EXPECT_EQ (gravik::test::measure::peak (back, 0, 1, grain - 1), 0.0);
}

TEST_F (GrainBufferTest, LaterTailOverwritesAnEarlierOne)
{
    grains.writeGrain (300.0, source, 1.0f, 1.0f, 0);
    grains.writeGrain (700.0, source, 1.0f, 1.0f, 5);
    const auto out = mixBlock (grains, 20);

    EXPECT_NEAR (out.getSample (0, 0), 301.0f, 1.0e-3f) << "before the second tail: the first";
    EXPECT_NEAR (out.getSample (0, 5), 701.0f, 1.0e-3f) << "set, not summed";
    EXPECT_NEAR (out.getSample (0, 6) / tailGain (0.0f, 1, grain), 702.0f, 1.0e-2f);
}

TEST_F (GrainBufferTest, OffsetsAndBlocksFollowTheRingAcrossItsEnd)
{
    struct Case
    {
        const char* name;
        std::vector<int> blocksBefore; // blocks mixed before the tail is written
        int offset;
        int blockSize;
        int expectBlock; // block (counted from the write) and index where the tail starts
        int expectIndex;
    };

    const Case cases[] = {
        {"inside the block", {}, 7, 32, 0, 7},
        {"beyond the block", {}, 40, 32, 1, 8},
        {"blocks ending exactly at the ring's end", {25, 25, 25, 25}, 0, 25, 0, 0},
        {"origin near the ring's end", {97}, 0, 32, 0, 0},
        {"tail crossing the ring's end", {95}, 0, 8, 0, 0},
        {"one-sample blocks", {1, 1, 1}, 2, 1, 2, 0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        GrainBuffer g;
        g.setGrainLength (grain);

        for (int size : c.blocksBefore)
            mixBlock (g, size);

        g.writeGrain (500.0, source, 1.0f, 1.0f, c.offset);

        // Gather the whole tail from consecutive blocks.
        std::vector<float> stream;

        for (int b = 0; (int) stream.size() < c.expectBlock * c.blockSize + c.expectIndex + grain + c.blockSize; ++b)
        {
            const auto out = mixBlock (g, c.blockSize);
            stream.insert (stream.end(), out.getReadPointer (0), out.getReadPointer (0) + c.blockSize);
        }

        const int at = c.expectBlock * c.blockSize + c.expectIndex;

        for (int i = 0; i < at; ++i)
            EXPECT_EQ (stream[(size_t) i], 0.0f) << "nothing before the tail, i = " << i;

        for (int i = 0; i < grain; ++i)
            EXPECT_NEAR (stream[(size_t) (at + i)] / tailGain (0.0f, i, grain), 501.0f + (float) i, 1.0e-2f) << i;

        EXPECT_EQ (stream[(size_t) (at + grain)], 0.0f) << "mixed once, then cleared";
    }
}

TEST_F (GrainBufferTest, ATailStartingBeforeTheBlockDropsItsPastSamplesInsteadOfWrapping)
{
    // A jump on a block's first sample is handed over as offset -1: its first tail sample lies in
    // output already played. The rest starts at once; nothing turns up at the ring's far end.
    for (const int offset : {-1, -3})
    {
        SCOPED_TRACE (offset);
        GrainBuffer g;
        g.setGrainLength (grain);
        g.writeGrain (500.0, source, 1.0f, 1.0f, offset);

        const auto out = mixBlock (g, g.getRingLength());

        for (int i = 0; i < grain + offset; ++i)
        {
            const int tailSample = i - offset;
            EXPECT_NEAR (out.getSample (0, i) / tailGain (0.0f, tailSample, grain), 501.0f + (float) tailSample, 1.0e-2f) << i;
        }

        for (int i = grain + offset; i < g.getRingLength(); ++i)
            ASSERT_EQ (out.getSample (0, i), 0.0f) << "stray sample at " << i;
    }
}

TEST_F (GrainBufferTest, MonoOutputGetsTheFirstChannelOnly)
{
    grains.writeGrain (500.0, source, 1.0f, 1.0f, 0);
    const auto out = mixBlock (grains, 4, 1);
    EXPECT_NEAR (out.getSample (0, 0), 501.0f, 1.0e-3f);

    // A mono source feeds both channels of the ring.
    const auto mono = gravik::test::signals::dc (100, 1, 0.25f);
    grains.writeGrain (50.0, mono, 1.0f, 1.0f, 0);
    const auto both = mixBlock (grains, 1);
    EXPECT_FLOAT_EQ (both.getSample (0, 0), 0.25f);
    EXPECT_FLOAT_EQ (both.getSample (1, 0), 0.25f);
}

TEST_F (GrainBufferTest, BlockLongerThanTheRingGetsSilenceAfterIt)
{
    grains.writeGrain (500.0, source, 1.0f, 1.0f, 0);
    auto out = gravik::test::signals::dc (250, 2, 0.5f);
    grains.mixInto (out);

    EXPECT_NEAR (out.getSample (0, 0), 501.5f, 1.0e-3f);
    EXPECT_EQ (out.getSample (0, grain), 0.5f) << "only the ring's content is added";
    EXPECT_EQ (out.getSample (1, 249), 0.5f);

    // The ring goes on working after the long block.
    grains.writeGrain (500.0, source, 1.0f, 1.0f, 0);
    EXPECT_NEAR (mixBlock (grains, 16).getSample (0, 0), 501.0f, 1.0e-3f);
}

TEST_F (GrainBufferTest, ShrinkingTheRingKeepsItUsable)
{
    mixBlock (grains, 90); // origin 90 of a 100-sample ring

    grains.writeGrain (500.0, source, 1.0f, 1.0f, 0);
    grains.setGrainLength (4); // ring of 40: the pending tail is discarded
    EXPECT_EQ (grains.getRingLength(), 40);
    EXPECT_EQ (gravik::test::measure::peak (mixBlock (grains, 40), 0), 0.0);

    grains.writeGrain (500.0, source, 1.0f, 1.0f, 3);
    const auto out = mixBlock (grains, 8);
    EXPECT_EQ (out.getSample (0, 2), 0.0f);
    EXPECT_NEAR (out.getSample (0, 3), 501.0f, 1.0e-3f);

    // Before any size is set, writing and mixing do nothing.
    GrainBuffer unsized;
    unsized.writeGrain (500.0, source, 1.0f, 1.0f, 0);
    EXPECT_EQ (gravik::test::measure::peak (mixBlock (unsized, 16), 0), 0.0);
}

TEST_F (GrainBufferTest, WriteAndMixAllocateNothing)
{
    juce::AudioBuffer<float> out (2, 512);
    out.clear();

    gravik::test::ScopedAllocationCounter counter;

    for (int block = 0; block < 8; ++block)
    {
        grains.writeGrain (200.0 + block, source, 0.8f, -1.5f, block * 3 - 2);
        grains.mixInto (out, 64);
    }

    grains.mixInto (out); // longer than the ring
    EXPECT_EQ (counter.count(), 0u);
}

TEST_F (GrainBufferTest, SummedTailsAddUpWhereOverwritingOnesReplace)
{
    // Two tails written at the same place: by default the later replaces the earlier, with sum
    // both are heard (a player that jumps twice within one tail length).
    for (bool sum : {false, true})
    {
        grains.writeGrain (100.0, source, 1.0f, 1.0f, 0, sum);
        grains.writeGrain (500.0, source, 1.0f, 1.0f, 0, sum);
        const auto out = mixBlock (grains, 1);
        const float expected = sum ? 101.0f + 501.0f : 501.0f;
        EXPECT_FLOAT_EQ (out.getSample (0, 0), expected) << "sum " << sum;
        grains.setGrainLength (grain);
    }
}

} // namespace GrainBufferTests
