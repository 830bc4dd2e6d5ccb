/*
 * Checks how one shared file preview is mixed into the output when two processor instances live in
 * the same process. Each test starts a clip on the shared player and pushes blocks through runOne,
 * which also adds up what processBlock allocates. What the preview contributes is isolated by
 * subtracting a second instance's output or by feeding silence. Since playback state sits in the
 * one player, the order of playFile, the blocks and the removal of an instance decides the result.
 */
#include "library/AudioPlayer.h"
#include "tests/app/MainProcessorFixture.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/SignalGenerators.h"

namespace MainProcessorPreviewTests
{

using namespace gravik::test;

class MainProcessorPreview : public MainProcessorFixture
{
protected:
    AudioPlayer& player() { return MySharedData::getInstance()->getAudioPlayer(); }

    /** A second instance as a host loads it into the same process, prepared at its own rate. */
    std::unique_ptr<GravikProcessor> makeSecondInstance (double sampleRate)
    {
        // createPluginFilter returns a raw pointer that the caller owns, so it goes into the
        // unique_ptr at once. The tests expect the fixture's processor, not this one, to carry the
        // preview for as long as it exists.
        std::unique_ptr<GravikProcessor> made (dynamic_cast<GravikProcessor*> (createPluginFilter()));
        made->setPlayHead (&host);
        made->prepareToPlay (sampleRate, blockSize);
        settle (*made);
        return made;
    }

    /** One block of the input (on channels 0 and 1) through a processor; the output pair. Counts what
        the processor allocates. */
    juce::AudioBuffer<float> runOne (GravikProcessor& target, const juce::AudioBuffer<float>& input, int start)
    {
        juce::AudioBuffer<float> io (4, blockSize);
        // A new buffer's contents are undefined, and channels 2 and 3 are never written here, so
        // clearing is what makes them silent.
        io.clear();
        for (int c = 0; c < 2; ++c)
            io.copyFrom (c, 0, input, 0, start, blockSize);
        juce::MidiBuffer noMidi;
        {
            // The inner scope holds processBlock alone; the buffers made before and after it stay
            // out of the count.
            ScopedAllocationCounter counter;
            target.processBlock (io, noMidi);
            allocations += counter.count();
        }
        juce::AudioBuffer<float> out (2, blockSize);
        for (int c = 0; c < 2; ++c)
            out.copyFrom (c, 0, io, c, 0, blockSize);
        return out;
    }

