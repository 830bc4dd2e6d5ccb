#pragma once

#include "core/AudioReadSection.h"
#include "sampler/AudioClip.h"
#include "sampler/RecordingBuffer.h"

#include <juce_events/juce_events.h>

#include <atomic>

/** The "Record helper thread" of one sample player: turns a finished recording into the player's
    clip, so that the audio thread never copies, fades or cuts it.

    One pass per start. It first waits until every audio block that may still have been writing the
    recording has ended, then reads where the recording stopped and builds the clip: a loop is cut
    to whole measures of the shared tempo and closed into a seamless cycle (a fade of 1/32 measure at
    its start and end, and the part past the last whole measure folded onto its beginning); a
    one-shot is cut at its end. The clip takes the new audio (`AudioClip::setAudio`), the recording
    is silenced for the next one, and a change message reports the result. A discard pass only
    silences the recording.

    Threads: `start` and `takeResult` on the message thread; the pass on its own thread.
*/
class LoopRecordHelper : public juce::ChangeBroadcaster, private juce::Thread
{
public:
    enum class Kind
    {
        closeLoop,
        cutOneShot,
        discard
    };

    struct Job
    {
        Kind kind = Kind::discard;
        int recordStart = 0;       // the first recorded sample (samples into the first measure)
        int samplesPerMeasure = 0; // of the shared tempo when the recording finished
    };

    struct Result
    {
        Kind kind = Kind::discard;
        int clipLength = 0;   // of the new clip; 0 when nothing was recorded
        float inPoint = 0.0f; // loop points as fractions of the clip
        float outPoint = 1.0f;
    };

    /** writePosition and recordedLength are the player's: where the recording stopped and the whole
        measures it made room for; they are read once the audio thread has let go. */
    LoopRecordHelper (RecordingBuffer& recording, AudioClip& clip, const std::atomic<double>& writePosition,
                      const std::atomic<int>& recordedLength);
    ~LoopRecordHelper() override;

    /** Starts a pass; false (nothing done) while a pass still runs. Message thread. */
    bool start (const Job& job);

    /** Asks a running pass to end and waits for it (up to 4 s); a pass ended so leaves the clip
        and the recording as they were. Message thread. */
    void stopAndWait();

    /** The outcome of the last pass; read after its change message. Message thread. */
    Result getResult() const;

    /** True from start until the pass has ended. Any thread. */
    bool isWorking() const noexcept { return working.load(); }

    /** Closes a recorded loop in place: fades in over fade samples from start, fades out over fade
        samples ending at end, adds the part from loopLength to end onto the beginning and cuts the
        audio to loopLength. The audio must hold at least max(end, loopLength) samples. */
    static void closeLoop (juce::AudioBuffer<float>& audio, int start, int end, int loopLength, int fade);

    /** The fade of a closed loop: 1/32 measure. */
    static int fadeLengthFor (int samplesPerMeasure) noexcept { return samplesPerMeasure / 32; }

private:
    void run() override;
    void buildClip (int end, int recordedLength, Result& result);

    RecordingBuffer& recording;
    AudioClip& clip;
    const std::atomic<double>& writePosition;
    const std::atomic<int>& recordedLength;

    Job job;                                 // message thread writes before starting; the pass reads
    AudioReadSection::Retirement retirement; // as job
    Result result;                           // the pass writes before its change message
    mutable juce::CriticalSection resultLock;
    std::atomic<bool> working{false}; // start sets; the pass clears at its end
};
