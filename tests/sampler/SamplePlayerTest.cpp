/*
 * Checks what a sample player does from block to block, from the trigger to the sound and the
 * reported state. A press waits in a queue until a block runs; that block starts, stops or changes
 * playback and updates the state code, while some results, such as emptying the clip, are read
 * only after dispatch(). The clock offset decides whether two presses are a double press and
 * whether one has been held long. Tests that move it set it back to 0 at their end. The play mode,
 * chosen by the clip's length and the looping switch, decides what a press and its release mean.
 */
#include "tests/sampler/SamplePlayerFixture.h"
#include "tests/support/SignalGenerators.h"

namespace SamplePlayerTests
{

using namespace gravik::test;

double rmsDecibels (const juce::AudioBuffer<float>& audio, int start, int length)
{
    // Only channel 0 is measured. Subtracting two such levels gives the gain between them, and the
    // clip's own level cancels out.
    return measure::toDecibels (measure::rms (audio, 0, start, length));
}

using SamplePlayerBlocks = SamplePlayerFixture;

TEST_F (SamplePlayerBlocks, WithoutAPlayHeadThePlayerIsSilentAndLeavesItsTriggersQueued)
{
    // The argument leaves out the play head, which is supplied further down.
    auto bare = makePlayer (false);
    loadClip (writeClip ("tone.wav", sineClip (48000, sampleRate())), bare.get());

    auto& play = bare->getParameter (SamplePlayer::playIndex);
    play.setValueNotifying (1.0f, true, 0.0);

    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (runBlock (blockSize, nullptr, nullptr, bare.get()).getMagnitude (0, blockSize), 0.0f);

    EXPECT_FALSE (bare->isStarted());
    // The clip is loaded by now, but the state code changes only when a block gets through its
    // steps, so it still has its first value.
    EXPECT_EQ (bare->getStateCode(), SamplePlayer::noClipState) << "no block ran its steps";

    bare->setPlayHead (&services->getPlayHead());
    runBlock (blockSize, nullptr, nullptr, bare.get());
    EXPECT_TRUE (bare->isStarted()) << "the queued press plays once the player has a play head";
}

TEST_F (SamplePlayerBlocks, LoopingPlayerIsSilentWhileTheTransportStands)
{
    loadClip (writeClip ("loop.wav", sineClip (samplesPerMeasure(), sampleRate())));
    player->setLooping (true);
    // Entrance type 0 avoids a wait for the bar line, which would fill the measured part with
    // silence.
    player->setEntranceType (0);
    press (SamplePlayer::launchIndex);

    auto out = runFor (8192);
    EXPECT_GT (measure::rms (out, 0, 4096, 4096), 0.1);

    // The position stays where it is and only the running state changes, so the silence is due to
    // the stopped transport and not to a jump.
    moveHeadTo (songPosition, false);
    out = runFor (4096);
    // The output is exactly zero from the first sample, so no release tail is heard.
    EXPECT_EQ (out.getMagnitude (0, out.getNumSamples()), 0.0f);
    EXPECT_EQ (out.getMagnitude (1, out.getNumSamples()), 0.0f);

    moveHeadTo (songPosition, true);
    out = runFor (4096);
    EXPECT_GT (measure::rms (out, 0, 2048, 2048), 0.1) << "it sounds again when the transport runs";
}

TEST_F (SamplePlayerBlocks, PressAtHalfVelocityPlaysTheClipAboutTenDecibelsDown)
{
    const auto file = writeClip ("tone.wav", sineClip (48000, sampleRate()));
    auto soft = makePlayer();
    loadClip (file);
    loadClip (file, soft.get());

    press (SamplePlayer::playIndex, 1.0f);
    soft->getParameter (SamplePlayer::playIndex).setValueNotifying (0.5f, true, 0.0);

    juce::AudioBuffer<float> loud (1, 16384), quiet (1, 16384);
    for (int done = 0; done < 16384; done += blockSize)
    {
        juce::AudioBuffer<float> a (2, blockSize), b (2, blockSize);
        a.clear();
        b.clear();
        juce::MidiBuffer midi;
        // Both players run through the same blocks in step, so they read the same part of the tone
        // and differ only in gain.
        player->processBlock (a, midi);
        soft->processBlock (b, midi);
        loud.copyFrom (0, done, a, 0, 0, blockSize);
        quiet.copyFrom (0, done, b, 0, 0, blockSize);
    }

    EXPECT_NEAR (player->getVelocityGain(), 1.0f, 1.0e-6f);
    // This is a gain of about 0.30. Using the velocity of 0.5 directly as the gain would give only
    // -6.02 dB, so the curve is steeper than linear. The first 4096 samples are skipped so that
    // the start does not count.
    EXPECT_NEAR (rmsDecibels (quiet, 4096, 8192) - rmsDecibels (loud, 4096, 8192), -10.3557, 0.05);
}

TEST_F (SamplePlayerBlocks, TriggerEarlyInTheBlockStartsThatManySamplesIntoTheClip)
{
    struct Case
    {
        double offset;
        int peakAt; // the clip's impulse is at 2000
    };

    const auto file = writeClip ("click.wav", impulseClip (24000, 2000));

    // The impulse is heard at 2000 plus the offset. A press 64 samples before the block starts the
    // clip 64 samples in, at 1936, and one 100 samples into the block delays it to 2100.
    for (const auto& c : {Case{0.0, 2000}, Case{-64.0, 1936}, Case{100.0, 2100}, Case{-600.0, 1400}})
    {
        SCOPED_TRACE (c.offset);
        player = makePlayer();
        loadClip (file);

        press (SamplePlayer::playIndex, 1.0f, c.offset);
        // The run is long enough for the latest impulse, at 2100.
        const auto out = runFor (4096);
        EXPECT_EQ (peakIndex (out), c.peakAt);
        EXPECT_TRUE (player->isStarted());
    }
}

TEST_F (SamplePlayerBlocks, DoublePressOnALoopStartsStackingOnlyWithinThreeHundredMilliseconds)
{
    struct Case
    {
        // Milliseconds on the test's clock between the two presses. The limit of 300 lies between
        // the cases.
        juce::uint32 apart;
        bool stacking;
    };

    const auto file = writeClip ("loop.wav", sineClip (samplesPerMeasure(), sampleRate()));

    for (const auto& c : {Case{250, true}, Case{350, false}})
    {
        SCOPED_TRACE ((int) c.apart);
        player = makePlayer();
        loadClip (file);
        player->setLooping (true);
        player->setEntranceType (0);
        // The previous case left the clock far ahead, so it goes back before the new player gets
        // its first press.
        clockOffset = 0;
        press (SamplePlayer::launchIndex);
        runFor (8192);
        ASSERT_TRUE (player->isPlaying());

        // The pair begins long after the launch at 0, so its first press cannot form a double
        // press with that one.
        clockOffset = 5000;
        press (SamplePlayer::launchIndex);
        runBlock();
        clockOffset = 5000 + c.apart;
        press (SamplePlayer::launchIndex);
        // Each press has a block of its own. The first toggles the loop off and the second toggles
        // it on again, so the loop keeps playing whether or not stacking begins.
        runBlock();
        dispatch();

        EXPECT_EQ (player->isStacking(), c.stacking);
        EXPECT_TRUE (player->getPlayToggle()) << "the loop keeps playing either way";
        // The record parameter mirrors stacking, so it has to be 1 exactly when stacking is on.
        EXPECT_EQ (player->getParameter (SamplePlayer::recordIndex).getPlainValue(), c.stacking ? 1.0f : 0.0f);
        // The state code is renewed by a block, so one more has to run after the change.
        runBlock();
        EXPECT_EQ (player->getStateCode(), c.stacking ? SamplePlayer::stackingState : SamplePlayer::loopState);

        if (c.stacking)
        {
            // A single press ends stacking; the loop plays on.
            clockOffset = 9000;
            // This press comes more than three seconds after the last one and counts as single.
            // While stacking it is used up by ending the stack, so it does not toggle the loop off
            // as it otherwise would.
            press (SamplePlayer::launchIndex);
            runBlock();
            EXPECT_FALSE (player->isStacking());
            EXPECT_TRUE (player->getPlayToggle());
        }
    }

    clockOffset = 0;
}

TEST_F (SamplePlayerBlocks, HeldLaunchEmptiesALoopOnceButNotAOneShot)
{
    const auto file = writeClip ("loop.wav", sineClip (samplesPerMeasure(), sampleRate()));

    for (const bool looping : {true, false})
    {
        SCOPED_TRACE (looping);
        player = makePlayer();
        loadClip (file);
        player->setLooping (looping);
        clockOffset = 0;
        // The press is never released, so the launch parameter stays on and the hold is counted
        // from clock 0.
        press (SamplePlayer::launchIndex);
        runBlock();

        // 1900 ms is still too short a hold and 2200 ms is long enough, so the limit lies between
        // the two.
        clockOffset = 1900;
        runBlock();
        dispatch();
        EXPECT_TRUE (player->hasClip());

        clockOffset = 2200;
        for (int i = 0; i < 5; ++i)
            runBlock();
        dispatch();

        // Only the looping player loses its clip. A one-shot may be held for any of these times
        // and keeps it.
        EXPECT_EQ (player->hasClip(), !looping);
        if (looping)
        {
            // Emptying also puts the launch parameter back to 0, which ends the hold.
            EXPECT_EQ (player->getParameter (SamplePlayer::launchIndex).getPlainValue(), 0.0f);
            EXPECT_EQ (player->getStateCode(), SamplePlayer::noClipState);
            // The description of the track goes together with the audio, so none of it is left for
            // the next clip.
            EXPECT_TRUE (player->getTrackData().getNumProperties() == 0);
        }
    }

    clockOffset = 0;
}

TEST_F (SamplePlayerBlocks, DrumPressAndReleaseInOneBlockReleaseTheEnvelopeAtItsEnd)
{
    loadClip (writeClip ("hit.wav", sineClip (48000, sampleRate())));
    // The long release keeps the envelope in its release while the checks below run.
    useLongRelease();
    player->cyclePlayMode();
    ASSERT_EQ (player->getPlayMode(), SamplePlayer::drumMode);

    press (SamplePlayer::playIndex, 1.0f, 0.0);
    // The release comes 200 samples after the press in the same block, so the block has to deal
    // with both in order; taking only the last would lose the hit.
    press (SamplePlayer::playIndex, 0.0f, 200.0);
    runBlock();

    EXPECT_TRUE (player->getShifter().getEnvelope().isReleasing());
    // The player counts as stopped as soon as the release begins, while the envelope still sounds.
    // The state code shows this stage as changingState.
    EXPECT_FALSE (player->isStarted());
    EXPECT_EQ (player->getStateCode(), SamplePlayer::changingState);

    // In Sample mode the same release changes nothing.
    player->cyclePlayMode();
    ASSERT_EQ (player->getPlayMode(), SamplePlayer::sampleMode) << "a short clip skips Loop";
    press (SamplePlayer::playIndex, 1.0f, 0.0);
    press (SamplePlayer::playIndex, 0.0f, 200.0);
    runBlock();
    // The new press also has to take the envelope out of the release it was still in.
    EXPECT_FALSE (player->getShifter().getEnvelope().isReleasing());
    EXPECT_EQ (player->getStateCode(), SamplePlayer::oneShotState);
}

TEST_F (SamplePlayerBlocks, UnsetCueIsSetByItsFirstPressAndJumpsOnTheNext)
{
    loadClip (writeClip ("click.wav", impulseClip (24000, 1000)));
    // Indices count from zero, so index 4 is the cue that the trigger names call Cue5.
    constexpr int cueFive = 4;
    // A position of -1 marks a cue that is not set, which keeps it apart from a cue at the very
    // start, 0.
    ASSERT_EQ (player->getCuePosition (cueFive), -1.0f);

    press (SamplePlayer::firstCueIndex + cueFive);
    runBlock();
    // The cue takes the current position, which is 0 because nothing has played yet, and setting
    // it does not start the player.
    EXPECT_EQ (player->getCuePosition (cueFive), 0.0f);
    EXPECT_FALSE (player->isStarted());

    press (SamplePlayer::firstCueIndex + cueFive);
    const auto out = runFor (4096);
    // The impulse lies 1000 samples into the clip and is heard 1000 samples after the press, so
    // the jump lands on 0 without delay.
    EXPECT_EQ (peakIndex (out), 1000) << "a set cue jumps to its place";

    // "Clear Cue5" unsets it again.
    press (SamplePlayer::firstClearCueIndex + cueFive, 1.0f);
    // No block runs here, so clearing a cue does not depend on the audio being processed.
    dispatch();
    EXPECT_EQ (player->getCuePosition (cueFive), -1.0f);
}

TEST_F (SamplePlayerBlocks, PlayModeCycleSkipsLoopForClipsShorterThanFourFifthsOfAMeasure)
{
    struct Case
    {
        int length;
        int afterDrum;
    };

    // A measure is 96000 samples and four fifths of it are 76800. The first clip has 48000 and
    // skips Loop; the second has 86400 and gets it.
    for (const auto& c : {Case{samplesPerMeasure() / 2, SamplePlayer::sampleMode},
                          Case{samplesPerMeasure() * 9 / 10, SamplePlayer::loopMode}})
    {
        SCOPED_TRACE (c.length);
        player = makePlayer();
        // The length is part of the name, so the two cases do not share a file.
        loadClip (writeClip ("clip" + juce::String (c.length) + ".wav", sineClip (c.length, sampleRate())));
        ASSERT_EQ (player->getPlayMode(), SamplePlayer::sampleMode);

        player->cyclePlayMode();
        EXPECT_EQ (player->getPlayMode(), SamplePlayer::drumMode);
        EXPECT_TRUE (player->isEnvelopeRetriggered());
        player->cyclePlayMode();
        EXPECT_EQ (player->getPlayMode(), c.afterDrum);
        EXPECT_EQ (player->isLooping(), c.afterDrum == SamplePlayer::loopMode);
        // Sample and Drum restart the envelope with each press, while a loop leaves it running, so
        // changing the mode has to change this switch too.
        EXPECT_EQ (player->isEnvelopeRetriggered(), c.afterDrum != SamplePlayer::loopMode);
    }
}

TEST_F (SamplePlayerBlocks, SpeedTargetMovesHalfwayPerBlockAndRampsInsideIt)
{
    loadClip (writeClip ("tone.wav", sineClip (96000, sampleRate())));
    press (SamplePlayer::playIndex);
    // The player first runs at a steady speed of 1, so the distance measured below comes from the
    // new speed only.
    runFor (4096);

    player->getParameter (SamplePlayer::speedIndex).setPlainValue (12.0f);
    dispatch();
    ASSERT_EQ (player->getParameter (SamplePlayer::speedIndex).getPlainValue(), 12.0f);

    const auto before = player->getRenderPosition();
    runBlock();
    // Twelve semitones up is a speed of 2, and each block halves the distance left: from 1 to 1.5,
    // then 1.75 and 1.875.
    EXPECT_FLOAT_EQ (player->getTargetSpeed(), 1.5f);
    // From 1 to 1.5 in equal steps: n + 0.5 (n + 1) / 2 samples of the clip.
    EXPECT_NEAR (player->getRenderPosition() - before, blockSize * 1.25 + 0.25, 1.0e-6);

    runBlock();
    EXPECT_FLOAT_EQ (player->getTargetSpeed(), 1.75f);
    runBlock();
    EXPECT_FLOAT_EQ (player->getTargetSpeed(), 1.875f);
}

TEST_F (SamplePlayerBlocks, HeldSliceTriggerRepeatsTheSliceThatBeganAtThePress)
{
    // A 2-second clip is taken for 120 bpm: a quarter-measure slice lasts 24000 samples.
    loadClip (writeClip ("tone.wav", sineClip (96000, sampleRate())));
    press (SamplePlayer::playIndex);
    runFor (10240);

    // The slice repeats for as long as this parameter stays at 1.
    player->getParameter (SamplePlayer::sliceTriggerIndex).setPlainValue (1.0f);
    runBlock();
    // One block has already played since the press, so its length is taken off to find where the
    // slice began. Slices begin on a whole sample.
    const auto sliceStart = std::trunc (player->getRenderPosition() - blockSize);
    double furthest = 0.0;
    bool wrapped = false;

    for (int i = 0; i < 150; ++i)
    {
        const auto before = player->getRenderPosition();
        runBlock();
        const auto now = player->getRenderPosition();
        // Playback runs forwards here, so a lower position than before means that the slice jumped
        // back to its start.
        wrapped = wrapped || now < before;
        furthest = std::max (furthest, now);
        ASSERT_GE (now, sliceStart) << i;
        // The position may pass the slice's end by less than one block.
        ASSERT_LT (now, sliceStart + 24000.0 + blockSize) << i;
    }

    EXPECT_TRUE (wrapped);
    // Coming within 1000 samples of the end shows that the whole slice is repeated and not a
    // shorter piece.
    EXPECT_GT (furthest, sliceStart + 23000.0);

    // Let go, it plays on past the slice.
    player->getParameter (SamplePlayer::sliceTriggerIndex).setPlainValue (0.0f);
    // 30000 samples are more than a slice, so the player gets past the end from wherever in the
    // slice it is let go. The clip is long enough for this: 10240 + 24000 + 30000 stays below
    // 96000.
    runFor (30000);
    EXPECT_GT (player->getRenderPosition(), sliceStart + 24000.0);
}

TEST_F (SamplePlayerBlocks, StateFillShowsWhatThePadShouldDraw)
{
    // The fill is worked out from the present state when asked, so it can change without a block
    // in between, unlike the state code.
    EXPECT_EQ (player->getStateFill(), SamplePlayer::StateFill::noClip);
    player->setArmToRecord (true);
    EXPECT_EQ (player->getStateFill(), SamplePlayer::StateFill::noClipArmed);

    loadClip (writeClip ("loop.wav", sineClip (samplesPerMeasure(), sampleRate())));
    // The player is still armed, but this shows only on an empty pad; once there is a clip, the
    // clip decides.
    EXPECT_EQ (player->getStateFill(), SamplePlayer::StateFill::silentOneShot);
    press (SamplePlayer::playIndex);
    runBlock();
    EXPECT_EQ (player->getStateFill(), SamplePlayer::StateFill::playingOneShot);

    player->setLooping (true);
    EXPECT_EQ (player->getStateFill(), SamplePlayer::StateFill::playingLoop);
    player->setStacking (true);
    // Stacking takes precedence over the playing loop and is drawn like a recording.
    EXPECT_EQ (player->getStateFill(), SamplePlayer::StateFill::recording);

    const SamplePlayer::PadColours look{juce::Colours::black, juce::Colours::grey, juce::Colours::white};
    // The two looks differ only in their first colour, so a pad that ignored it would give the
    // same result for both.
    EXPECT_NE (player->getPadColour (look),
               player->getPadColour ({juce::Colours::white, juce::Colours::grey, juce::Colours::white}))
        << "the colour starts from the look's";
}

TEST_F (SamplePlayerBlocks, OnlyMidiAtTheFirstHundredSamplesLeavesThePlayer)
{
    juce::MidiBuffer midi;
    // 99 and 100 lie on either side of the limit, which shows that sample 100 itself no longer
    // passes.
    for (const int position : {0, 50, 99, 100, 300})
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), position);

    // The player changes the given buffer in place, so afterwards it holds only what leaves the
    // player.
    runBlock (blockSize, nullptr, &midi);

    std::vector<int> left;
    for (const auto event : midi)
        left.push_back (event.samplePosition);
    EXPECT_EQ (left, (std::vector<int>{0, 50, 99}));
}

