#pragma once

#include "plugin_base/PreviewSource.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <optional>

class ServiceConnection;

/** The process's one preview player: decodes the start of an audio file or of a web address (at
    most three seconds at the playback rate), converts it to the playback rate and plays it once,
    added to the output of the top-level processor. Files and downloads are opened through the
    program's bounded audio opener (SafeAudioReader), which refuses damaged headers.

    Loads run on the caller's thread (the message thread) and hold the player's lock for their whole
    duration, web reads included. The audio thread only tries that lock: while a load holds it, the
    block passes unchanged. Nothing plays before the first prepareToPlay. When the clip ends, only
    the preview's own last block fades out; the processor's signal is never touched.

    The shared state makes it on first use; top-level processors reach it as their PreviewSource,
    and only the one that SharedPreview chooses prepares and mixes it.

    Threads: getNextAudioBlock on the audio thread; everything else on the message thread (prepare
    also on the thread that prepares the processor; it only stores atomics, so it may meet a block).
*/
class AudioPlayer : public juce::ChangeBroadcaster, public juce::AudioSource, public PreviewSource
{
public:
    /** Before the first prepare: most source samples decoded, and most bytes read from the web. */
    static constexpr int unpreparedClipLimit = 10000;
    static constexpr int unpreparedDownloadLimit = 100000;
    static constexpr double clipSeconds = 3.0;
    static constexpr int bytesPerClipSample = 10;
    static constexpr int webTimeoutMs = 5000;

    AudioPlayer();
    ~AudioPlayer() override;

    /** The block size is not used. A clip already loaded keeps its rate. */
    void prepareToPlay (int expectedBlockSize, double sampleRate) override;
    void releaseResources() override {}

    /** Adds the clip into the block; returns at once when stopped or while a load holds the lock. */
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

    // PreviewSource: the same two operations as the processors see them.
    void preparePreview (double sampleRate, int blockSize) override { prepareToPlay (blockSize, sampleRate); }
    void addPreviewTo (juce::AudioBuffer<float>& block) noexcept override
    {
        getNextAudioBlock (juce::AudioSourceChannelInfo (block));
    }

    /** Plays the start of the audio at the address (only addresses on the web service). Blocks the
        caller for the web read. */
    void playURL (juce::URL address);

    /** Plays audio bytes read from the address (the start that readStart gave), as playURL does after
        its read: views read on a thread of their own so the message thread never waits for the web. */
    void playData (juce::URL address, const juce::MemoryBlock& bytes);

    /** The most bytes of a web address a preview reads. Any thread. */
    size_t getDownloadLimit() const noexcept { return (size_t) downloadLimit.load(); }

    /** Opens the connection and reads at most the limit from it; empty when the address is not on the
        web service, no answer came or the connection was cancelled. Caller's thread (blocks for the
        read); cancel() on the connection from any thread ends it. */
    static juce::MemoryBlock readStart (ServiceConnection& connection, const juce::URL& address, size_t limit);

    /** Plays an audio file. A relative path is only recorded; a missing file stops (or, when
        stopped, clears) the player; the file already loaded starts again from its beginning. */
    void playFile (const juce::String& path);

    /** Stops when playing; when stopped, forgets the current file, address and requested path. */
    void stopOrClear();
    /** Stops; the clip stays loaded. */
    void stop() noexcept { playing = false; }
    bool isPlaying() const noexcept { return playing.load(); }

    /** What sounds: empty while stopped; the address (with its fields) when the clip came from the
        web; else the current file's path when that file exists. */
    juce::String getCurrentSource() const;

    /** The loaded clip's length in samples and channels. Message thread. */
    int getClipLength() const;
    int getClipChannels() const;

    /** The lock loads hold (tests hold it to stand for a load under way). */
    juce::CriticalSection& getLock() noexcept { return lock; }

private:
    void loadClipFile (const juce::File& file);
    void readClip(); // lock held
    juce::String exchangeRequestedPath (const juce::String& path);

    std::atomic<bool> playing{false}; // set by loads, cleared by stops and by the audio thread at the end
    std::atomic<int> playbackRate{0}; // written by prepare, read by loads
    std::atomic<int> clipLimit{unpreparedClipLimit};
    std::atomic<int> downloadLimit{unpreparedDownloadLimit};

    juce::CriticalSection lock; // loads hold it; the audio thread only tries it
    // Under lock:
    juce::AudioBuffer<float> clip{2, 6000};
    int clipLength = 0;
    int position = 0;
    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::String currentFile;                // message thread
    std::optional<juce::URL> currentAddress; // message thread (a URL is replaced, never copy-assigned)

    juce::SpinLock requestedLock; // guards requestedPath (exchanged by any caller)
    juce::String requestedPath;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioPlayer)
};
