#include "tests/sampler/SamplePlayerFixture.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/SignalGenerators.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace SamplePlayerAllocationTests
{

using namespace gravik::test;

/** A thread of its own that runs the blocks, as a host's audio thread would: the player must not
    take it for the message thread. */
class AudioThread
{
public:
    AudioThread()
        : worker (
            [this]
            {
                std::unique_lock<std::mutex> lock (mutex);
                for (;;)
                {
                    wake.wait (lock, [this] { return quit || job != nullptr; });
                    if (quit)
                        return;
                    job();
                    job = nullptr;
                    finished.notify_all();
                }
            })
    {
    }

    ~AudioThread()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            quit = true;
        }
        wake.notify_all();
        worker.join();
    }

    void run (std::function<void()> work)
    {
        std::unique_lock<std::mutex> lock (mutex);
        job = std::move (work);
        wake.notify_all();
        finished.wait (lock, [this] { return job == nullptr; });
    }

private:
    std::mutex mutex;
    std::condition_variable wake, finished;
    std::function<void()> job;
    bool quit = false;
    std::thread worker;
};

class SamplePlayerAllocation : public SamplePlayerFixture
{
protected:
    /** Runs blocks on the audio thread with the given input; the allocations they made. */
    size_t runCounted (SamplePlayer& target, int numBlocks, float inputLevel = 0.0f)
    {
        size_t allocations = 0;
        audio.run (
            [&]
            {
                const ScopedAllocationCounter counter;
                for (int i = 0; i < numBlocks; ++i)
                {
                    for (int c = 0; c < 2; ++c)
                        juce::FloatVectorOperations::fill (block.getWritePointer (c), inputLevel, blockSize);
                    midi.clear();
                    target.processBlock (block, midi);
                    songPosition += blockSize;
                    host.info.setPpqPosition ((double) songPosition / sampleRate() * 2.0);
                    services->getPlayHead().updateFrom (&host);
                }
                allocations = counter.count();
            });

        // The message thread's share: the requests the blocks raised.
        dispatch();
        return allocations;
    }

    AudioThread audio;
    juce::AudioBuffer<float> block{2, blockSize};
    juce::MidiBuffer midi;
};

TEST_F (SamplePlayerAllocation, AudioThreadAllocatesNothingWhilePlayingTriggeringRecordingAndStacking)
{
    midi.ensureSize (4096);
    loadClip (writeClip ("loop.wav", sineClip (samplesPerMeasure(), sampleRate())));
    auto recorder = makePlayer();
    recorder->setArmToRecord (true);

    // Warm-up: first blocks may size what they keep.
    runCounted (*player, 20);
    runCounted (*recorder, 20);

    // A loop that starts on its bar line and follows the tempo.
    player->setLooping (true);
    // The player's clock runs far ahead of the press: the launch stays held through the blocks, and a hold
    // read as two seconds long would clear the loop when the blocks run slowly.
    clockOffset = 10000;
    press (SamplePlayer::launchIndex);
    EXPECT_EQ (runCounted (*player, 400), 0u);
    ASSERT_TRUE (player->isPlaying());

    // Stacking onto it, and its fade-out after.
    player->setStacking (true);
    EXPECT_EQ (runCounted (*player, 200, 0.1f), 0u);
    player->setStacking (false);
    EXPECT_EQ (runCounted (*player, 20, 0.1f), 0u);

    // One-shot presses at offsets and velocities, with releases, and cues.
    player->setLooping (false);
    for (int i = 0; i < 20; ++i)
    {
        clockOffset = 2000 + 500 * (juce::uint32) i;
        press (SamplePlayer::playIndex, 0.2f + 0.04f * (float) i, (double) (i * 17 % blockSize) - 40.0);
        press (SamplePlayer::playIndex, 0.0f, 300.0);
        press (SamplePlayer::firstCueIndex + i % SamplePlayer::numCues);
        EXPECT_EQ (runCounted (*player, 3), 0u) << i;
    }

    // A recording started by a press on the armed empty player, growing past its first measures,
    // then ended by a press.
    recorder->getParameter (SamplePlayer::playIndex).setValueNotifying (1.0f, true, 0.0);
    EXPECT_EQ (runCounted (*recorder, 1, 0.25f), 0u);
    ASSERT_TRUE (recorder->isRecording());

    for (int measures = 0; measures < 4; ++measures)
        EXPECT_EQ (runCounted (*recorder, samplesPerMeasure() / blockSize, 0.25f), 0u) << measures;

    clockOffset = 60000;
    recorder->getParameter (SamplePlayer::playIndex).setValueNotifying (1.0f, true, 0.0);
    EXPECT_EQ (runCounted (*recorder, 2, 0.25f), 0u);
    EXPECT_FALSE (recorder->isRecording());
    ASSERT_TRUE (pumpUntil ([&] { return !recorder->isFinishingRecording(); }));
    EXPECT_GT (recorder->getClipLengthInSamples(), 3 * samplesPerMeasure());

    clockOffset = 0;
}

} // namespace SamplePlayerAllocationTests
