/*
 * Turns a block's timed presses and releases into jumps, envelope releases, loop toggles and
 * stacking changes, and moves the player between its play modes. handleTriggers collects play and
 * launch values in the shared triggers array, lets handleLaunchTriggers act on them, then lets
 * handleCueTriggers reuse the array for each cue. A jump lands both in the jumps list, which
 * applyVelocityOfJumps reads for loudness, and in the shifter as a marker. Releases found while
 * reading triggers wait in releaseAfterRender, and work for other threads is raised as a request.
 */
#include "sampler/SamplePlayer.h"

#include "sampler/ClipTempo.h"

#include <algorithm>
#include <cmath>

// Triggers and play modes: the block's presses, releases and cue jumps (audio thread), and the
// play-mode commands the views and the adaptor call.

void SamplePlayer::addJump (double position, double offset, float gain) noexcept
{
    const auto count = numJumps.load();
    // A full list drops the jump before its marker is made, so addJump leaves no marker without a
    // list entry.
    if (count >= (int) jumps.size())
        return;

    jumps[(size_t) count] = {position, offset, gain};
    // The count goes up after the entry is written, so a reader that goes by numJumps finds only
    // filled entries.
    numJumps.store (count + 1);
    shifter.addMarker (position, offset, gain);
}

void SamplePlayer::jumpTo (double position, int blockOffset) noexcept
{
    // On the audio thread an offset above 0 becomes a marker at that sample of the block, and 0
    // seeks at once. Other threads only leave a request, and their offset is ignored.
    if (onAudioThread())
    {
        if (blockOffset > 0)
            shifter.addMarker (position, (double) blockOffset);
        else
            shifter.seek (position, 0.0, shifter.getTailIncrement());
    }
    else
    {
        shifter.requestSeek (position);
    }
}

// Has no thread check, unlike releaseEnvelope, which defers the envelope's release when called
// from outside the audio thread.
void SamplePlayer::startReleaseNow() noexcept
{
    started = false;
    playToggle = false;
    shifter.getEnvelope().startRelease (true);
}

void SamplePlayer::handleTriggers (int numSamples) noexcept
{
    juce::ignoreUnused (numSamples);
    // Length and mode are read once, so launch and cue triggers of one block are judged by the
    // same values.
    const auto length = getClipLengthInSamples();
    const auto mode = playMode.load();

    // Both parameters share one array: launch values go behind the play values, into whatever room
    // is left. All play triggers are therefore handled before the launch triggers, whatever their
    // times within the block.
    int count = getParameter (playIndex).getValueObject()->takeTimedValues (triggers.data(), (int) triggers.size());
    count += getParameter (launchIndex)
                 .getValueObject()
                 ->takeTimedValues (triggers.data() + count, (int) triggers.size() - count);

    // The clock is read once per block, and only when something needs it.
    const bool launchHeld = getParameter (launchIndex).getValueObject()->getValue() != 0.0f && mode == loopMode;
    // The 0 is not used as a time: without triggers the launch loop does not run, and without a
    // held launch the hold test is skipped.
    const auto blockTime = count > 0 || launchHeld ? now() : 0u;

    const bool releaseAtEnd = handleLaunchTriggers (count, length, mode, blockTime);

    if (launchHeld)
        handleLaunchHold (blockTime);

    // A release in the block takes effect after the block's jumps have been rendered, so a press
    // and its release in one block leave the envelope releasing.
    if (releaseAtEnd)
        releaseAfterRender = true;

    // This has to follow the launch handling, because each cue overwrites the triggers array.
    handleCueTriggers (length, mode);
}