TEST_F (SamplePlayerBlocks, StateCodesFollowThePlayer)
{
    player->setArmToRecord (true);
    runBlock();
    EXPECT_EQ (player->getStateCode(), SamplePlayer::noClipState);

    // An armed empty player records from a press: 5 while the transport runs, 8 while it stands.
    press (SamplePlayer::playIndex);
    runBlock();
    EXPECT_EQ (player->getStateCode(), SamplePlayer::recordingState);
    // Only the transport stops and the position stays, so the recording waits instead of ending.
    moveHeadTo (songPosition, false);
    runBlock();
    EXPECT_EQ (player->getStateCode(), SamplePlayer::waitingState);
    moveHeadTo (songPosition, true);
    player->stopAll();
    // A recording is finished some time after stopAll() returns. Waiting here keeps its result
    // from getting in the way of the clip loaded next.
    ASSERT_TRUE (pumpUntil ([&] { return !player->isFinishingRecording(); }));

    loadClip (writeClip ("loop.wav", sineClip (samplesPerMeasure(), sampleRate())));
    // The long release makes changingState last long enough to be seen after the block below.
    useLongRelease();
    runBlock();
    EXPECT_EQ (player->getStateCode(), SamplePlayer::silentState);

    press (SamplePlayer::playIndex);
    runBlock();
    EXPECT_EQ (player->getStateCode(), SamplePlayer::oneShotState);

    player->releaseEnvelope();
    runBlock();
    EXPECT_EQ (player->getStateCode(), SamplePlayer::changingState) << "the envelope releases";

    player->setLooping (true);
    player->setEntranceType (0);
    clockOffset = 1000; // not a double press
    press (SamplePlayer::launchIndex);
    runFor (4096);
    EXPECT_EQ (player->getStateCode(), SamplePlayer::loopState);

    player->setStacking (true);
    runBlock();
    EXPECT_EQ (player->getStateCode(), SamplePlayer::stackingState);
    player->setStacking (false);
    runBlock();
    EXPECT_EQ (player->getStateCode(), SamplePlayer::loopState);

    // The press comes 9000 ms after the last one, so it toggles the loop off instead of starting a
    // stack.
    clockOffset = 10000;
    press (SamplePlayer::launchIndex);
    runBlock();
    EXPECT_EQ (player->getStateCode(), SamplePlayer::changingState) << "toggled off, playing to its exit";
    clockOffset = 0;
}

