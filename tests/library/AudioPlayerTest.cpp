/*
 * Drives an AudioPlayer by hand, without an audio device: prepare it, request a file or web
 * address, then pull blocks one at a time. Test files hold a ramp, so a sample's value tells its
 * place in the clip, and every Block starts from a constant signal, so what differs afterwards is
 * what the preview mixed in. Playback advances only when a block is pulled, which makes restarts,
 * ends and fades exact to the sample. A request made before prepareToPlay plays nothing.
 */
#include "library/AudioPlayer.h"
#include "online/ApiSettings.h"
#include "tests/library/AudioFileFixture.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/ScopedWebSettings.h"
#include "tests/support/StandInWebService.h"
#include "tests/support/TempDataRoot.h"

#include <gtest/gtest.h>

#include <thread>

namespace AudioPlayerTests
{

using namespace gravik::test;

// Nonzero, so that a player which clears or overwrites the buffer instead of adding to it is
// noticed. The value is exact in float, so untouched samples can be compared with ==.
constexpr float mainSignal = 0.25f;

/** Runs one block over a buffer holding the processor's own signal; what the preview added. */
struct Block
{
    juce::AudioBuffer<float> buffer;

    // Constructing a Block is what advances the player, even for a temporary whose result nobody
    // reads.
    Block (AudioPlayer& player, int numSamples, int numChannels = 2) : buffer (numChannels, numSamples)
    {
        for (int c = 0; c < numChannels; ++c)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (c), mainSignal, numSamples);
        player.getNextAudioBlock (juce::AudioSourceChannelInfo (buffer));
    }

    float added (int channel, int sample) const { return buffer.getSample (channel, sample) - mainSignal; }

    bool unchanged() const
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (buffer.getSample (c, i) != mainSignal)
                    return false;
        return true;
    }
};

/** Blocks until the player stops; the number of samples it sounded in them (nonzero additions at the
    ramp's non-zero part are not needed: the preview's blocks are counted by length). */
int blocksUntilStopped (AudioPlayer& player, int blockSize, int maximumBlocks = 100000)
{
    // The block in which the clip ends counts too, even if only partly filled. The limit keeps a
    // player that never stops from hanging the test.
    int blocks = 0;
    while (player.isPlaying() && blocks < maximumBlocks)
    {
        Block block (player, blockSize);
        ++blocks;
    }
    return blocks;
}

class PreviewPlayer : public ::testing::Test
{
protected:
    juce::File wav (const juce::String& name, double rate, juce::int64 samples, int channels = 1)
    {
        // EXPECT rather than ASSERT, because a fatal assertion needs a function returning void.
        auto file = roots.root.getChildFile (name);
        EXPECT_TRUE (writeWav (file, rate, samples, channels));
        return file;
    }

    // Members are destroyed in reverse order, so the player goes first, while the folder and the
    // web settings still exist.
    ScopedWebSettings webSettings;
    TempDataRoot roots;
    AudioPlayer player;
};

TEST_F (PreviewPlayer, PlaysNothingBeforeItsFirstPrepare)
{
    player.playFile (wav ("a.wav", 44100.0, 4410).getFullPathName());
    EXPECT_FALSE (player.isPlaying());
    EXPECT_TRUE (Block (player, 512).unchanged());
}

TEST_F (PreviewPlayer, AMonoFilePlaysOnBothChannelsOnceAndOnlyItsLastBlockFadesWithoutTouchingTheMix)
{
    // The playback rate equals the file's, so the clip is not converted and keeps its single
    // channel and its 1000 samples.
    player.prepareToPlay (512, 44100.0);
    player.playFile (wav ("mono.wav", 44100.0, 1000).getFullPathName());
    ASSERT_TRUE (player.isPlaying());
    EXPECT_EQ (player.getClipChannels(), 1);
    EXPECT_EQ (player.getClipLength(), 1000);

    // 1000 = 3 × 300 + 100: the last block carries 100 samples, faded, and stops the player.
    for (int b = 0; b < 3; ++b)
    {
        Block block (player, 300);
        for (int i = 0; i < 300; ++i)
        {
            // The tolerance leaves room for the 16-bit step of about 0.00003 and for rounding when
            // the main signal is subtracted.
            EXPECT_NEAR (block.added (0, i), wavRampValue (b * 300 + i, 0), 1e-4f);
            EXPECT_EQ (block.added (1, i), block.added (0, i));
        }
    }

    Block last (player, 300);
    EXPECT_FALSE (player.isPlaying());
    EXPECT_NEAR (last.added (0, 0), wavRampValue (900, 0), 1e-4f) << "the fade starts at full level";
    // The ramp stands at 0.999 here, so without a fade this would be almost 1. A straight fade
    // over 100 samples leaves a hundredth of it, about 0.00999.
    EXPECT_LT (std::abs (last.added (0, 99)), 0.011f) << "and ends at silence";
    for (int i = 0; i < 100; ++i)
        EXPECT_LE (std::abs (last.added (0, i)), wavRampValue (900 + i, 0) + 1e-4f);
    for (int i = 100; i < 300; ++i)
        EXPECT_EQ (last.buffer.getSample (0, i), mainSignal) << "the processor's signal is never attenuated";

    EXPECT_TRUE (Block (player, 300).unchanged()) << "the clip plays once";
}

