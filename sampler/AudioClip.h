#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>

/** The audio one sample player plays: a stereo buffer of 32-bit float samples at the player's
    sample rate, the file it came from, and two coarse RMS level envelopes that the waveform views
    draw from.

    Files are read on the clip's own thread "Clip Loader" (WAV, AIFF, FLAC, Ogg Vorbis and MP3
    through the framework's readers), resampled to the player's rate and normalised; recorded audio
    is written to WAV (32-bit float), AIFF or FLAC (24-bit) through a temporary file beside the
    target, so the old file survives any failure. Every change is reported by a change broadcast.

    The buffer is never resized in place. A load builds the new audio aside and publishes it with a
    pointer swap; the audio thread reads through `AudioReader`, which only tries the swap lock, so
    it never waits and never sees a buffer being freed (during the swap itself it reads nothing for
    one block). The clip engine that reads the buffer on its own (the tempo shifter) is told through
    `onAudioReplaced` before the old buffer is freed.

    A load request made while a pass runs is carried out after it (an older read still in progress
    is abandoned), so the clip never names one file while holding another's audio.

    Threads: requests, state and views on the message thread (state also on the processor's
    load-save thread); reads and writes on "Clip Loader"; the audio thread only through
    `AudioReader` and `getLengthInSamples`.
*/
class AudioClip : public juce::ChangeBroadcaster, private juce::Thread
{
public:
    AudioClip();
    ~AudioClip() override;

    //==============================================================================
    /** Requests a load. True when the file is already the clip's or the load was started; false
        (after clearing the clip) when no such file exists. Message or load-save thread. */
    bool setFile (const juce::File& newFile);

    /** Stops the loader (waiting up to 10 s) and empties the clip. Not the audio thread. */
    void clear();

    /** Writes the held audio to target (".wav": 32-bit float WAV; ".aif", ".aiff": 24-bit AIFF;
        anything else: 24-bit FLAC) through a temporary file that then replaces the target; on
        success the clip's file becomes the target. Any thread but the audio thread. */
    bool writeToFile (const juce::File& target);

    /** The same, on the loader thread; the change message after it reports the result. */
    void requestWriteToFile (const juce::File& target);

    /** Replaces the held audio (a finished recording); the file stays. Not the audio thread. */
    void setAudio (juce::AudioBuffer<float>&& newAudio);

    //==============================================================================
    /** The "AudioClip" child and "path" keys of the player's state tree. */
    void writeState (juce::ValueTree playerState) const;
    void readState (const juce::ValueTree& playerState);

    //==============================================================================
    /** Rebuilds both envelopes at a block size in samples; nothing for 0, while loading or empty. */
    void computeLevelEnvelopes (float blockSize);
    /** Recomputes the entries over a stretch (a negative start counts from the end). Not the audio
        thread. */
    void updateLevelEnvelopes (int startSample, int numSamples);
    /** The mean envelope level over a window (row -1 or 0 left, 1 right); 0 while loading. */
    float getAveragedLevel (int startSample, int width, int row);
    float getLevelBlockSize() const;
    int getNumLevelEntries() const;

    //==============================================================================
    /** 0 while loading, else the buffer's length. Any thread. */
    int getLengthInSamples() const noexcept;
    bool isLoading() const noexcept { return loading.load(); }
    juce::File getFile() const;

    /** The player's rate; files are resampled to it. Written by the player's prepare step. */
    void setSampleRate (float newSampleRate) noexcept { sampleRate.store (newSampleRate); }
    float getSampleRate() const noexcept { return sampleRate.load(); }

    /** Why the last load or write failed, for the user; empty after a success. */
    juce::String getLastError() const;

    /** Called on the thread that replaces the audio, after the swap and before the old buffer is
        freed: readers that hold the buffer switch to the new one (null when the clip empties) and
        must not touch the old one once this returns. Set by the owner before loading. */
    std::function<void (const juce::AudioBuffer<float>*)> onAudioReplaced;

    //==============================================================================
    /** Audio thread: access to the buffer for one block, or none while the clip is loading or the
        buffer is being swapped. Never waits. */
    class AudioReader
    {
    public:
        explicit AudioReader (const AudioClip& clip) noexcept;
        bool isValid() const noexcept { return buffer != nullptr; }
        const juce::AudioBuffer<float>* getBuffer() const noexcept { return buffer; }
        /** The samples for overdubbing (stacking) in place; their number never changes here. */
        juce::AudioBuffer<float>* getWritableBuffer() const noexcept { return buffer; }

    private:
        juce::SpinLock::ScopedTryLockType lock;
        juce::AudioBuffer<float>* buffer = nullptr;
    };

    static constexpr int readBlockSize = 8192;
    static constexpr int writeBlockSize = 2048;
    static constexpr float normaliseTarget = 0.707f;
    static constexpr float maximumNormaliseGain = 100.0f;

private:
    struct Request
    {
        enum Kind
        {
            none,
            load,
            write
        } kind = none;
        juce::File file;
        juce::uint64 serial = 0;
    };

    void run() override;
    void loadFile (const juce::File& source, juce::uint64 serial);
    bool isCurrentLoad (juce::uint64 serial) const;
    void publishAudio (std::unique_ptr<juce::AudioBuffer<float>> newAudio);
    void emptyClip();
    void setError (const juce::String& message);
    void startOrWake();
    void computeEnvelopesLocked (float blockSize);
    float entryRms (int channel, juce::int64 start, juce::int64 length) const;

    std::atomic<bool> loading{false};
    std::atomic<int> length{0};
    std::atomic<float> sampleRate{0.0f};

    juce::CriticalSection lock;                      // re-entrant: file, requests, audio swaps, envelopes
    juce::SpinLock audioSwapLock;                    // the audio thread only tries it
    std::unique_ptr<juce::AudioBuffer<float>> audio; // replaced under lock and audioSwapLock
    juce::File file;                                 // under lock
    Request pendingLoad, pendingWrite;               // under lock
    juce::uint64 loadSerial = 0;                     // under lock: the newest load request
    juce::String lastError;                          // under lock
    float levelBlockSize = 0.0f;                     // under lock
    juce::Array<float> levelEnvelopes[2];            // under lock

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioClip)
};