// Each trigger is taken by the first test that applies: double press, release, recording, empty
// clip, end of stacking, then play. Returns true when a drum-mode release was not followed by a
// press that jumps.
bool SamplePlayer::handleLaunchTriggers (int count, int length, int mode, juce::uint32 blockTime) noexcept
{
    bool releaseAtEnd = false;

    for (int i = 0; i < count; ++i)
    {
        const auto velocity = triggers[(size_t) i].value;
        auto offset = triggers[(size_t) i].time;
        auto start = (double) getCuePosition (0) * length;

        // A trigger that arrived before the block starts as far into the clip as it is late.
        if (offset < 0.0)
        {
            // Subtracting the negative offset moves the start forwards: with the cue at sample 0
            // and an offset of -64, sample 64 plays at the block's first sample.
            start -= offset;
            offset = 0.0;
        }

        const bool press = velocity > 0.0f;
        // The comparison must come before lastTriggerTime is overwritten. Releases update that
        // time too, so the gap is measured from the previous trigger of either kind.
        const bool doublePress = isLooping() && press && blockTime - lastTriggerTime < doublePressMs;
        lastTriggerTime = blockTime;

        // A double press on a loop starts stacking, or ends it; either way the loop keeps playing,
        // so the press is taken up by the stacking change alone.
        if (doublePress)
        {
            // The first press of this pair already ended stacking further down. Without this flag
            // the second press would start it again.
            if (lastPressEndedStacking)
                lastPressEndedStacking = false;
            else if (isStacking())
            {
                setQuietly (getParameter (recordIndex), 0.0f);
                setStacking (false);
            }
            else
            {
                setQuietly (getParameter (recordIndex), 1.0f);
                setStacking (true);
            }

            continue;
        }

        if (!press)
        {
            if (mode == drumMode)
                releaseAtEnd = true;
            continue;
        }

        lastPressEndedStacking = false;

        if (isRecording())
        {
            handleRecordPress();
            continue;
        }

        // An empty clip has nothing to play, so a press can only start a recording, and only when
        // the player is armed.
        if (length == 0)
        {
            if (isArmedToRecord())
                startRecording();
            continue;
        }

        // A single press during stacking ends the stacking and leaves the loop running. It is
        // remembered in case a second press follows quickly.
        if (stateCode.load() == stackingState && isPlaying())
        {
            setStacking (false);
            lastPressEndedStacking = true;
            continue;
        }

        if (!isLooping())
        {
            // A playing track is stopped by a press, while other one-shots start again from the
            // first cue.
            if (isPlaying() && isTrack())
                startReleaseNow();
            else if (clipHoldsSamples())
            {
                // A press after a release in the same block cancels that pending release, so the
                // new note is not cut off.
                releaseAtEnd = false;
                addJump (start, offset, velocity);
                focus();
            }
        }
        else if (clipHoldsSamples())
        {
            const auto toggled = !playToggle.load();
            playToggle = toggled;
            if (toggled)
                focus();
        }
    }

    return releaseAtEnd;
}

// A Launch held for two seconds clears a loop; the message thread empties the player once.
void SamplePlayer::handleLaunchHold (juce::uint32 blockTime) noexcept
{
    auto& launchValue = *getParameter (launchIndex).getValueObject();
    const auto held = blockTime - launchValue.getLastChangeMs();

    if (held > launchHoldFromMs && held < launchHoldToMs)
    {
        // While the player is busy the hold is ended by zeroing the launch value. Otherwise the
        // exchange lets one request through, and stopAll clears the flag so that a later hold can
        // raise another.
        if (isBusy())
            launchValue.setValue (0.0f);
        else if (!stopAllRaised.exchange (true))
            raise (stopAllRequest);
    }
}

void SamplePlayer::handleCueTriggers (int length, int mode) noexcept
{
    bool releaseAtEnd = false;

    // Cues: an unset cue is set by its first press, a set one jumps.
    for (int cue = 0; cue < numCues; ++cue)
    {
        // Within one cue the last press or release decides: release then press plays on, press
        // then release ends in a release.
        releaseAtEnd = false;
        const auto cueCount = getParameter (firstCueIndex + cue)
                                  .getValueObject()
                                  ->takeTimedValues (triggers.data(), (int) triggers.size());

        for (int i = 0; i < cueCount; ++i)
        {
            const auto velocity = triggers[(size_t) i].value;
            auto offset = (double) (juce::int64) triggers[(size_t) i].time;
            auto position = (double) (juce::int64) ((double) getCuePosition (cue) * length);

            // Must precede the unset test: an unset cue's -1 times a length of 0 would no longer
            // be negative.
            if (length <= 0)
                continue;

            if (position < 0.0)
            {
                // The new cue is a fraction of the clip: position 24000 in a clip of 96000 gives
                // 0.25. A stopped player gives 0, and the cap keeps a position past the end at 1.
                const auto fraction = isPlaying() && length > 0 ? std::min (1.0, shifter.getPosition() / length) : 0.0;
                setCuePosition (cue, (float) fraction);
                // The bit is set before the request is raised, so whoever answers the request can
                // see which cue changed; cue 3 sets bit value 8.
                cueChangedBits.fetch_or (1u << cue);
                raise (cueChangedRequest | broadcastRequest);
                continue;
            }

            // A trigger 10001 or more samples late is dropped, while one 10000 late still plays,
            // that far past the cue.
            if (offset <= -10001.0)
                continue;

            if (offset < 0.0)
            {
                position -= offset;
                offset = 0.0;
            }

            if (velocity == 0.0f)
            {
                if (mode == drumMode)
                    releaseAtEnd = true;
            }
            else
            {
                addJump (position, offset, velocity);
                releaseAtEnd = false;
            }
        }

        if (releaseAtEnd)
            releaseAfterRender = true;
    }
}