TEST_F (PreviewPlayer, ClipsHoldAtMostThreeSecondsAtThePlaybackRate)
{
    struct Case
    {
        double fileRate, playRate;
        int expectedLength;
    };

    // The expected lengths take three seconds' worth of samples at the playback rate and scale
    // them by the rate ratio. From 48000 to 44100 Hz that is 0.91875 * 132300 = 121550.6, cut to
    // 121550; rounding would give 121551.
    const float down = (float) (48000.0 / 44100.0);
    const float up = (float) (44100.0 / 48000.0);
    for (const auto& c : {Case{44100.0, 44100.0, 132300}, Case{48000.0, 44100.0, (int) ((1.0f / down) * 132300.0f)},
                          Case{44100.0, 48000.0, (int) ((1.0f / up) * 144000.0f)}})
    {
        SCOPED_TRACE (juce::String (c.fileRate) + " Hz file at " + juce::String (c.playRate) + " Hz");
        AudioPlayer fresh;
        fresh.prepareToPlay (512, c.playRate);
        fresh.playFile (
            wav ("ten seconds " + juce::String (c.fileRate) + ".wav", c.fileRate, (juce::int64) (10 * c.fileRate))
                .getFullPathName());
        ASSERT_TRUE (fresh.isPlaying());
        EXPECT_EQ (fresh.getClipLength(), c.expectedLength);
        // The files are all mono: a clip played at its own rate stays mono, a converted one has
        // two channels.
        EXPECT_EQ (fresh.getClipChannels(), c.fileRate == c.playRate ? 1 : 2);

        const int blocks = blocksUntilStopped (fresh, 512);
        // Rounds up, since the last block may be partial: 132300 samples take 259 blocks of 512.
        EXPECT_EQ (blocks, (c.expectedLength + 511) / 512) << "played once, whole";
    }

    // A converted clip keeps the source's shape: the ramp rises by one step per source sample.
    AudioPlayer converting;
    converting.prepareToPlay (512, 44100.0);
    converting.playFile (wav ("slow.wav", 22050.0, 2000).getFullPathName());
    // The converted clip is far longer than this block, so no fade disturbs the ramp measured in
    // it.
    Block block (converting, 512);
    // Twice as many samples: the ramp's step halves, and a sample between two source samples lies
    // halfway (whatever the interpolator's own latency).
    EXPECT_NEAR (block.added (0, 300) - block.added (0, 200), 100 * 0.001f / 2.0f, 2e-4f);
    EXPECT_NEAR (block.added (1, 201), (block.added (1, 200) + block.added (1, 202)) / 2.0f, 2e-4f);
}

