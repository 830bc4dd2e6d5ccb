#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

/** The running downloads of one web client: at most `maximumDownloads` at a time, each written to a
    hidden partial file beside its target and moved into place only when it is complete.

    A download counts as complete when the transfer ended without error, the server answered with a
    2xx status and the body was not empty; anything else deletes the partial file, so a failed
    download never leaves a file at its target. The web client starts downloads on its worker thread
    and hears of their end on each download's own thread; the task lock guards the slots and is
    never held while a task is created or deleted.
*/
class ApiDownloads
{
public:
    static constexpr int maximumDownloads = 10;
    /** Connection time-out of a download; a transfer that stays below 100 bytes a second for this
        long is given up too. */
    static constexpr int connectionTimeoutMs = 30000;

    /** How a download ended. */
    struct Outcome
    {
        juce::File target;
        bool succeeded = false;
        juce::String error;
    };

    ApiDownloads() = default;
    ~ApiDownloads();

    /** Starts downloading the address (GET, form fields in the query) towards the target on the
        download's own thread. Returns an outcome when the download is refused at once (the limit
        is reached); nullopt when it runs and will end through finish(). Worker thread. */
    std::optional<Outcome> start (const juce::URL& address, const juce::File& target,
                                  juce::URL::DownloadTaskListener& listener);

    /** Settles the download of this task: moves a complete file into place or deletes the partial
        file. Download thread (from the listener's finished callback). */
    Outcome finish (juce::URL::DownloadTask& task, bool transferSucceeded);

    /** True while a download to that target (any download when the path is empty) has not settled.
        Any thread. */
    bool isDownloading (const juce::String& targetPath) const;

    /** Cancels every running download and removes its partial file; nothing is reported. */
    void cancelAll();

private:
    struct Slot
    {
        std::unique_ptr<juce::URL::DownloadTask> task;
        juce::File target;
        juce::File partial;
        bool settled = false;
    };

    static juce::File partialFileFor (const juce::File& target);

    juce::CriticalSection taskLock; // guards slots (worker, download threads, owner's thread)
    std::vector<std::unique_ptr<Slot>> slots;

    JUCE_DECLARE_NON_COPYABLE (ApiDownloads)
};
