/*
 * Feeds constant signals through the player block by block, ends the recording or stacks onto a
 * loop, and reads single samples of the resulting clip. With constant input each fade, fold and
 * sum has a value that can be worked out by hand. Loop recordings come out as whole measures,
 * one-shots at the length recorded. A stopped recording becomes a clip in the background, so the
 * tests wait for isFinishingRecording to turn false before they look at it.
 */
#include "tests/sampler/SamplePlayerFixture.h"
#include "tests/support/SignalGenerators.h"

namespace SamplePlayerRecordingTests
{

using namespace gravik::test;

// Returns -99, far outside the range of the test signals, when the clip cannot be read, so a
// comparison fails instead of following an invalid buffer. The index is not checked and must lie
// within the clip.
float clipSample (SamplePlayer& player, int channel, int index)
{
    AudioClip::AudioReader reader (player.getClip());
    return reader.isValid() ? reader.getBuffer()->getSample (channel, index) : -99.0f;
}

class SamplePlayerRecording : public SamplePlayerFixture
{
protected:
    /** Runs blocks of a constant input until totalSamples have gone in. */
    void recordConstant (int totalSamples, float value)
    {
        const auto input = signals::dc (blockSize, 2, value);
        for (int done = 0; done < totalSamples;)
        {
            // The last block is shortened so that the total is exact, which the length checks
            // depend on. No block is longer than the input buffer.
            const auto n = std::min (blockSize, totalSamples - done);
            runBlock (n, &input);
            done += n;
        }
    }

