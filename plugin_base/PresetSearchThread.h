#pragma once

#include "plugin_base/PresetIndex.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <optional>

/** A processor's "Preset Searching" thread: walks and reads the processor's preset folder off the
    message thread and hands what it found to the message thread, where the processor takes it into
    its index (PresetIndex::adoptScan). The thread builds its results privately and never touches a
    tree that another thread reads.

    A scan asked for while one runs is kept and run after it (a full rescan wins over a listing), so
    files saved meanwhile are always seen. The thread exists only while it has work; it is asked to
    stop between two files and never killed.

    Threads: startScan and stop on the message thread; the scan on this thread; delivery on the
    message thread.
*/
class PresetSearchThread : public juce::Thread, private juce::AsyncUpdater
{
public:
    struct Job
    {
        juce::File processorFolder;
        juce::String processorName;
        bool readFiles = true;                                 // a full rescan; false lists names only
        std::function<bool (const juce::File&)> isDownloading; // must be callable from this thread
    };

    /** deliver is called on the message thread with each finished scan. */
    explicit PresetSearchThread (std::function<void (PresetIndex::Scan)> deliver);
    ~PresetSearchThread() override;

    /** Starts a scan, or keeps it for after the one under way. Ignored after stop(). */
    void startScan (Job job);

    /** Asks the scan to end, waits for it and drops what was not delivered; no scan starts after it. */
    void stop();

    /** True from startScan until its result has been delivered (or dropped). Message thread. */
    bool isScanning() const;

private:
    void run() override;
    void handleAsyncUpdate() override;

    std::function<void (PresetIndex::Scan)> deliver;

    mutable juce::CriticalSection lock; // guards everything below (message thread and this thread)
    std::optional<Job> pendingJob;
    std::vector<PresetIndex::Scan> finished;
    bool runActive = false;
    bool stopped = false;

    JUCE_DECLARE_NON_COPYABLE (PresetSearchThread)
};
