#pragma once

#include <juce_events/juce_events.h>

#include <memory>

/** Takes the message thread's lock from a worker thread and gives up when that thread is asked to stop.

    It does what juce::MessageManagerLock (Thread*) does, minus a race in it: when the waiting thread
    gives up, or finishes quickly, the framework's lock object can be destroyed while the message thread
    is still inside that lock's callback and then signals freed memory. Here the lock lives in a shared
    block that a message posted after it keeps alive, so it outlives every callback queued before it.

    Worker threads and the message thread; on the message thread it is gained at once.
*/
class StoppableMessageLock
{
public:
    /** Waits for the lock; stops waiting when `threadToCheck` (if any) is asked to exit. */
    explicit StoppableMessageLock (juce::Thread* threadToCheck = juce::Thread::getCurrentThread());
    ~StoppableMessageLock();

    bool lockWasGained() const noexcept { return gained; }

private:
    struct Shared;
    std::shared_ptr<Shared> shared;
    bool gained = false;

    JUCE_DECLARE_NON_COPYABLE (StoppableMessageLock)
};