// Walks the block's jumps in order and keeps the last non-zero gain, so gains of 0.5 and 0.8 leave
// 0.8. In drum mode a zero gain releases and forgets the gain before it. If none is left,
// velocityGain keeps its earlier value.
void SamplePlayer::applyVelocityOfJumps() noexcept
{
    const auto count = numJumps.load();
    const auto mode = playMode.load();

    if (count == 0 || isLooping() || isTrack() || !clipHoldsSamples() || (mode != sampleMode && mode != drumMode))
        return;

    float running = 0.0f;

    for (int i = 0; i < count; ++i)
    {
        const auto gain = jumps[(size_t) i].gain;

        if (gain == 0.0f && mode == drumMode)
        {
            startReleaseNow();
            running = 0.0f;
        }
        else if (gain != 0.0f)
        {
            running = gain;
        }
    }

    if (running != 0.0f)
        velocityGain = ClipTempo::velocityToGain (running);
}

// Repeats a slice of the clip while the slice trigger is on, by adding a jump back to its start
// wherever the block runs past its end. A sliceStart of -1 means that no slice is held.
void SamplePlayer::sliceStep (int numSamples) noexcept
{
    if (getParameter (sliceTriggerIndex).getPlainValue() <= 0.0f)
    {
        sliceStart = -1.0;
        return;
    }

    // Fixed in the first block of the hold and kept until the trigger goes off, so every repeat
    // returns to the same sample.
    if (sliceStart < 0.0)
        sliceStart = std::trunc (shifter.getPosition());

    auto bpm = estimateClipBpm();
    if (bpm == 0.0f)
        bpm = 120.0f;

    // Dividing by bpm / 240 turns the length into seconds: 0.25 at 120 bpm is 0.25 / 0.5 = 0.5 s,
    // or 24000 samples at 48000 Hz.
    const auto sliceLength =
        (double) getParameter (sliceLengthIndex).getPlainValue() / ((double) bpm / 240.0) * getSampleRate();
    auto position = shifter.getPosition();

    for (int i = 0; i < numSamples; ++i, position += 1.0)
    {
        // The end is exclusive: a slice of 24000 samples from 1000 plays up to 24999. A position
        // before the start also jumps, which happens when play has moved back.
        if (position < sliceStart || position >= sliceStart + sliceLength)
        {
            addJump (sliceStart, (double) i, 1.0f);
            position = sliceStart;
        }
    }
}

void SamplePlayer::releaseEnvelope() noexcept
{
    started = false;
    playToggle = false;
    stacking = false;

    if (onAudioThread())
        shifter.getEnvelope().startRelease (true);
    else
        releaseRequested.store (true);
}

void SamplePlayer::playFrom (double position, float velocity) noexcept
{
    const auto length = clip->getLengthInSamples();

    if (clip->isLoading() || length <= 0 || isFinishingRecording())
        return;

    // Exactly -1 asks for the first cue; other positions are clip samples.
    if (position == -1.0)
        position = (double) getCuePosition (0) * length;

    jumpTo (position, 0);

    if (getParameter (syncPositionIndex).getPlainValue() == 0.0f
        && getParameter (syncLockIndex).getPlainValue() == 0.0f)
        syncedRestartPosition = position;

    velocityGain = ClipTempo::velocityToGain (velocity);
    started = true;
    playToggle = true;
}

