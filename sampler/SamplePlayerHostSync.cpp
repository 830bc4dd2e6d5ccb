/*
 * Keeps a player's clip in step with the shared tempo and bar. For a block, syncToHost decides
 * whether a recording ends, a toggled loop or track starts, or a stopped one is released. Loop
 * starts at a bar entry go through launch, which resets tempo and speed, and
 * restartAtSyncedPosition, which jumps. These steps share the started flag, the play toggle, the
 * stored restart position and the resync parameter, which acts as a latch. getSyncTempo supplies
 * the loop ratio that launch and followTempo write to the tempo parameter.
 */
#include "sampler/SamplePlayer.h"

#include "sampler/ClipTempo.h"

#include <algorithm>
#include <cmath>

// Tempo and host sync: loop lengths, the tempo ratio that locks a clip to the shared tempo, and
// the synced starts, stops and restarts.

void SamplePlayer::guessSyncedLength (int length)
{
    if (length == 0)
        length = getClipLengthInSamples();

    // An empty clip gives nothing to guess from, so the measures and loop points stay as they are.
    if (length == 0)
        return;

    const auto measures = ClipTempo::guessMeasures (length, (int) getSampleRate());
    setPlain (getParameter (syncedLengthIndex), measures);
    loopIn->setPlainValue (0.0f);
    loopOut->setPlainValue (1.0f);
}

float SamplePlayer::getSyncTempo() const noexcept
{
    const auto position = sharedPosition();
    const auto bpm = getBpmOrDefault (position);

    if (bpm == 0.0)
        return 1.0f;

    if (isTrack())
        return (float) (bpm / trackTempo.load());

    const auto length = clip->getLengthInSamples();

    if (length > 0 && !clip->isLoading() && isLooping() && !isRecording())
    {
        const auto measures = getParameter (syncedLengthIndex).getPlainValue();
        // The ratio is the clip's length over the length its measures should take: 192000 samples
        // set to 2 measures of 80000 give 1.2, so the clip plays faster to fit.
        auto ratio = (double) length / ((double) measures * samplesPerMeasure());

        if (auto* deck = getLinkedDeck(); deck != nullptr && deck->getPlaySpeedSemitones() != 0.0f)
            ratio *= std::pow (2.0, deck->getPlaySpeedSemitones() / 12.0);

        // Zero measures divide to infinity, which is answered as an unchanged tempo.
        return std::isfinite (ratio) ? (float) ratio : 1.0f;
    }

    return 1.0f;
}

void SamplePlayer::syncToHost (const juce::AudioPlayHead::PositionInfo& position, int numSamples) noexcept
{
    const auto measure = samplesPerMeasure();
    // The place in the bar in whole samples; the margin keeps a sample that floating point lands a
    // hair below its whole value.
    const auto barPosition = (int) ((double) measure * ClipTempo::barFraction (position) + 1.0e-6);
    const auto rate = (double) getParameter (freqIndex).getPlainValue() * shifter.getTempoFactor();
    const auto span = (double) numSamples * std::abs (rate);
    const auto length = clip->getLengthInSamples();
    const auto type = entranceType.load();
    // Only the fraction of a measure counts: a loop-in of 0.375 in a 4-measure loop lies at
    // measure 1.5, so the entry phase is 0.5.
    auto entryPhase =
        std::fmod ((double) loopIn->getPlainValue() * getParameter (syncedLengthIndex).getPlainValue(), 1.0);
    // Written as a negation so that NaN, which fails every comparison, also becomes 0.
    if (!(entryPhase >= 0.0))
        entryPhase = 0.0;

    // A loop recording ends once the bar has passed its start again (plus 1/16 measure).
    if (isRecording() && waitingForBarEnd.load())
    {
        // When the window reaches past the bar's end, the position is moved up one measure to meet
        // it. With a measure of 80000, a start at 78000 and a span of 512, the window is 83000 to
        // 83512, so recording ends at bar position 3000 to 3512 of the next bar.
        const auto w0 = (double) recordStart.load() + measure / 16;
        const auto w1 = span + w0;
        const auto p = (double) measure <= w1 ? (double) barPosition + measure : (double) barPosition;

        if (w0 <= p && p <= w1)
            finishRecording();
    }

    if (type == 0)
    {
        if (isLooping() && !started.load() && playToggle.load())
        {
            jumpTo ((double) loopIn->getPlainValue() * length, 0);
            started = true;
            raise (broadcastRequest);
        }
    }
    else
    {
        // The entry point (phase e of the bar) is placed on its very sample when it falls into this
        // block, so a loop toggled on mid-bar starts exactly at the next bar line (for e = 0).
        const auto entry = (int) (entryPhase * measure);
        // Samples from the block's start to the next entry. For entry 0 and bar position 79800 in
        // a measure of 80000, -79800 wraps to 200, so a 512-sample block starts the loop at its
        // sample 200.
        auto offset = entry - barPosition;
        if (offset < 0)
            offset += measure;

        if (offset < numSamples)
        {
            if (isLooping() && playToggle.load() && !started.load() && length > 0 && !clip->isLoading())
            {
                started = true;
                // Must be stored before launch: without sync lock, restartAtSyncedPosition jumps
                // to this value instead of computing one.
                syncedRestartPosition = (double) entry;

                // The restart happens at the entry whether or not the resync latch lets the launch
                // reset the tempo and speed again.
                if (!launch (offset))
                    restartAtSyncedPosition (offset);

                raise (broadcastRequest);
            }
            else if (isTrack())
            {
                if (playToggle.load() && !started.load())
                {
                    started = true;
                    const auto start = (double) loopIn->getPlainValue() * length;
                    jumpTo (start, offset);
                    syncedRestartPosition = start;
                    raise (broadcastRequest);
                }
                else if (!playToggle.load() && started.load())
                {
                    startReleaseNow();
                    raise (broadcastRequest);
                }
            }
        }
    }

    // A loop toggled off plays on to its exit point.
    if (length > 0 && isLooping() && started.load() && !playToggle.load() && isPlaying())
    {
        // The modulo turns a loop-out of 1.0 into position 0, the point where the loop wraps.
        auto exitPoint = (juce::int64) ((double) loopOut->getPlainValue() * length) % length;
        auto current = (juce::int64) shifter.getPosition();

        if (type == 1)
        {
            exitPoint %= measure;
            current %= measure;
        }

        if ((double) exitPoint <= (double) current && (double) current <= span + (double) exitPoint)
        {
            startReleaseNow();
            raise (broadcastRequest);
        }
    }
}

