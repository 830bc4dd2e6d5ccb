/*
 * Changes the player's parameters the way a controller would and checks what the player does in
 * response. A parameter write takes effect in these tests once dispatch() has delivered it, so
 * several writes before one dispatch are judged by the last value. Some actions also write
 * parameters back, such as Clear turning itself off or Record mirroring onto Stack. Effects on the
 * sound need audio blocks to run after the dispatch.
 */
#include "tests/sampler/SamplePlayerFixture.h"
#include "tests/support/SignalGenerators.h"

namespace SamplePlayerMidiAdaptorTests
{

using namespace gravik::test;

using SamplePlayerMidiAdaptorTest = SamplePlayerFixture;

// Besides the clip, Clear empties the track data and leaves the tempo at 1. Its own value goes
// back to 0, so that the next press is a change again.
TEST_F (SamplePlayerMidiAdaptorTest, ClearEmptiesThePlayerAndTurnsItselfOff)
{
    loadClip (writeClip ("tone.wav", sineClip (48000, sampleRate())));
    player->getTrackData().setProperty ("title", "track", nullptr);

    player->getParameter (SamplePlayer::clearIndex).setPlainValue (1.0f);
    dispatch();

    EXPECT_FALSE (player->hasClip());
    EXPECT_EQ (player->getClipFile(), juce::File());
    EXPECT_EQ (player->getParameter (SamplePlayer::clearIndex).getPlainValue(), 0.0f);
    EXPECT_EQ (player->getTrackData().getNumProperties(), 0);
    EXPECT_EQ (player->getParameter (SamplePlayer::tempoIndex).getPlainValue(), 1.0f);
}

TEST_F (SamplePlayerMidiAdaptorTest, AnyChangeOfAClearCueUnsetsThatCue)
{
    // Both press and release unset the cue, so it is set anew in each round to give the write
    // something to undo. A position of -1 means unset; cue 1 keeps its 0.25, which shows that the
    // index offset hits one cue.
    for (const float value : {1.0f, 0.0f})
    {
        player->setCuePosition (2, 0.5f);
        player->getParameter (SamplePlayer::firstClearCueIndex + 2).setPlainValue (value);
        dispatch();
        EXPECT_EQ (player->getCuePosition (2), -1.0f) << value;
        EXPECT_EQ (player->getCuePosition (1), 0.25f);
    }
}

TEST_F (SamplePlayerMidiAdaptorTest, RecordStartsARecordingOnAnEmptyPlayerAndPressesItWhileRecording)
{
    auto& record = player->getParameter (SamplePlayer::recordIndex);
    record.setPlainValue (1.0f);
    dispatch();
    ASSERT_TRUE (player->isRecording());

    // Four blocks go in while recording, and the finished clip must be exactly four blocks long.
    const auto input = signals::dc (blockSize, 2, 0.5f);
    for (int i = 0; i < 4; ++i)
        runBlock (blockSize, &input);

    record.setPlainValue (0.0f);
    dispatch();
    EXPECT_FALSE (player->isRecording()) << "a one-shot ends at the press";
    // Recording ends within the dispatch, but the clip is completed afterwards, so its length can
    // be read only once finishing is over.
    ASSERT_TRUE (pumpUntil ([&] { return !player->isFinishingRecording(); }));
    EXPECT_EQ (player->getClipLengthInSamples(), 4 * blockSize);

    // On a loaded clip Record alone starts nothing.
    record.setPlainValue (1.0f);
    dispatch();
    EXPECT_FALSE (player->isRecording());
}

TEST_F (SamplePlayerMidiAdaptorTest, RecordOnALoadedClipStacksOntoItAndItsReleaseEndsTheStack)
{
    loadClip (writeClip ("loop.wav", sineClip (samplesPerMeasure(), sampleRate())));
    auto& record = player->getParameter (SamplePlayer::recordIndex);
    auto& stack = player->getParameter (SamplePlayer::stackIndex);

    record.setPlainValue (1.0f);
    dispatch();
    EXPECT_TRUE (player->isStacking()) << "Record mirrors onto Stack";
    EXPECT_EQ (stack.getPlainValue(), 1.0f);
    EXPECT_FALSE (player->isRecording());

    record.setPlainValue (0.0f);
    dispatch();
    EXPECT_FALSE (player->isStacking());
    EXPECT_EQ (stack.getPlainValue(), 0.0f);
}

TEST_F (SamplePlayerMidiAdaptorTest, StackStopAndResyncReachThePlayer)
{
    loadClip (writeClip ("loop.wav", sineClip (samplesPerMeasure(), sampleRate())));
    // With a short release the envelope could run out within the one block processed after Stop,
    // and isReleasing would no longer show it.
    useLongRelease();

    player->getParameter (SamplePlayer::stackIndex).setPlainValue (1.0f);
    dispatch();
    EXPECT_TRUE (player->isStacking());
    player->getParameter (SamplePlayer::stackIndex).setPlainValue (0.0f);
    dispatch();
    EXPECT_FALSE (player->isStacking());

    press (SamplePlayer::playIndex);
    runFor (2048);
    ASSERT_TRUE (player->isStarted());
    player->getParameter (SamplePlayer::stopIndex).setPlainValue (1.0f);
    dispatch();
    runBlock();
    EXPECT_FALSE (player->isStarted());
    EXPECT_TRUE (player->getShifter().getEnvelope().isReleasing());

    // "Resync" 0 re-applies the play mode (a Track mode that does not fit a short clip goes);
    // above 0 it launches, which resets "Freq".
    player->setPlayMode (SamplePlayer::trackMode);
    // Three writes before one dispatch make sure that there is a change whatever the value was
    // before, and that the value delivered is 0.
    player->getParameter (SamplePlayer::resyncIndex).setPlainValue (0.0f);
    player->getParameter (SamplePlayer::resyncIndex).setPlainValue (1.0f);
    player->getParameter (SamplePlayer::resyncIndex).setPlainValue (0.0f);
    dispatch();
    EXPECT_EQ (player->getPlayMode(), SamplePlayer::sampleMode);

    // Freq serves as a marker: a launch would reset it, so finding 3 afterwards proves that none
    // took place.
    player->getParameter (SamplePlayer::freqIndex).setPlainValue (3.0f);
    player->getParameter (SamplePlayer::resyncIndex).setPlainValue (0.0f);
    player->getParameter (SamplePlayer::resyncIndex).setPlainValue (1.0f);
    dispatch();
    EXPECT_EQ (player->getParameter (SamplePlayer::freqIndex).getPlainValue(), 3.0f)
        << "a Resync that arrives as 1 finds the latch on and launches nothing";
}

// Setting the synced length to the loop's real length must leave the tempo at 1: two measures of
// audio played over two measures. The restart position is the song position modulo the loop: 3
// measures modulo 2 leaves 1.
TEST_F (SamplePlayerMidiAdaptorTest, SyncedLengthChangeRelaunchesTheLoopInPhase)
{
    // A recorded loop of two measures that has not been launched yet ("Resync" still 0).
    juce::AudioBuffer<float> loop (2, 2 * samplesPerMeasure());
    // A new AudioBuffer holds undefined samples, so it is silenced before it becomes the clip.
    loop.clear();
    player->getClip().setAudio (std::move (loop));
    player->setLooping (true);
    moveHeadTo (samplesPerMeasure() * 3); // ppq 12: bar 4

    player->getParameter (SamplePlayer::syncedLengthIndex).setPlainValue (2.0f);
    dispatch();

    EXPECT_EQ (player->getParameter (SamplePlayer::resyncIndex).getPlainValue(), 1.0f);
    // Bar 4 of a 2-measure loop is its second measure.
    EXPECT_EQ (player->getSyncedRestartPosition(), (double) samplesPerMeasure());
    EXPECT_EQ (player->getParameter (SamplePlayer::tempoIndex).getPlainValue(), 1.0f);
}

} // namespace SamplePlayerMidiAdaptorTests
