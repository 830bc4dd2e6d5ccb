#include "core/MessageThreadRequests.h"

JUCE_IMPLEMENT_SINGLETON (MessageThreadRequests)

MessageThreadRequests::~MessageThreadRequests()
{
    stopTimer();
    clearSingletonInstance();
}

void MessageThreadRequests::add (Client& client)
{
    auto* self = getInstance();
    const juce::ScopedLock sl (self->lock);
    self->clients.addIfNotAlreadyThere (&client);
    if (!self->isTimerRunning())
        self->startTimer (intervalMs);
}

void MessageThreadRequests::remove (Client& client)
{
    auto* self = getInstanceWithoutCreating();
    if (self == nullptr)
        return;

    {
        const juce::ScopedLock sl (self->lock);
        self->clients.removeFirstMatchingValue (&client);
        self->dispatching.removeAllInstancesOf (&client);
        if (self->clients.isEmpty())
            self->stopTimer();
    }

    // A client destroyed on another thread must not go while the message thread is inside it.
    if (!juce::MessageManager::existsAndIsCurrentThread())
        while (self->inCall.load() == &client)
            juce::Thread::sleep (1);
}

void MessageThreadRequests::dispatchNow()
{
    if (auto* self = getInstanceWithoutCreating())
        self->dispatch();
}

void MessageThreadRequests::timerCallback() { dispatch(); }

void MessageThreadRequests::dispatch()
{
    {
        // Collected first, because carrying out a request may create or destroy clients; a client
        // that leaves meanwhile is taken out of the collected list by remove().
        const juce::ScopedLock sl (lock);
        if (isDispatching)
            return; // re-entered from inside a client's handler: the outer pass carries on

        isDispatching = true;

        for (auto* client : clients)
            if (client->raised.exchange (false, std::memory_order_acq_rel))
                dispatching.add (client);
    }

    for (;;)
    {
        Client* client = nullptr;
        {
            const juce::ScopedLock sl (lock);
            if (dispatching.isEmpty())
            {
                isDispatching = false;
                break;
            }
            client = dispatching.removeAndReturn (0);
            inCall.store (client);
        }

        client->handleRaisedRequests();
        inCall.store (nullptr);
    }
}