TEST_F (SamplePlayerBlocks, LiveInputReachesEveryPlayerForRecording)
{
    auto second = makePlayer();
    // Both players are armed and pressed before any input arrives, so both should record from the
    // first block on.
    for (auto* p : {player.get(), second.get()})
    {
        p->setArmToRecord (true);
        p->getParameter (SamplePlayer::playIndex).setValueNotifying (1.0f, true, 0.0);
    }

    const auto live = signals::dc (blockSize, 2, 0.25f);
    for (int i = 0; i < 4; ++i)
    {
        juce::MidiBuffer midi;
        // The same buffer goes to both players in turn, so if the first changed it, the second
        // would record something else.
        player->processLiveInput (live, midi);
        second->processLiveInput (live, midi);
    }

    EXPECT_EQ (live.getSample (0, 10), 0.25f) << "the live input itself is left alone";

    for (auto* p : {player.get(), second.get()})
    {
        ASSERT_TRUE (p->isRecording());
        p->finishRecording();
    }

    // finishRecording() only begins the end of a recording; the clip can be read once neither
    // player is finishing any more.
    ASSERT_TRUE (pumpUntil ([&] { return !player->isFinishingRecording() && !second->isFinishingRecording(); }));

    for (auto* p : {player.get(), second.get()})
    {
        AudioClip::AudioReader reader (p->getClip());
        // The reader has to be valid before its buffer is used.
        ASSERT_TRUE (reader.isValid());
        // All four blocks are kept, so the press took effect at the first sample and the length
        // was not rounded to a measure.
        ASSERT_EQ (reader.getBuffer()->getNumSamples(), 4 * blockSize) << "a one-shot ends where it stopped";
        // The second channel is read at the start of the last block, which shows that both the
        // channel and the end of the recording arrived.
        EXPECT_EQ (reader.getBuffer()->getSample (1, 3 * blockSize), 0.25f);
    }
}

