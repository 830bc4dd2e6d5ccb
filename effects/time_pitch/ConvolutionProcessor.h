#pragma once

#include "core/LockedValue.h"
#include "plugin_base/InternalPlugin.h"

#include <juce_dsp/juce_dsp.h>

#include <atomic>

/** The convolution block ("Impulse Tester", type id 33): runs the framework's partitioned convolution
    engine on the signal and owns the engine's impulse response: which file it is, how it is read,
    reloaded after a sample-rate change, restored from a state and, when missing here, fetched again
    from the web service. The convolution reverb owns one as the first stage of its wet path; the
    effect factory does not make it.

    Impulse files are outside input. `loadImpulseFile` reads them through the program's bounded audio
    opener on the calling thread (message or load-save thread, never the audio thread), refuses bad
    or oversized files with a reason, reads at most 4 s at the current rate, and leaves the decoded
    impulse for the audio thread. The framework's engine must never be loaded while it processes, so
    the audio thread itself hands the impulse over at the start of its next block (prepare does when
    no block runs), without waiting: it only tries the hand-over's lock. The engine then trims,
    normalises and resamples it on its own background thread and swaps it in with a crossfade. The
    path is remembered only once the file has been read as audio.

    Restoring from a state ("file") accepts an absolute path only when it is a readable audio file;
    otherwise it looks in the media folder ("Downloads/API/Media/1/Cavernix") for the stored file's
    bare name, then for the preset's name with blanks as "_" plus ".wav", and never for a name that
    leaves that folder. Failing that it asks the web service for the clip named after the preset
    (posted to the message thread, never from inside the state load) and loads that clip's download
    once, when it arrives; other downloads of the client and later repeats are ignored.

    The engine adds no latency (zero-latency partitioning), so none is reported.

    Threads: process on the audio thread (allocation-free once an impulse is in); prepare under the
    callback lock; loads on the message or load-save thread; web answers on the message thread.
*/
class ConvolutionProcessor : public InternalPlugin, private juce::AsyncUpdater
{
public:
    ConvolutionProcessor();
    ~ConvolutionProcessor() override;

    static constexpr int convolutionTypeId = 33;
    static constexpr double maximumImpulseSeconds = 4.0;
    static constexpr const char* mediaPack = "Cavernix";

    const juce::String getName() const override { return "Impulse Tester"; }
    void releaseResources() override {}

    /** Prepares the engine; a new sample rate reloads the remembered impulse (on the message thread,
        soon after). */
    void prepare (double sampleRate, int maximumBlockSize) override;

    /** Convolves channels 0 and 1 in place (nothing before the first prepare). A block with a
        non-finite sample comes out silent and clears the engine's history. Audio thread. */
    void process (juce::AudioBuffer<float>& block, juce::MidiBuffer& midi) override;

    /** Clears the engine's history and forgets the impulse path (the engine keeps its impulse). */
    void reset() override;

    /** A new FIRImpulseFilterUI on this processor (message thread). */
    juce::Component* createEffectUI() override;

    void loadExtraState (juce::ValueTree tree) override;
    void saveExtraState (juce::ValueTree tree) override;

    void onWebResult (const ApiResult& result) override;
    void onDownloadFinished (const ApiResult& result) override;

    //==============================================================================
    /** Reads the file and hands it to the engine; on success the file becomes the impulse file. A
        refused file changes nothing and gives the reason. Message or load-save thread. */
    juce::Result loadImpulseFile (const juce::File& file);

    /** The last impulse file read successfully; empty after reset. Any thread but the audio thread. */
    juce::File getImpulseFile() const { return impulseFile.get(); }

    /** Impulses handed to the engine so far. Any thread. */
    int getNumImpulseLoads() const noexcept { return numLoads.load(); }

    /** The length of the impulse the engine runs, in samples at the prepared rate (0 before one is
        in), as of the last block or prepare. Any thread. */
    int getImpulseLength() const noexcept { return impulseLength.load(); }

    /** The folder where the clips of the convolution reverb's pack are kept. */
    static juce::File mediaFolder();

    /** The media-folder file of a stored name: its last path component, when that is a legal single
        name with nothing dropped from it; an empty file otherwise. */
    static juce::File mediaFileFor (const juce::String& storedName);

    /** The clip a restore asked the web service for and whose download is awaited; empty when none.
        Message thread. */
    const juce::String& getAwaitedClip() const noexcept { return awaitedClip; }

private:
    void handleAsyncUpdate() override;
    /** Asks the service for the clip's record (message thread) and awaits its download. */
    void requestClip (const juce::String& clipName);
    juce::int64 sampleLimit() const noexcept;

    /** Leaves a decoded impulse for the engine, replacing one not yet taken. Loading threads. */
    void postImpulse (juce::AudioBuffer<float>&& buffer, double sampleRate);
    /** Loads a waiting impulse into the engine. The audio thread, or prepare (which no block
        overlaps); never waits. */
    void takeWaitingImpulse() noexcept;

    juce::dsp::Convolution engine;  // zero latency, uniform partitions, its own loading thread; the
                                    // audio thread (and prepare) alone call it
    juce::CriticalSection loadLock; // serialises loads from the message and load-save threads

    struct WaitingImpulse
    {
        juce::AudioBuffer<float> buffer;
        double sampleRate = 0.0;
    };
    juce::SpinLock waitingLock;              // loading threads take it; the audio thread only tries it
    WaitingImpulse waiting;                  // under waitingLock: loading threads fill, the audio thread empties
    std::atomic<bool> impulseWaiting{false}; // loading threads set; the audio thread clears
    std::atomic<int> impulseLength{0};       // the audio thread and prepare write; any thread reads

    LockedValue<juce::File> impulseFile;     // loading threads write; any thread but the audio thread reads
    std::atomic<int> numLoads{0};            // loading threads write; any reads
    std::atomic<int> preparedRate{0};        // prepare writes; loading threads read
    std::atomic<bool> enginePrepared{false}; // prepare writes; the audio thread reads
    int maximumBlock = 0;                    // prepare writes; the audio thread reads after enginePrepared

    // The web restore (message thread).
    juce::String awaitedClip;   // the clip whose record was asked for
    juce::URL awaitedRecord;    // the record request's address with its fields
    juce::File awaitedDownload; // where its download lands
};
