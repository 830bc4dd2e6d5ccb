#pragma once

#include <juce_events/juce_events.h>

#include <atomic>

/** Carries requests from the audio thread to the message thread without allocating or locking.

    Posting a message from the audio thread allocates in the framework's queue, so audio-thread code
    instead raises a flag on its client; one process-wide timer on the message thread collects the
    raised clients and lets each carry out its requests. A client that is destroyed leaves the list
    first, so a request of a deleted processor is never carried out.
*/
class MessageThreadRequests : private juce::Timer, public juce::DeletedAtShutdown
{
public:
    /** Something that raises requests: a processor. */
    class Client
    {
    public:
        virtual ~Client() = default;

        /** Marks that requests are waiting. Any thread; lock-free, no allocation. */
        void raiseRequest() noexcept { raised.store (true, std::memory_order_release); }

    protected:
        /** Carries out whatever the client has raised. Message thread. */
        virtual void handleRaisedRequests() = 0;

    private:
        friend class MessageThreadRequests;
        std::atomic<bool> raised{false}; // any thread raises; the message thread clears
    };

    /** Registers a client (its constructor). Any thread. */
    static void add (Client& client);
    /** Unregisters it (its destructor); requests still raised are dropped. Any thread: on another
        thread than the message thread it waits while the client's requests are being carried out. */
    static void remove (Client& client);

    /** Carries out every raised request now instead of at the next tick. Message thread. */
    static void dispatchNow();

    ~MessageThreadRequests() override;

    JUCE_DECLARE_SINGLETON (MessageThreadRequests, false)

private:
    MessageThreadRequests() = default;

    void timerCallback() override;
    void dispatch();

    static constexpr int intervalMs = 15;

    juce::CriticalSection lock;           // guards the two lists; never held while a client runs
    juce::Array<Client*> clients;         // guarded by lock
    juce::Array<Client*> dispatching;     // guarded by lock; reused between ticks
    std::atomic<Client*> inCall{nullptr}; // the client being called; message thread writes
    bool isDispatching = false;           // guarded by lock
};