//==============================================================================
class SamplePlayerTrack : public SamplePlayerFixture
{
protected:
    double sampleRate() const override { return 8000.0; }
};

TEST_F (SamplePlayerTrack, ClipOverAMinuteIsATrackThatAPressStartsAndTheNextStops)
{
    // At 61 seconds the clip is just over the minute that makes it a track.
    loadClip (writeClip ("track.wav", sineClip (8000 * 61, sampleRate(), 200.0)));
    useLongRelease();
    EXPECT_TRUE (player->isTrack());
    EXPECT_EQ (player->getPlayMode(), SamplePlayer::trackMode);

    player->setLooping (true);
    // The mode is worked out again with looping switched on. The clip's length wins, and the
    // looping switch is turned off again.
    player->updatePlayMode();
    EXPECT_EQ (player->getPlayMode(), SamplePlayer::trackMode) << "a track never loops";
    EXPECT_FALSE (player->isLooping());

    press (SamplePlayer::playIndex);
    runFor (2048);
    EXPECT_EQ (player->getStateCode(), SamplePlayer::trackState);

    clockOffset = 1000;
    // In track mode a press on a playing clip releases it, where a loop would play on to its out
    // point.
    press (SamplePlayer::playIndex);
    runBlock();
    EXPECT_TRUE (player->getShifter().getEnvelope().isReleasing());
    EXPECT_FALSE (player->isStarted());
    clockOffset = 0;
}

} // namespace SamplePlayerTests