bool SamplePlayer::launch (int blockOffset) noexcept
{
    // The resync parameter is a latch: once it is 1, further calls change nothing. The result
    // tells whether a restart took place, not whether the parameters were reset, so syncToHost can
    // do the jump itself on false.
    if (isBusy() || getParameter (resyncIndex).getPlainValue() == 1.0f)
        return false;

    setPlain (getParameter (resyncIndex), 1.0f);
    setPlain (getParameter (freqIndex), 1.0f);
    setPlain (getParameter (speedIndex), 0.0f);
    setPlain (getParameter (pitchIndex), 0.0f);

    if (!clipHoldsSamples() || isRecording() || getPlayHead() == nullptr)
        return false;

    const bool track = isTrack();
    const bool looping = isLooping();
    bool restarted = false;

    if (!track)
    {
        if (looping)
        {
            setPlain (getParameter (tempoIndex), getSyncTempo());
            if (getParameter (syncLockIndex).getPlainValue() != 0.0f)
                restarted = restartAtSyncedPosition (blockOffset);
        }
        else
        {
            setPlain (getParameter (tempoIndex), 1.0f);
        }
    }
    else
    {
        const auto bpm = getBpmOrDefault (sharedPosition());
        setPlain (getParameter (tempoIndex), bpm == 0.0 ? 1.0f : (float) (bpm / trackTempo.load()));
    }

    // Covers tracks and loops without sync lock; the flag keeps a locked loop from jumping twice.
    // A clip that is neither gets no jump here.
    if ((looping || track) && !restarted)
        restarted = restartAtSyncedPosition (blockOffset);

    return restarted;
}

double SamplePlayer::computeSyncedPosition (int blockOffset) const noexcept
{
    if (!isLooping())
        return 0.0;

    const auto position = sharedPosition();
    const auto rate = services->getSampleRate();
    const auto bpm = getBpmOrDefault (position);
    auto ppq = getPpqOrZero (position);

    // Moves the beat position on to the sample where playback starts: 24000 samples at 120 bpm and
    // 48 kHz add one quarter note.
    if (rate > 0.0 && blockOffset > 0)
        ppq += blockOffset * bpm / 60.0 / rate;

    const auto signature = position.getTimeSignature();
    const auto beats = signature.hasValue() ? signature->numerator : 4;
    return ClipTempo::syncedPosition (ppq, getParameter (syncedLengthIndex).getPlainValue(), beats,
                                      clip->getLengthInSamples());
}

bool SamplePlayer::restartAtSyncedPosition (int blockOffset) noexcept
{
    if (!clipHoldsSamples())
        return false;

    if (getParameter (syncLockIndex).getPlainValue() != 0.0f && !isTrack())
        syncedRestartPosition = computeSyncedPosition (blockOffset);

    jumpTo (syncedRestartPosition.load(), blockOffset);
    return true;
}

void SamplePlayer::setSyncMeasures (float measures)
{
    if (measures == 0.0f || getPlayHead() == nullptr)
        return;

    setPlain (getParameter (syncedLengthIndex), measures);

    // The new measure count is stored even when no launch follows, and launch itself does nothing
    // while the resync latch is set.
    if (getParameter (syncLockIndex).getPlainValue() != 0.0f && !isBusy())
        launch();
}

void SamplePlayer::lockSyncedParameters()
{
    if (getParameter (syncLockIndex).getPlainValue() == 0.0f || !(isLooping() || isTrack()))
        return;

    for (auto index : {tempoIndex, pitchIndex, speedIndex})
        getParameter (index).setFlagAsync (false);
}

void SamplePlayer::followTempo() noexcept
{
    const auto code = stateCode.load();

    if (!isLooping() || !isPlaying() || getParameter (syncLockIndex).getPlainValue() == 0.0f || isHeld()
        || code == stackingState || code == waitingState || getBpmOrDefault (sharedPosition()) <= 0.0)
        return;

    const auto ratio = getSyncTempo();
    // Differences up to 0.01 are ignored, so a ratio of 1.005 against a factor of 1.0 does not
    // write the parameter again.
    if (std::abs ((double) ratio - shifter.getTempoFactor()) > 0.01)
        setPlain (getParameter (tempoIndex), ratio);
}
