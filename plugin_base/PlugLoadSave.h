#pragma once

#include "plugin_base/InternalPlugin.h"

#include <atomic>

/** The "Plug Load-Save Thread" of a processor: applies a state tree that the processor has taken
    over (parameters, channel strip, session, the subclass's children) and loads the top-level
    processor's per-instance settings, off the message and audio threads.

    The thread exists only while it has work: a job starts it, and it ends when the work is done.
    An apply run holds the processor lock (the preset lock) while it applies, letting go of it only
    while it waits for the message thread, and checks between its steps whether it has been asked to
    end; it is never killed, so the lock is never left held. A job that arrives while a
    run cannot be stopped in time is kept and started as soon as that run has ended, so a newer state
    always lands after an older one. Per-instance settings whose loading a state interrupted are loaded
    at the end of the apply run that interrupted them.

    Threads: jobs are started and stopped from the message thread (stops also from the host's
    thread); the busy test is read by the audio thread.
*/
class InternalPlugin::PlugLoadSave : public juce::Thread, private juce::AsyncUpdater
{
public:
    enum Mode
    {
        instanceSettingsMode = 0,
        applyMode = 2
    };

    explicit PlugLoadSave (InternalPlugin& owner);
    /** Asks a run to end and waits for it, however long it takes: never kills. */
    ~PlugLoadSave() override;

    /** Applies the tree (the processor's state tree itself), which is the processor's state number
        `generation`; the owner hears when that number is fully applied. Message thread. */
    void startApply (juce::ValueTree treeToApply, int generation);
    /** Loads the per-instance settings. Message thread (or this thread, which then does it itself). */
    void startInstanceSettings();

    /** Asks a run to end between two steps and waits up to timeoutMs for it; true when no run is left.
        A run still going after the wait keeps going and nothing is killed. Any thread but this one. */
    bool stopRun (int timeoutMs);

    /** True from the start of a job until its run has ended. Any thread (the audio thread too). */
    bool isBusy() const noexcept { return busy.load (std::memory_order_acquire); }

    /** True while per-instance settings wait to be loaded. Any thread. */
    bool areInstanceSettingsPending() const noexcept { return settingsPending.load(); }

    /** Set once the owner goes away: no further job starts. Any thread. */
    void shutDown();
    bool isShutDown() const noexcept { return shuttingDown.load(); }

    /** The mode of the last job. Any thread. */
    int getMode() const noexcept { return mode.load(); }

    /** True while this thread's apply step holds the processor lock. This thread only. */
    bool holdsPluginLock() const noexcept { return lockHeld; }

private:
    void run() override;
    void handleAsyncUpdate() override;
    void kick();

    /** The apply run's steps for the state of that number; false when it was asked to end before
        finishing. */
    bool applyTree (const juce::ValueTree& treeToApply, int generation);
    /** The settings run; false when it was asked to end before reading them. */
    bool loadSettings();

    InternalPlugin& owner;

    juce::CriticalSection jobLock;            // guards tree and the hand-over of jobs
    juce::ValueTree tree;                     // the tree of the next or current apply; under jobLock
    int treeGeneration = 0;                   // its state number; under jobLock
    std::atomic<int> mode{-1};                // the last job's mode
    std::atomic<bool> applyPending{false};    // a tree waits to be applied
    std::atomic<bool> settingsPending{false}; // settings wait to be loaded
    std::atomic<bool> busy{false};            // a job is started or running; the audio thread reads
    std::atomic<bool> shuttingDown{false};
    bool runActive = false; // a run was started and has not yet reached its end; under jobLock
    bool lockHeld = false;  // this thread only

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlugLoadSave)
};
