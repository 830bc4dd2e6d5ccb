#include "core/StoppableMessageLock.h"

struct StoppableMessageLock::Shared : public juce::Thread::Listener
{
    juce::MessageManager::Lock lock;

    void exitSignalSent() override { lock.abort(); }
};

StoppableMessageLock::StoppableMessageLock (juce::Thread* threadToCheck) : shared (std::make_shared<Shared>())
{
    // Without a message manager the framework's attempt never succeeds and never ends.
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        return;

    const auto stopping = [threadToCheck] { return threadToCheck != nullptr && threadToCheck->threadShouldExit(); };

    if (threadToCheck != nullptr)
        threadToCheck->addListener (shared.get());

    // A try can end early when an exit signal aborts it, so the stop condition is checked again.
    while (!stopping())
    {
        if (shared->lock.tryEnter())
        {
            gained = true;
            break;
        }
    }

    if (threadToCheck != nullptr)
        threadToCheck->removeListener (shared.get());

    if (gained && stopping())
    {
        shared->lock.exit();
        gained = false;
    }
}

StoppableMessageLock::~StoppableMessageLock()
{
    if (gained)
        shared->lock.exit();

    // The message thread may still be inside the lock's callback; a message posted now runs after it.
    // If the queue is gone, so is every callback that could still touch the lock.
    if (!juce::MessageManager::existsAndIsCurrentThread())
        juce::MessageManager::callAsync ([keepAlive = std::move (shared)] {});
}