void SamplePlayer::stopAll()
{
    // Clears in order: sound and play flags first, then trees and parameters, then stacking and
    // recording, and the clip last, once the recorder has been stopped.
    setDirty (true);
    getParameter (launchIndex).getValueObject()->setValue (0.0f);

    if (isPlaying())
        releaseEnvelope();

    started = false;
    playToggle = false;
    resetRequested.store (true);
    shifter.getEnvelope().sendChangeMessage();

    clearTrackData();
    resetPresetTrees();
    shifterParameters->resetToDefaults();
    setPlain (getParameter (speedIndex), 0.0f);
    setPlain (getParameter (pitchIndex), 0.0f);
    setPlain (getParameter (tempoIndex), 1.0f);
    waitingForBarEnd = false;
    setPlain (getParameter (recordIndex), 0.0f);
    setPlain (getParameter (stackIndex), 0.0f);
    stacking = false;
    stackPending = false;
    stackWriter.reset();

    // A recording in progress or being closed is abandoned; the helper silences what it wrote
    // once the audio thread has let go of it.
    if (recordPhase.load() != idlePhase)
    {
        // The phase changes before the wait, so the recorder is already marked as discarding when
        // it stops.
        recordPhase = discardingPhase;
        loopRecorder->stopAndWait();
        loopRecorder->start ({LoopRecordHelper::Kind::discard, 0, 0});
    }

    clip->clear();

    // The exchange tells whether the state really changed, so emptying an already empty player
    // sends no message here.
    if (stateCode.exchange (noClipState) != noClipState)
        sendChangeMessage();

    stopAllRaised = false;
}

void SamplePlayer::setLooping (bool shouldLoop)
{
    auto& looping = shifterParameters->getLooping();

    // When the flag already agrees, playMode is left alone too, which is why callers that need a
    // particular mode assign it themselves.
    if ((looping.getPlainValue() != 0.0f) == shouldLoop)
        return;

    playMode = shouldLoop ? loopMode : sampleMode;
    looping.setValueNotifying (shouldLoop ? 1.0f : 0.0f, true, 0.0);
    // Drops the loudness of an earlier press, since applyVelocityOfJumps does nothing while
    // looping.
    velocityGain = 1.0f;

    if (shouldLoop && getParameter (syncLockIndex).getPlainValue() != 0.0f && isPlaying())
        setPlain (getParameter (tempoIndex), getSyncTempo());
}

void SamplePlayer::cyclePlayMode()
{
    switch (playMode.load())
    {
        case loopMode:
            setLooping (false);
            playMode = sampleMode;
            break;

        case sampleMode:
            // Drum mode is assigned after this call because setLooping can itself write
            // sampleMode.
            setLooping (false);
            playMode = drumMode;
            break;

        case drumMode:
            // Only a clip of at least 0.8 measures may loop: with 96000 samples per measure that
            // is 76800. A shorter one goes back to sample mode.
            if (getClipLengthInSamples() >= 0.8 * samplesPerMeasure())
                setLooping (true);
            else
                playMode = sampleMode;
            break;

        default:
            break;
    }

    updatePlayMode();
    sendChangeMessage();
}

void SamplePlayer::setPlayMode (int mode)
{
    setLooping (mode == loopMode);
    // Assigned last to override what setLooping chose, and limited to the range from loopMode to
    // trackMode.
    playMode = juce::jlimit ((int) loopMode, (int) trackMode, mode);
}

// Brings playMode, the looping flag and the envelope's time units into agreement. A track takes
// precedence over both, and otherwise either sign of looping is enough to make the player loop.
void SamplePlayer::updatePlayMode()
{
    if (services->getSampleRate() == 0.0)
        return;

    if (isTrack())
    {
        setLooping (false);
        playMode = trackMode;
    }
    else
    {
        if (playMode.load() == trackMode)
            playMode = sampleMode;

        if (isLooping() || playMode.load() == loopMode)
        {
            playMode = loopMode;
            setLooping (true);
            syncedRestartPosition = computeSyncedPosition();
            retrigger = false;
        }
        else
        {
            retrigger = true;
            shifter.getEnvelope().sendChangeMessage();

            // One-shots time their envelope in milliseconds.
            for (auto* time : {&getParameter (attackIndex), &getParameter (releaseIndex)})
            {
                if (time->getValueObject()->getActiveMode() != ParameterValueObject::plainMode)
                    time->getValueObject()->setBeatType (0);
                time->setUnits ("ms");
                time->setRange (0.1f, 6000.0f);
            }
        }
    }

    if (getParameter (syncLockIndex).getPlainValue() != 0.0f && !isHeld())
        launch();
}
