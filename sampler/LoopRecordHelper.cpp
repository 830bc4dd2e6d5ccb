/*
 * Turns a stopped recording into a clip on a background thread. start stores the job and retires
 * the audio blocks running now; run waits for those to end, reads where the recording stopped,
 * lets buildClip cut and fold the audio, silences the recording and posts the result. The job and
 * the retirement are written before the thread starts, so they need no lock, while the result is
 * guarded by one.
 */
#include "sampler/LoopRecordHelper.h"

#include <algorithm>
#include <cmath>

LoopRecordHelper::LoopRecordHelper (RecordingBuffer& recordingToClose, AudioClip& clipToFill,
                                    const std::atomic<double>& position, const std::atomic<int>& length)
    : juce::Thread ("Record helper thread"), recording (recordingToClose), clip (clipToFill), writePosition (position),
      recordedLength (length)
{
}

LoopRecordHelper::~LoopRecordHelper() { stopThread (4000); }

bool LoopRecordHelper::start (const Job& newJob)
{
    if (isThreadRunning())
        return false;

    job = newJob;
    // Blocks running now may still be writing the recording: the pass waits for them to end.
    retirement = AudioReadSection::retire();
    // Set before the thread starts: a short pass could otherwise end and clear the flag first, and
    // it would then stay true.
    working = true;

    if (!startThread (juce::Thread::Priority::normal))
    {
        working = false;
        return false;
    }

    return true;
}

void LoopRecordHelper::stopAndWait()
{
    stopThread (4000);
    working = false;
}

LoopRecordHelper::Result LoopRecordHelper::getResult() const
{
    const juce::ScopedLock sl (resultLock);
    return result;
}

void LoopRecordHelper::run()
{
    while (!AudioReadSection::hasEnded (retirement))
    {
        if (threadShouldExit())
        {
            working = false;
            return;
        }

        wait (1);
    }

    // Read only after the wait, since a block still running could move either value.
    const auto end = std::max (0, (int) writePosition.load());
    const auto length = std::max (0, recordedLength.load());

    Result outcome;
    outcome.kind = job.kind;

    if (job.kind != Kind::discard && !threadShouldExit())
        buildClip (end, length, outcome);

    // A pass told to stop leaves before the recording is silenced and sends no change message.
    if (threadShouldExit())
    {
        working = false;
        return;
    }

    recording.clear (std::max (end, length));

    {
        const juce::ScopedLock sl (resultLock);
        result = outcome;
    }

    working = false;
    sendChangeMessage();
}

void LoopRecordHelper::buildClip (int end, int length, Result& outcome)
{
    if (job.kind == Kind::cutOneShot)
    {
        // A one-shot ends exactly where the recording stopped.
        const auto cut = end;
        juce::ignoreUnused (length);

        if (cut <= 0)
            return;

        juce::AudioBuffer<float> audio (2, cut);
        recording.copyTo (audio, cut);
        clip.setAudio (std::move (audio));
        outcome.clipLength = cut;
        return;
    }

    const auto measure = std::max (1, job.samplesPerMeasure);
    // With a measure of 88200 samples and end at 200000, whole is 176400 and rest 23600: the loop
    // is two measures long and both points lie at 23600 / 176400, about 0.134, where the folded
    // tail ends.
    const auto rest = end % measure;
    const auto whole = end - rest;
    int loopLength = measure;

    if (whole > 0)
    {
        loopLength = std::max (1, (int) std::lround ((double) whole / (double) measure)) * measure;
        outcome.inPoint = outcome.outPoint = (float) rest / (float) whole;
    }
    else
    {
        // Shorter than a measure: the loop is that one measure, entered at its start and left at
        // its end, never at a point worked out from a length of 0.
        outcome.inPoint = 0.0f;
        outcome.outPoint = 1.0f;
    }

    const auto total = std::max (end, loopLength);
    juce::AudioBuffer<float> audio (2, total);
    recording.copyTo (audio, total);
    closeLoop (audio, job.recordStart, end, loopLength, fadeLengthFor (measure));
    // Read before the buffer is moved away; closeLoop has already cut it to loopLength.
    outcome.clipLength = audio.getNumSamples();
    clip.setAudio (std::move (audio));
}

void LoopRecordHelper::closeLoop (juce::AudioBuffer<float>& audio, int start, int end, int loopLength, int fade)
{
    const auto total = audio.getNumSamples();
    end = juce::jlimit (0, total, end);
    start = juce::jlimit (0, end, start);
    loopLength = juce::jlimit (0, total, loopLength);

    for (int c = 0; c < audio.getNumChannels(); ++c)
    {
        auto* data = audio.getWritePointer (c);

        if (fade > 0)
        {
            // The first sample gets gain 0 and the last one (fade - 1) / fade; the fade-out below
            // runs from 1 down to 1 / fade.
            for (int j = 0; j < fade && start + j < end; ++j)
                data[start + j] *= (float) j / (float) fade;

            for (int j = 0; j < fade && end - fade + j >= start; ++j)
                if (end - fade + j >= 0)
                    data[end - fade + j] *= 1.0f - (float) j / (float) fade;
        }

        // What was played past the last whole measure continues the loop from its start.
        for (int i = loopLength; i < end; ++i)
            data[i - loopLength] += data[i];
    }

    audio.setSize (audio.getNumChannels(), loopLength, true, false, true);
}
