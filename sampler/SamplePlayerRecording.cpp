/*
 * Moves a recording through its phases: idle, recording, finishing, closing and back to idle.
 * writeRecording fills the buffer block by block and asks for more room ahead of need;
 * finishRecording fixes how the take ends, startHelperPass hands it to the helper, and
 * takeHelperResult sets the loop points and starts a closed loop. Stacking uses the same
 * writeRecording, but mixes into the clip's own buffer. Phases and positions are shared between
 * threads, so they are atomics, and the contested phase changes use compare-exchange.
 */
#include "sampler/SamplePlayer.h"

#include "sampler/ClipTempo.h"

#include <algorithm>
#include <cmath>

// Recording and stacking: the audio thread writes the input, the record helper closes the loop
// and the message thread takes its result up.

void SamplePlayer::startRecording()
{
    if (recordPhase.load() != idlePhase)
        return;

    const bool audio = onAudioThread();

    // Only a message-thread start may have to stop a loader; a trigger starts only on an empty clip.
    if (!audio && (clip->isLoading() || clip->getLengthInSamples() > 0))
        clip->clear();

    const auto position = sharedPosition();
    const auto measure = samplesPerMeasure();
    const auto block = std::max (1, services->getBlockSize());
    // A loop recording starts at its place in the bar, less one block; adding a measure before the
    // remainder keeps the result from going negative. With a measure of 88200 and a block of 512,
    // half a bar gives 43588 and the bar line itself gives 87688. Other modes start at 0.
    const auto start =
        isLooping() ? ((int) (ClipTempo::barFraction (position) * measure - block + measure)) % measure : 0;

    if (recordingBuffer.getCapacity() < start + measure + std::max (block, preparedBlockSize))
    {
        // Not enough room made ready (a very slow tempo): made now, and the next press records.
        reserveWanted = start + (measuresAhead + 1) * measure;
        if (audio)
            raise (reserveRequest);
        else
            recordingBuffer.reserve (reserveWanted.load());

        // This test uses the actual block size, so a start may still go ahead when only the larger
        // prepared block would not fit.
        if (recordingBuffer.getCapacity() < start + measure + block)
            return;
    }

    setPlain (getParameter (syncedLengthIndex), 1.0f);
    setPlain (getParameter (tempoIndex), 1.0f);
    setPlain (getParameter (speedIndex), 0.0f);
    setPlain (getParameter (pitchIndex), 0.0f);

    // These values must be in place before the phase changes below, because writeRecording uses
    // them as soon as isRecording() is true.
    recordStart = start;
    writePosition = (double) start;
    recordedLength = measure;
    stackWriter.reset();

    int expected = idlePhase;
    if (!recordPhase.compare_exchange_strong (expected, recordingPhase))
        return;

    if (isLooping())
    {
        started = true;
        playToggle = true;
    }

    focus();
    raise (broadcastRequest);
}

void SamplePlayer::writeRecording (const juce::AudioBuffer<float>& input, int numSamples,
                                   AudioClip::AudioReader& reader) noexcept
{
    if (isRecording())
    {
        // With a measure and length of 88200, position 87600 and a block of 512, the sum is 88212,
        // so the length grows to 176400 if the buffer has room for it.
        const auto measure = samplesPerMeasure();
        const auto position = (int) writePosition.load();
        auto length = recordedLength.load();

        // The clip grows by whole measures, into room made ready ahead of it.
        if (length <= numSamples + position + 100 && recordingBuffer.getCapacity() >= length + measure)
            recordedLength = length += measure;

        // Without room to grow, input past the end is dropped: at length 88200 and position 88000,
        // only 200 of 512 samples are written.
        recordingBuffer.write (input, std::min (numSamples, std::max (0, length - position)), position);

        // Counts the measure now being written: a start at 43588 and a position of 131788 give 2
        // for a measure of 88200. The parameter is set only when the count changes, not in every
        // block.
        const auto measures = (float) ((position - recordStart.load()) / measure + 1);
        if (getParameter (syncedLengthIndex).getPlainValue() != measures)
            setPlain (getParameter (syncedLengthIndex), measures);

        writePosition = (double) (position + numSamples);

        // The second condition stops the same request from being raised in every block until the
        // message thread has served it. The size asked for is one measure above the threshold, so
        // not every growth needs a new request.
        if (recordingBuffer.getCapacity() < length + measuresAhead * measure
            && reserveWanted.load() < length + (measuresAhead + 1) * measure)
        {
            reserveWanted = length + (measuresAhead + 1) * measure;
            raise (reserveRequest);
        }

        return;
    }

    // Writing goes on after stacking is switched off for as long as the writer is still fading.
    auto* audio = reader.getWritableBuffer();
    if (audio == nullptr || audio->getNumSamples() == 0 || !(isStacking() || stackWriter.isFading()))
        return;

    // setStacking asks for this, so that new layers land where the clip is playing, on a whole
    // sample.
    if (resyncWriteRequested.exchange (false))
        writePosition = std::trunc (shifter.getPosition());

    const auto from = writePosition.load();
    const auto tempo = getParameter (tempoIndex).getPlainValue();
    writePosition = stackWriter.write (input, numSamples, *audio, from, tempo,
                                       getParameter (stackDecayIndex).getPlainValue(), isStacking());

    // The views' level envelopes follow the stacked stretch, updated on the message thread.
    if (levelLength.load() == 0)
        levelStart = (int) from;
    // Counts clip samples, not input samples: 512 at tempo 1.5 add 768, and a negative tempo adds
    // none.
    levelLength.fetch_add ((int) std::ceil (numSamples * std::max (0.0f, tempo)));
    raise (levelsRequest);
}

