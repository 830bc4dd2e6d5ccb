/*
 * Runs preset folder scans one after another on a background thread and hands each result to the
 * message thread. startScan leaves a job in pendingJob, run takes it and scans without holding the
 * lock, then queues the result in finished for handleAsyncUpdate to deliver. runActive, changed
 * only under the lock, tells startScan whether a live loop will pick the job up.
 */
#include "plugin_base/PresetSearchThread.h"

PresetSearchThread::PresetSearchThread (std::function<void (PresetIndex::Scan)> deliverTo)
    : juce::Thread ("Preset Searching"), deliver (std::move (deliverTo))
{
}

PresetSearchThread::~PresetSearchThread() { stop(); }

void PresetSearchThread::startScan (Job job)
{
    bool mustStart = false;
    {
        const juce::ScopedLock sl (lock);
        if (stopped)
            return;

        // One job waits at most: the newer folder and name replace the older, but a waiting rescan
        // (true) followed by a listing (false) still reads the files.
        if (pendingJob.has_value())
            job.readFiles = job.readFiles || pendingJob->readFiles;

        pendingJob = std::move (job);

        if (!runActive)
        {
            runActive = true;
            mustStart = true;
        }
    }

    if (mustStart)
    {
        // A run that found nothing more to do may still be on its way out.
        waitForThreadToExit (-1);
        startThread (juce::Thread::Priority::background);
    }
}

void PresetSearchThread::stop()
{
    {
        const juce::ScopedLock sl (lock);
        stopped = true;
        pendingJob.reset();
    }

    // Waiting while holding the lock would deadlock, as run needs it to leave. The update is
    // cancelled only after the thread has ended, since run could trigger another until then.
    signalThreadShouldExit();
    waitForThreadToExit (-1);
    cancelPendingUpdate();

    const juce::ScopedLock sl (lock);
    finished.clear();
    runActive = false;
}

bool PresetSearchThread::isScanning() const
{
    const juce::ScopedLock sl (lock);
    return runActive || pendingJob.has_value() || !finished.empty();
}

void PresetSearchThread::run()
{
    for (;;)
    {
        Job job;
        {
            const juce::ScopedLock sl (lock);
            // Checking for a job and clearing runActive under one lock means a new job is either
            // taken here or starts a fresh run.
            if (!pendingJob.has_value() || threadShouldExit())
            {
                runActive = false;
                pendingJob.reset();
                break;
            }

            job = std::move (*pendingJob);
            pendingJob.reset();
        }

        auto scan = PresetIndex::scanFolder (job.processorFolder, job.processorName, job.readFiles, job.isDownloading,
                                             [this] { return threadShouldExit(); });

        // A scan cut short may be incomplete, so it is dropped.
        if (threadShouldExit())
        {
            const juce::ScopedLock sl (lock);
            runActive = false;
            break;
        }

        {
            const juce::ScopedLock sl (lock);
            finished.push_back (std::move (scan));
        }

        triggerAsyncUpdate();
    }
}

void PresetSearchThread::handleAsyncUpdate()
{
    std::vector<PresetIndex::Scan> ready;
    {
        const juce::ScopedLock sl (lock);
        // Swapping lets deliver run without the lock. Triggers can merge, so one call may carry
        // several scans.
        ready.swap (finished);
    }

    for (auto& scan : ready)
        if (deliver != nullptr)
            deliver (std::move (scan));
}