    static constexpr float previewLevel = 0.2f;
    // Grows with each runOne call, whichever processor it was given, so a test sets it to 0 before
    // the stretch it measures.
    size_t allocations = 0;
};

// The second instance gets the same input and no preview, so it shows what the first one's own signal
// is: the difference between the two is what the preview added.
TEST_F (MainProcessorPreview, ALibraryPreviewIsAddedOnceToTheFirstInstanceAndEndsWithoutTouchingItsSignal)
{
    auto second = makeSecondInstance (rate);
    const int numBlocks = 40;
    // Twice 40 blocks long, because start runs on from the warm-up loop into the measured one.
    const auto tone = sine (blockSize * numBlocks * 2, 441.0, 0.25f);

    const int clipLength = blockSize * 21 + 273; // ends inside a block
    const auto file = writeWav ("preview.wav", constant (clipLength, previewLevel));

    int start = 0;
    // Both instances are warmed up on identical input, so that start-up effects are over before
    // their outputs are compared. The host's clock moves once per pair of blocks, not once per
    // instance.
    for (int b = 0; b < numBlocks; ++b, start += blockSize)
    {
        runOne (*processor, tone, start);
        runOne (*second, tone, start);
        advanceHost (blockSize);
    }

    player().playFile (file.getFullPathName());
    ASSERT_TRUE (player().isPlaying());
    ASSERT_EQ (player().getClipLength(), clipLength);

    juce::AudioBuffer<float> first (2, blockSize * numBlocks), other (2, blockSize * numBlocks);
    allocations = 0;
    for (int b = 0; b < numBlocks; ++b, start += blockSize)
    {
        const auto out = runOne (*processor, tone, start);
        const auto reference = runOne (*second, tone, start);
        advanceHost (blockSize);
        for (int c = 0; c < 2; ++c)
        {
            first.copyFrom (c, b * blockSize, out, c, 0, blockSize);
            other.copyFrom (c, b * blockSize, reference, c, 0, blockSize);
        }
    }

    EXPECT_EQ (allocations, 0u) << "blocks carrying the preview allocate nothing";
    EXPECT_FALSE (player().isPlaying()) << "the clip plays once";
    ASSERT_GT (measure::rms (other, 0, 0, other.getNumSamples()), 0.1) << "there is a signal to keep";

    // Integer division rounds down to the start of the block in which the clip ends. With blocks
    // of 512, for example, the clip has 10752 + 273 = 11025 samples, and 11025 / 512 * 512 gives
    // 10752.
    const int lastBlockStart = clipLength / blockSize * blockSize;
    for (int c = 0; c < 2; ++c)
    {
        SCOPED_TRACE (c);
        for (int i = 0; i < first.getNumSamples(); ++i)
        {
            const auto added = first.getSample (c, i) - other.getSample (c, i);
            // Whole blocks before the last must match the level closely. Inside the last block
            // only the bounds are checked, so the shape of the fade is left open; the check after
            // the loop pins its first sample.
            if (i < lastBlockStart)
                ASSERT_NEAR (added, previewLevel, 1.0e-5f) << "at full level, sample " << i;
            else if (i < clipLength)
                ASSERT_TRUE (added >= -1.0e-5f && added <= previewLevel + 1.0e-5f) << "fading out, sample " << i;
            else
                ASSERT_NEAR (added, 0.0f, 1.0e-6f) << "the signal is untouched once the clip has ended, sample " << i;
        }
        EXPECT_NEAR (first.getSample (c, lastBlockStart) - other.getSample (c, lastBlockStart), previewLevel, 0.01f)
            << "the fade starts from full level";
    }
}

TEST_F (MainProcessorPreview, WhenTheMixingInstanceGoesTheNextPreparedOneMixesThePreviewAtItsOwnRate)
{
    // Differs from the fixture's rate so that the clip's length tells which instance it was
    // converted for: 44100 samples for the first, about 48000 for the second.
    const double secondRate = 48000.0;
    auto second = makeSecondInstance (secondRate);
    const auto file = writeWav ("second.wav", constant ((int) rate, previewLevel)); // one second at 44.1 kHz
    const auto silence = constant (blockSize, 0.0f);

    player().playFile (file.getFullPathName());
    EXPECT_EQ (player().getClipLength(), (int) rate) << "played at the first instance's rate";
    EXPECT_EQ (runOne (*second, silence, 0).getMagnitude (0, blockSize), 0.0f);
    EXPECT_NEAR (runOne (*processor, silence, 0).getSample (0, 100), previewLevel, 1.0e-5f);

    // While both exist, only the first may sound. Once it is gone the file is played afresh, since
    // its length has to follow the rate of the instance that remains.
    processor.reset();

    player().stopOrClear();
    player().stopOrClear();
    player().playFile (file.getFullPathName());
    // The tolerances are wider than above, where the clip ran at its own rate: after conversion
    // the length may be off by one sample and the level by 0.001.
    EXPECT_NEAR (player().getClipLength(), (int) secondRate, 1) << "converted to the second instance's rate";
    EXPECT_NEAR (runOne (*second, silence, 0).getSample (1, 100), previewLevel, 1.0e-3f);
}

TEST_F (MainProcessorPreview, APreviewFileHoldingNonFiniteOrRunawaySamplesNeverReachesTheOutput)
{
    auto audio = constant (blockSize * 4, previewLevel);
    // One bad sample sits at index 10 of each of the first three blocks. The fourth block has
    // none, so trouble carried over from an earlier block would show there.
    audio.setSample (0, 10, std::numeric_limits<float>::quiet_NaN());
    audio.setSample (0, blockSize + 10, std::numeric_limits<float>::infinity());
    audio.setSample (0, blockSize * 2 + 10, 1.0e6f);
    const auto file = writeWav ("poisoned.wav", audio);
    const auto silence = constant (blockSize, 0.0f);

    player().playFile (file.getFullPathName());
    ASSERT_TRUE (player().isPlaying());

    for (int b = 0; b < 4; ++b)
    {
        const auto out = runOne (*processor, silence, 0);
        // The bound of 20 lies far above the clip's 0.2 and far below the planted 1.0e6. It proves
        // that the runaway sample is tamed without fixing how.
        for (int c = 0; c < 2; ++c)
            for (int s = 0; s < blockSize; ++s)
                ASSERT_TRUE (std::isfinite (out.getSample (c, s)) && std::abs (out.getSample (c, s)) <= 20.0f)
                    << "block " << b << ", channel " << c << ", sample " << s;
    }
}

} // namespace MainProcessorPreviewTests