    /** A looping, armed, empty player whose recording will start exactly at the bar line: the play
        head stands one shared block into the bar, which the recording starts a block before. */
    void startLoopRecordingAtBarLine()
    {
        // Looping, arming and the head position must be in place before the press, since the block
        // that follows acts on them. The asserts at the end leave just this helper; the calling
        // test carries on after a failure.
        player->setLooping (true);
        player->setArmToRecord (true);
        moveHeadTo (blockSize);
        press (SamplePlayer::launchIndex);
        runBlock (blockSize, nullptr);
        ASSERT_TRUE (player->isRecording());
        ASSERT_EQ (player->getRecordStart(), 0);
    }
};

// The 0.3 measure beyond the second bar is added onto the clip's start. Both loop points become
// that rest as a fraction of the clip: 0.3 / 2 = 0.15.
TEST_F (SamplePlayerRecording, LoopOfTwoPointThreeMeasuresBecomesTwoWithTheRestFoldedOntoTheStart)
{
    const auto measure = samplesPerMeasure();
    startLoopRecordingAtBarLine();

    // The first block recorded silence at 0; the constant follows up to 2.3 measures.
    recordConstant (measure * 23 / 10 - blockSize, 0.25f);
    player->finishRecording();
    ASSERT_TRUE (pumpUntil ([&] { return !player->isFinishingRecording(); }));

    ASSERT_EQ (player->getClipLengthInSamples(), 2 * measure);
    EXPECT_EQ (player->getPlayMode(), SamplePlayer::loopMode);
    EXPECT_TRUE (player->isLooping());
    EXPECT_EQ (player->getParameter (SamplePlayer::syncedLengthIndex).getPlainValue(), 2.0f);
    EXPECT_FLOAT_EQ (player->getLoopIn().getPlainValue(), 0.15f);
    EXPECT_FLOAT_EQ (player->getLoopOut().getPlainValue(), 0.15f);
    EXPECT_TRUE (player->isStarted()) << "the new loop plays from where the bar has reached";

    const auto fold = measure * 3 / 10;
    const auto fade = measure / 32;
    // Within the first fade one layer is still rising, by 0.25 * position / fade, on top of the
    // other's full 0.25. The index lies past the first block because that block was recorded as
    // silence.
    EXPECT_NEAR (clipSample (*player, 0, blockSize + 1000), 0.25f * (blockSize + 1000) / fade + 0.25f, 1.0e-6f);
    // Between the two fades both layers are at full level: 0.25 + 0.25.
    EXPECT_FLOAT_EQ (clipSample (*player, 1, 10000), 0.5f);
    // Halfway through the fade that ends the folded rest it adds 0.125 to the 0.25 below it; past
    // the fold 0.25 remains alone.
    EXPECT_NEAR (clipSample (*player, 0, fold - fade / 2), 0.375f, 1.0e-6f);
    EXPECT_FLOAT_EQ (clipSample (*player, 0, fold + 10), 0.25f);
    EXPECT_FLOAT_EQ (clipSample (*player, 1, 2 * measure - 1), 0.25f);
}

TEST_F (SamplePlayerRecording, LoopRecordingEndsAtTheBarAfterThePressAndCountsItsMeasures)
{
    const auto measure = samplesPerMeasure();
    startLoopRecordingAtBarLine();
    EXPECT_EQ (player->getParameter (SamplePlayer::syncedLengthIndex).getPlainValue(), 1.0f);

    recordConstant (measure / 2, 0.5f);
    EXPECT_EQ (player->getParameter (SamplePlayer::syncedLengthIndex).getPlainValue(), 1.0f)
        << "one during the first measure";
    recordConstant (measure, 0.5f);
    EXPECT_EQ (player->getParameter (SamplePlayer::syncedLengthIndex).getPlainValue(), 2.0f)
        << "two after the first bar line";

    clockOffset = 10000; // not a double press
    press (SamplePlayer::launchIndex);
    // The press is acted on when a block runs, so one block goes through before the waiting state
    // is checked.
    recordConstant (blockSize, 0.5f);
    clockOffset = 0;
    EXPECT_TRUE (player->isWaitingForBarEnd());
    EXPECT_EQ (player->getStateCode(), SamplePlayer::waitingState);

    // It records on until the bar has passed its start by 1/16 measure.
    const auto finishAt = 2 * measure + measure / 16;
    // Stops one block short of the finishing point, where recording must still be on; the two
    // blocks after it cross that point. The extra 1/16 measure does not lengthen the clip.
    recordConstant (finishAt - (int) songPosition - blockSize, 0.5f);
    EXPECT_TRUE (player->isRecording());
    recordConstant (2 * blockSize, 0.5f);
    EXPECT_FALSE (player->isRecording());
    EXPECT_FALSE (player->isWaitingForBarEnd());

    ASSERT_TRUE (pumpUntil ([&] { return !player->isFinishingRecording(); }));
    EXPECT_EQ (player->getClipLengthInSamples(), 2 * measure);
}

TEST_F (SamplePlayerRecording, OneShotRecordingIsCutExactlyWhereItStopped)
{
    player->setArmToRecord (true);
    press (SamplePlayer::playIndex);
    recordConstant (5000, 0.5f);
    ASSERT_TRUE (player->isRecording());
    EXPECT_EQ (player->getRecordStart(), 0);

    press (SamplePlayer::playIndex);
    // This block carries the press and adds nothing to the clip, which stays at 5000 samples with
    // the last one, 4999, at full level.
    runBlock (blockSize);
    EXPECT_FALSE (player->isRecording()) << "a press ends a one-shot at once";
    ASSERT_TRUE (pumpUntil ([&] { return !player->isFinishingRecording(); }));

    EXPECT_EQ (player->getClipLengthInSamples(), 5000);
    EXPECT_FALSE (player->isLooping());
    EXPECT_EQ (clipSample (*player, 0, 4999), 0.5f);
}

// A recording shorter than a measure is extended to one. There is no rest to fold, so the loop
// points are 0 and 1 and not a fraction as in the fold test.
TEST_F (SamplePlayerRecording, ShortLoopRecordingSpansOneMeasureWithFiniteLoopPoints)
{
    startLoopRecordingAtBarLine();
    recordConstant (20000, 0.5f);
    player->finishRecording();
    ASSERT_TRUE (pumpUntil ([&] { return !player->isFinishingRecording(); }));

    EXPECT_EQ (player->getClipLengthInSamples(), samplesPerMeasure());
    EXPECT_EQ (player->getLoopIn().getPlainValue(), 0.0f);
    EXPECT_EQ (player->getLoopOut().getPlainValue(), 1.0f);
    EXPECT_TRUE (std::isfinite (player->getLoopIn().getPlainValue()));
}

// No audio block runs here: the silent measure and both parameter values must be there as soon as
// setStacking returns.
TEST_F (SamplePlayerRecording, StackingOnAnEmptyPlayerGivesItOneSilentMeasure)
{
    player->setStacking (true);

    EXPECT_TRUE (player->isStacking());
    EXPECT_EQ (player->getClipLengthInSamples(), samplesPerMeasure());
    AudioClip::AudioReader reader (player->getClip());
    ASSERT_TRUE (reader.isValid());
    EXPECT_EQ (reader.getBuffer()->getMagnitude (0, reader.getBuffer()->getNumSamples()), 0.0f);
    EXPECT_EQ (player->getParameter (SamplePlayer::recordIndex).getPlainValue(), 1.0f);
    EXPECT_EQ (player->getParameter (SamplePlayer::stackIndex).getPlainValue(), 1.0f);
}

// The loop enters the sum at 0.707, not 0.2, since 0.707 / 0.2 scales its peak to that level.
// Decay is a percentage of what is kept: 100 gives 0.707 + 0.1 = 0.807, 20 gives 0.1414 + 0.1 =
// 0.2414, and 0 leaves the input's 0.1.
TEST_F (SamplePlayerRecording, StackingReplacesKeepsOrSumsTheLoopByItsDecay)
{
    struct Case
    {
        float decay;
        float expected; // a 0.2 loop under a 0.1 input, after one full pass
    };

    const auto measure = samplesPerMeasure();
    const auto file = writeClip ("loop.wav", constantClip (measure, 0.2f));

    for (const auto& c :
         {Case{100.0f, 0.2f * 0.707f / 0.2f + 0.1f}, Case{20.0f, 0.2f * 0.707f / 0.2f * 0.2f + 0.1f}, Case{0.0f, 0.1f}})
    {
        SCOPED_TRACE (c.decay);
        // Stacking changes the clip, so each case starts with a new player and the untouched file.
        player = makePlayer();
        loadClip (file);
        player->setLooping (true);
        player->setEntranceType (0);
        player->getParameter (SamplePlayer::stackDecayIndex).setPlainValue (c.decay);
        press (SamplePlayer::launchIndex);
        runFor (4096);
        ASSERT_TRUE (player->isPlaying());

        player->setStacking (true);
        recordConstant (measure, 0.1f);

        // The place written last, away from the fade-in at the pass's start.
        const auto written = (int) player->getRenderPosition();
        // The measure is added before the modulo because % keeps the sign in C++: a position of
        // 3000 would otherwise give the index -2000.
        EXPECT_NEAR (clipSample (*player, 0, (written - 5000 + measure) % measure), c.expected, 1.0e-4f);
    }
}

// The abandoned recording held 0.5, so any sound in the silent second one would be left over from
// it. Arming survives stopAll, as the next press records without arming again.
TEST_F (SamplePlayerRecording, StopAllAbandonsARecordingAndTheNextStartsOnSilence)
{
    player->setArmToRecord (true);
    press (SamplePlayer::playIndex);
    recordConstant (8000, 0.5f);
    ASSERT_TRUE (player->isRecording());

    player->stopAll();
    ASSERT_TRUE (pumpUntil ([&] { return !player->isFinishingRecording(); }));
    EXPECT_FALSE (player->hasClip());

    press (SamplePlayer::playIndex);
    recordConstant (2000, 0.0f);
    press (SamplePlayer::playIndex);
    runBlock();
    ASSERT_TRUE (pumpUntil ([&] { return !player->isFinishingRecording(); }));
    // A clip without samples would also have magnitude 0, so the length is checked first.
    ASSERT_GT (player->getClipLengthInSamples(), 0);

    AudioClip::AudioReader reader (player->getClip());
    ASSERT_TRUE (reader.isValid());
    EXPECT_EQ (reader.getBuffer()->getMagnitude (0, reader.getBuffer()->getNumSamples()), 0.0f);
}

} // namespace SamplePlayerRecordingTests
