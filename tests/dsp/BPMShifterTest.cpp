/*
 * Plays generated clips through a BPMShifter block by block and compares the output, the position
 * and the jumps with values worked out by hand. The fixture prepares the shifter and gives it the
 * address of its own clip; a test then sets tempo, seeks or adds markers, and render reads one
 * speed per sample. Position and running fades carry over from one render to the next, so the
 * order of calls within a test matters.
 */
#include "dsp/BPMShifter.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/SignalGenerators.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace BPMShifterTests
{

using namespace gravik::test;

constexpr double rate = 44100.0;
constexpr int blockSize = 512;

/** Largest sample-to-sample step of channel 0 from start on. */
float largestStep (const juce::AudioBuffer<float>& buffer, int start = 0)
{
    float largest = 0.0f;

    // The step into sample start itself is not counted, so a caller can skip a fade-in completely.
    for (int i = start + 1; i < buffer.getNumSamples(); ++i)
        largest = std::max (largest, std::abs (buffer.getSample (0, i) - buffer.getSample (0, i - 1)));

    return largest;
}

/** Gain of tail sample k, as the tail ring renders it. */
float tailGain (float startGain, int k, float length)
{
    // A start gain of 0 gives minus infinity here, which the floor turns into -100 dB and so into
    // silence. From gain 1 with length 2205, sample 100 lies at -4.5 dB, a gain of about 0.593.
    const float startDb = std::max (20.0f * std::log10 (startGain), -100.0f);
    const float dB = startDb + (-100.0f - startDb) * ((float) k / length);
    return dB <= -100.0f ? 0.0f : std::pow (10.0f, dB / 20.0f);
}

struct BPMShifterTest : ::testing::Test
{
    BPMShifter shifter;
    juce::AudioBuffer<float> source = signals::sine (220.0, rate, 2 * (int) rate, 2, 0.5f);

    void SetUp() override
    {
        shifter.prepare (rate, blockSize);
        // The shifter is given an address, so tests that assign another clip to source need not
        // call this again.
        shifter.setSourceBuffer (&source);
    }

    /** Renders numBlocks blocks at one speed and returns them joined. */
    juce::AudioBuffer<float> play (int numBlocks, float speed)
    {
        juce::AudioBuffer<float> all (2, numBlocks * blockSize);
        all.clear();
        const std::vector<float> speeds ((size_t) blockSize, speed);
        juce::AudioBuffer<float> block (2, blockSize);

        for (int b = 0; b < numBlocks; ++b)
        {
            // A render can leave the block untouched, as at speed zero, and the previous block
            // would then be copied a second time.
            block.clear();
            shifter.render (speeds.data(), blockSize, block);

            for (int c = 0; c < 2; ++c)
                all.copyFrom (c, b * blockSize, block, c, 0, blockSize);
        }

        return all;
    }
};

TEST_F (BPMShifterTest, SpeedOneAndTempoOneReproduceTheClipAfterTheFadeIn)
{
    // Noise has no repeating shape, so reading even one sample beside the right place shows up.
    source = signals::noise (20000, 2, 0.8f, 9);
    shifter.seek (100.0, 0.0, 1.0f);
    const auto out = play (4, 1.0f);

    // The loop below starts at 881, so a different fade length has to stop the test here.
    ASSERT_EQ (shifter.getFadeLength(), 881);
    EXPECT_DOUBLE_EQ (shifter.getPosition(), 100.0 + 4 * blockSize);

    // Equality is exact: at speed one the reader stands on whole samples, and after the fade the
    // gain must be exactly 1.
    for (int c = 0; c < 2; ++c)
        for (int i = 881; i < out.getNumSamples(); ++i)
            ASSERT_EQ (out.getSample (c, i), source.getSample (c, 100 + i)) << "channel " << c << " sample " << i;

    // During the fade-in the gain rises linearly with the samples read.
    EXPECT_NEAR (out.getSample (0, 440), source.getSample (0, 540) * 440.0f / 881.0f, 1.0e-5f);
}

TEST_F (BPMShifterTest, AllZeroSpeedsWriteNothingAndKeepThePosition)
{
    shifter.seek (1000.0, 0.0, 1.0f);
    play (3, 1.0f);
    const auto before = shifter.getPosition();

    // A non-zero fill reveals both an added signal and a cleared block.
    juce::AudioBuffer<float> block (2, blockSize);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (block.getWritePointer (c), 0.25f, blockSize);

    const std::vector<float> zeros ((size_t) blockSize, 0.0f);
    EXPECT_EQ (shifter.render (zeros.data(), blockSize, block), 0.0);
    EXPECT_EQ (shifter.getPosition(), before);
    // The magnitude limits both channels to 0.25; together with the minimum below it pins every
    // sample of channel 0 to that value.
    EXPECT_EQ (block.getMagnitude (0, blockSize), 0.25f);
    EXPECT_EQ (block.findMinMax (0, 0, blockSize).getStart(), 0.25f);
}

TEST_F (BPMShifterTest, TwoMarkersInOneBlockJumpAtTheirExactOffsetsWithoutAClick)
{
    shifter.seek (1000.0, 0.0, 1.0f);
    const auto warmUp = play (3, 1.0f); // the fade-in is complete; the reader stands at 2536
    const auto clipStep = largestStep (source);

    shifter.addMarker (20000.0, 100.0);
    shifter.addMarker (40000.0, 300.5);
    const auto out = play (1, 1.0f);

    // A tail lasts a twentieth of a second, 2205 samples, so both tails outlive this block.
    const float grain = (float) (rate / 20.0);
    auto s = [this] (int index) { return source.getSample (0, index); };

    for (int i = 0; i < blockSize; ++i)
    {
        float expected;

        if (i < 100)
            expected = s (2536 + i);
        else if (i < 300)
        {
            const int j = i - 100; // old place dying away, new place fading in
            expected = s (2636 + j) * tailGain (1.0f, j, grain) + s (20000 + j) * (float) j / 881.0f;
        }
        else
        {
            // The first tail goes on while the second starts from the gain its fade-in had
            // reached, 200/881 or about 0.227. At i = 350, j is 250 and k is 50: the three places
            // sound with gains of about 0.271, 0.181 and 0.057.
            const int j = i - 100, k = i - 300;
            expected = s (2636 + j) * tailGain (1.0f, j, grain) + s (20200 + k) * tailGain (200.0f / 881.0f, k, grain)
                       + s (40000 + k) * (float) k / 881.0f;
        }

        ASSERT_NEAR (out.getSample (0, i), expected, 2.0e-5f) << "sample " << i;
    }

    EXPECT_DOUBLE_EQ (shifter.getLastJumpPosition(), 40000.0);
    // The marker at 300.5 takes effect on sample 300, which leaves 212 samples to read after the
    // jump: 40212.
    EXPECT_DOUBLE_EQ (shifter.getPosition(), 40000.0 + blockSize - 300);

    // The last warm-up block is put in front so that the step across the block border is measured
    // too.
    juce::AudioBuffer<float> joined (1, 2 * blockSize);
    joined.copyFrom (0, 0, warmUp, 0, 2 * blockSize, blockSize);
    joined.copyFrom (0, blockSize, out, 0, 0, blockSize);
    EXPECT_LE (largestStep (joined), clipStep * 1.05f);
}

TEST_F (BPMShifterTest, TempoOtherThanOneJoinsBlocksWithoutAClick)
{
    // Two partials, so that the joins have a real waveform to line up.
    source = signals::sine (220.0, rate, 10 * (int) rate, 2, 0.4f);
    // 663 Hz is not quite three times 220 Hz, so the summed waveform slowly changes shape instead
    // of repeating with each period.
    const auto partial = signals::sine (663.0, rate, 10 * (int) rate, 2, 0.2f);
    for (int c = 0; c < 2; ++c)
        source.addFrom (c, 0, partial, c, 0, source.getNumSamples());

    shifter.setTempo (1.1f);
    // The factor comes from a float, and 1.1f differs from the double 1.1 by more than this
    // comparison allows.
    ASSERT_DOUBLE_EQ (shifter.getTempoFactor(), (double) 1.1f);
    shifter.seek (0.0, 0.0, 1.0f);
    const auto out = play (100, 1.0f);

    // The position runs 10 % ahead of the speeds: the reader had to move many times.
    EXPECT_NEAR (shifter.getPosition(), 1.1 * 100 * blockSize, 1.0);

    const auto clipStep = largestStep (source);
    // Starting at 1000 leaves out the fade-in of 881 samples.
    const auto playedStep = largestStep (out, 1000);
    std::printf ("tempo 1.1: largest step %.5f, clip's own %.5f\n", playedStep, clipStep);
    EXPECT_LE (playedStep, clipStep);
    // Silence would also pass the step check, so the level has to match the clip's, about 0.316
    // for these two partials.
    EXPECT_NEAR (measure::rms (out, 0, 1000), measure::rms (source, 0), 0.05);
}

TEST_F (BPMShifterTest, BackwardReadingWrapsToTheEndWhileLooping)
{
    const int length = source.getNumSamples();

    for (bool loop : {false, true})
    {
        shifter.setLooping (loop);
        // The different starts keep the two cases apart. Without looping the position runs below
        // zero, 100 - 512 = -412; with looping 101 - 512 = -411 wraps to 87789 in the clip of
        // 88200 samples.
        shifter.seek (100.0 + (loop ? 1 : 0), 0.0, 1.0f);
        const auto out = play (1, -1.0f);
        const double expected = loop ? length + 101.0 - blockSize : 100.0 - blockSize;
        EXPECT_DOUBLE_EQ (shifter.getPosition(), expected) << "looping " << loop;
        EXPECT_TRUE (measure::allFinite (out));
    }
}

TEST_F (BPMShifterTest, PitchLeavesTheTempoFactorAloneAndZeroTempoIsIgnored)
{
    shifter.setTempo (1.25f);
    shifter.setPitchSemitones (7.0f);
    EXPECT_NEAR (shifter.getTempoFactor(), 1.25, 1.0e-9);
    // Seven semitones give about 1.498; the tempo of 1.25 must not be multiplied in.
    EXPECT_NEAR (shifter.getEffectiveRate(), std::pow (2.0, 7.0 / 12.0), 1.0e-6);

    // Each of these calls has to leave the earlier 1.25 in place, since neither zero nor NaN is a
    // usable factor.
    shifter.setTempo (0.0f);
    shifter.setTempo (std::nanf (""));
    EXPECT_NEAR (shifter.getTempoFactor(), 1.25, 1.0e-9);

    shifter.resetToDefaults();
    EXPECT_DOUBLE_EQ (shifter.getTempoFactor(), 1.0);
    EXPECT_EQ (shifter.getPosition(), -1.0);
}

TEST_F (BPMShifterTest, NothingIsAllocatedOnceWarmedUp)
{
    shifter.setTempo (1.1f);
    shifter.seek (30000.0, 0.0, 1.0f);
    // These blocks run before counting starts, so set-up on first use is not counted. play
    // allocates buffers itself, which is why the loop below renders directly into storage made
    // beforehand.
    play (4, 1.0f);

    std::vector<float> speeds ((size_t) blockSize);
    juce::AudioBuffer<float> block (2, blockSize);
    ScopedAllocationCounter counter;

    for (int b = 0; b < 200; ++b)
    {
        // One swing of the speed takes about 8976 samples, or 17.5 blocks, so the run passes
        // through zero and both directions many times.
        for (int i = 0; i < blockSize; ++i)
            speeds[(size_t) i] = 2.5f * (float) std::sin ((b * blockSize + i) * 0.0007); // a backward scratch too

        // Markers and seeks come at intervals of 7 and 11 blocks, so they mostly fall apart but
        // meet in blocks 0, 77 and 154.
        if (b % 7 == 0)
            shifter.addMarker (20000.0 + b, 100.0);

        if (b % 11 == 0)
            shifter.requestSeek (50000.0);

        block.clear();
        shifter.render (speeds.data(), blockSize, block);
    }

    EXPECT_EQ (counter.count(), 0u);
    EXPECT_TRUE (measure::allFinite (block));
}

TEST_F (BPMShifterTest, SwappingTheSourceWhileRenderingNeverReadsAFreedBuffer)
{
    // A loader thread replaces the clip and frees the old one as soon as the swap returns; under
    // AddressSanitizer a render that still read the old buffer would fail the test.
    auto current = std::make_unique<juce::AudioBuffer<float>> (signals::noise (20000, 2, 0.5f, 1));
    shifter.setSourceBuffer (current.get());
    std::atomic<bool> stop{false};

    std::thread loader (
        [&]
        {
            for (int i = 0; !stop && i < 300; ++i)
            {
                auto next = std::make_unique<juce::AudioBuffer<float>> (signals::noise (20000 + i, 2, 0.5f, i));
                // The swap must come before the move: once it returns, the render thread may no
                // longer touch the old clip, which the next line destroys.
                shifter.setSourceBuffer (next.get());
                current = std::move (next); // the old clip is freed here
            }
        });

    // A block covers about 666 source samples from 1000 on, well inside even the shortest clip of
    // 20000.
    const std::vector<float> speeds ((size_t) blockSize, 1.3f);
    juce::AudioBuffer<float> block (2, blockSize);

    for (int b = 0; b < 3000 && !stop; ++b)
    {
        shifter.requestSeek (1000.0);
        block.clear();
        shifter.render (speeds.data(), blockSize, block);
    }

    stop = true;
    // The join has to precede the end of the scope, because the loader uses locals by reference
    // and destroying a joinable thread ends the program.
    loader.join();
    EXPECT_TRUE (measure::allFinite (block));
}

} // namespace BPMShifterTests