void SamplePlayer::handleRecordPress()
{
    if (isStacking())
    {
        setStacking (false);
        if (isRecording())
            finishRecording();
    }
    else if (!isLooping())
    {
        finishRecording();
    }
    else
    {
        waitingForBarEnd = true;
        stateCode = waitingState;
    }
}

void SamplePlayer::finishRecording()
{
    // Only one caller can move the phase on, so a second press during the finish has no effect.
    int expected = recordingPhase;
    if (!recordPhase.compare_exchange_strong (expected, finishingPhase))
        return;

    waitingForBarEnd = false;
    started = false; // the new clip starts when the helper has made it
    // Kind and measure are fixed now, because the helper may start later, when the mode or tempo
    // has changed.
    finishKind = (int) (isLooping() ? LoopRecordHelper::Kind::closeLoop : LoopRecordHelper::Kind::cutOneShot);
    finishMeasure = samplesPerMeasure();

    if (onAudioThread() || !juce::MessageManager::existsAndIsCurrentThread())
        raise (finishRequest | broadcastRequest);
    else
        startHelperPass();
}

void SamplePlayer::startHelperPass()
{
    if (recordPhase.load() != finishingPhase)
        return;

    LoopRecordHelper::Job job;
    job.kind = (LoopRecordHelper::Kind) finishKind.load();
    job.recordStart = recordStart.load();
    job.samplesPerMeasure = finishMeasure.load();

    recordPhase = closingPhase;

    if (!loopRecorder->start (job))
        raise (finishRequest); // a pass still ends: this one follows it
}

void SamplePlayer::takeHelperResult()
{
    // A message from an earlier pass can arrive while the next one runs; its own message will
    // bring the result.
    if (loopRecorder->isWorking())
        return;

    const auto phase = recordPhase.load();
    const auto result = loopRecorder->getResult();

    if (phase == discardingPhase && result.kind == LoopRecordHelper::Kind::discard)
    {
        recordPhase = idlePhase;
        return;
    }

    if (phase != closingPhase || result.kind == LoopRecordHelper::Kind::discard)
        return;

    loopIn->setPlainValue (result.inPoint);
    loopOut->setPlainValue (result.outPoint);
    recordPhase = idlePhase;

    if (result.kind == LoopRecordHelper::Kind::closeLoop && result.clipLength > 0)
        onLoopFinished();

    if (stackPending.exchange (false))
        setStacking (true);

    sendChangeMessage();
}

void SamplePlayer::makeSilentMeasure()
{
    // The buffer's samples are uninitialised until cleared.
    juce::AudioBuffer<float> silence (2, samplesPerMeasure());
    silence.clear();
    clip->setAudio (std::move (silence));
}

void SamplePlayer::setStacking (bool on)
{
    if (on && !clipHoldsSamples() && !isRecording())
    {
        // Stacking onto nothing: one silent measure to stack onto, made on the message thread.
        if (onAudioThread() || !juce::MessageManager::existsAndIsCurrentThread())
        {
            // handleRequests calls this method again on the message thread, where the silent
            // measure can be made.
            raise (stackOnEmptyRequest);
            return;
        }

        if (!clip->isLoading())
            makeSilentMeasure();
    }

    if (isRecording())
    {
        // The wish waits until takeHelperResult has the finished clip; passing false withdraws it.
        stackPending = on;
        return;
    }

    if (on == isStacking())
        return;

    if (on)
    {
        started = true;
        playToggle = true;
        resyncWriteRequested = true;
    }

    // Stored before the parameters change, so a reaction that leads back here finds no difference
    // and returns.
    stacking = on;
    setQuietly (getParameter (recordIndex), on ? 1.0f : 0.0f);
    setQuietly (getParameter (stackIndex), on ? 1.0f : 0.0f);
    raise (broadcastRequest);
}

void SamplePlayer::onLoopFinished()
{
    setPlain (getParameter (tempoIndex), 1.0f);
    setPlain (getParameter (pitchIndex), 0.0f);

    const auto position = sharedPosition();
    const auto measure = std::max (1, services->getPlayHead().getSamplesPerMeasure (getSampleRate()));
    const auto fraction = ClipTempo::barFraction (position);

    // Whole measures, rounded down but at least 1: with a measure of 88200, a clip of 176400 gives
    // 2 and one of 60000 gives 1.
    setPlain (getParameter (syncedLengthIndex), (float) std::max (1, clip->getLengthInSamples() / measure));
    shifterParameters->getLooping().setValueNotifying (1.0f, true, 0.0);
    playMode = loopMode;
    waitingForBarEnd = false;

    // Joins the bar in progress: a quarter into a measure of 88200 starts at sample 22050.
    playFrom (fraction * measure, 1.0f);

    requestPresetByName (false);
    sendChangeMessage();
}

void SamplePlayer::updateStackedLevels()
{
    const auto length = levelLength.exchange (0);
    const auto start = levelStart.load();
    const auto total = clip->getLengthInSamples();

    if (length <= 0 || total <= 0)
        return;

    // The stretch may run over the clip's end. With 88200 samples in total, a start of 88000 and a
    // length of 512, the first part covers 200 samples and the other 312 are updated from 0.
    const auto first = std::min (length, total - start);
    clip->updateLevelEnvelopes (start, first);

    if (length > first)
        clip->updateLevelEnvelopes (0, length - first);

    // The player hears this as well, but takeUpLoadedClip ignores it while the audio generation is
    // unchanged.
    clip->sendChangeMessage();
}