TEST_F (PreviewPlayer, TheAudioThreadNeverWaitsNorAllocates)
{
    player.prepareToPlay (512, 44100.0);
    player.playFile (wav ("a.wav", 44100.0, 44100).getFullPathName());
    ASSERT_TRUE (player.isPlaying());

    {
        juce::AudioBuffer<float> buffer (2, 512);
        buffer.clear();
        // Counting starts after the buffer exists, so its own allocation is not charged to the
        // player.
        ScopedAllocationCounter counter;
        player.getNextAudioBlock (juce::AudioSourceChannelInfo (buffer));
        EXPECT_EQ (counter.count(), 0u);
    }

    // A load under way holds the lock: the block passes unchanged, at once.
    std::atomic<bool> holding{false}, release{false};
    // The lock must be held by another thread, because a JUCE critical section lets its owner
    // enter again.
    std::thread loader (
        [&]
        {
            const juce::ScopedLock sl (player.getLock());
            holding = true;
            while (!release)
                juce::Thread::sleep (1);
        });
    // Without this wait the block could run before the loader has the lock and would play
    // normally.
    while (!holding)
        juce::Thread::sleep (1);

    const auto start = juce::Time::getMillisecondCounterHiRes();
    EXPECT_TRUE (Block (player, 512).unchanged());
    // The loader lets go only after these checks, so a player that waited for the lock would hang
    // here rather than merely be late.
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 50.0);
    EXPECT_TRUE (player.isPlaying());

    release = true;
    loader.join();
    EXPECT_FALSE (Block (player, 512).unchanged());
}

TEST_F (PreviewPlayer, RequestsRestartStopAndClearAsTheUserExpects)
{
    player.prepareToPlay (512, 44100.0);
    const auto a = wav ("a.wav", 44100.0, 2048).getFullPathName();
    const auto missing = roots.root.getChildFile ("missing.wav").getFullPathName();

    player.playFile (a);
    Block (player, 1024);
    EXPECT_EQ (player.getCurrentSource(), a);

    // The same file while it sounds starts again from its beginning.
    player.playFile (a);
    // Half of the clip has already played. Without a restart this would be clip sample 1034, with
    // ramp value 0.034 instead of 0.010.
    EXPECT_NEAR (Block (player, 16).added (0, 10), wavRampValue (10, 0), 1e-4f);

    // After it has ended, asking again stays silent.
    blocksUntilStopped (player, 512);
    player.playFile (a);
    EXPECT_FALSE (player.isPlaying());
    // The refused request also forgets the source.
    EXPECT_EQ (player.getCurrentSource(), "");

    // A missing file stops, a second such request clears: then the file plays again.
    player.playFile (missing);
    player.playFile (a);
    EXPECT_TRUE (player.isPlaying());
    player.playFile (missing);
    EXPECT_FALSE (player.isPlaying());
    player.playFile (missing);
    player.playFile (a);
    EXPECT_TRUE (player.isPlaying());

    // A relative path is only recorded.
    player.stop();
    // The player was stopped just before, so a preview sounding now could only come from this
    // request.
    player.playFile ("a.wav");
    EXPECT_FALSE (player.isPlaying());

    // A file that no format reads stays silent.
    const auto junk = roots.root.getChildFile ("junk.wav");
    junk.replaceWithText ("not audio");
    player.playFile (junk.getFullPathName());
    EXPECT_FALSE (player.isPlaying());
}

TEST_F (PreviewPlayer, WebPreviewsComeOnlyFromTheServiceAndAreCutToTheirLimit)
{
    StandInWebService service;
    ASSERT_TRUE (service.isRunning());
    ASSERT_TRUE (ApiSettings::setBaseAddress (service.getBaseAddress()));

    juce::MemoryBlock bytes;
    // Five seconds, 220500 samples, so that the cut to 132300, three seconds at 44100 Hz, shows.
    ASSERT_TRUE (wav ("web.wav", 44100.0, 44100 * 5).loadFileAsData (bytes));
    service.setAnswer ("clips/kick_p.wav", StandInWebService::Answer::file (bytes, "audio/wav"));

    // Unprepared: nothing to play at.
    player.playURL (juce::URL (service.getBaseAddress() + "clips/kick_p.wav"));
    EXPECT_FALSE (player.isPlaying());

    player.prepareToPlay (512, 44100.0);
    player.playURL (juce::URL (service.getBaseAddress() + "clips/kick_p.wav"));
    ASSERT_TRUE (player.isPlaying());
    EXPECT_EQ (player.getClipLength(), 132300);
    EXPECT_EQ (player.getCurrentSource(), service.getBaseAddress() + "clips/kick_p.wav");

    // No block has been pulled since the clip started, so it is still playing: a foreign address
    // must stop it as well as not play.
    player.playURL (juce::URL ("http://127.0.0.2:9/elsewhere.wav"));
    EXPECT_FALSE (player.isPlaying());
    // Matches the two calls that named this clip, including the one made before prepareToPlay.
    EXPECT_EQ (service.getRequestsTo ("clips/kick_p.wav").size(), 2u);
}

} // namespace AudioPlayerTests
