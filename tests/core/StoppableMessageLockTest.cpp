#include "core/StoppableMessageLock.h"
#include "tests/support/MessageLoop.h"

#include <gtest/gtest.h>

#include <atomic>

namespace StoppableMessageLockTests
{

using namespace gravik::test;

/** A worker that takes the lock once, runs a step under it and records what happened. */
class LockingWorker : public juce::Thread
{
public:
    explicit LockingWorker (std::function<void()> stepToRun)
        : juce::Thread ("locking worker"), step (std::move (stepToRun))
    {
    }
    ~LockingWorker() override { stopThread (5000); }

    void run() override
    {
        const StoppableMessageLock lock;
        gained = lock.lockWasGained();
        if (gained)
            step();
        finished = true;
    }

    std::function<void()> step;
    std::atomic<bool> gained{false};
    std::atomic<bool> finished{false};
};

TEST (StoppableMessageLock, HoldsTheMessageThreadOffAndGivesUpWhenItsThreadIsAskedToStop)
{
    // Gained: nothing on the message thread runs while the step does.
    std::atomic<bool> messageRan{false};
    std::atomic<bool> ranDuringStep{false};
    LockingWorker worker (
        [&]
        {
            juce::MessageManager::callAsync ([&] { messageRan = true; });
            juce::Thread::sleep (50);
            ranDuringStep = messageRan.load();
        });
    worker.startThread();
    ASSERT_TRUE (pumpUntil ([&] { return worker.finished.load() && messageRan.load(); }));
    EXPECT_TRUE (worker.gained);
    EXPECT_FALSE (ranDuringStep);

    // Not gained: the message thread is busy, the worker is asked to stop and leaves without the lock.
    bool stepRan = false;
    LockingWorker stopped ([&] { stepRan = true; });
    stopped.startThread();
    juce::Thread::sleep (20);
    stopped.signalThreadShouldExit();
    for (int i = 0; i < 200 && !stopped.finished; ++i)
        juce::Thread::sleep (5);
    EXPECT_TRUE (stopped.finished);
    EXPECT_FALSE (stopped.gained);

    // The message thread carries on with the abandoned request without touching anything freed.
    pumpMessages (50);
    EXPECT_FALSE (stepRan);
}

} // namespace StoppableMessageLockTests
