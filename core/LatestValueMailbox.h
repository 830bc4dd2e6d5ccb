#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

/** Hands the newest value of a small settings record (a set of filter coefficients, say) from the
    message thread to the audio thread.

    The message thread posts; a value that was not yet taken is simply replaced. The audio thread
    takes the value at the start of a block with a try-lock, so it never waits: when the message
    thread happens to be writing, the audio thread keeps its old value for one more block.
*/
template <typename Value>
class LatestValueMailbox
{
public:
    /** Replaces the waiting value. Message thread; waits at most for the audio thread's copy. */
    void post (const Value& value) noexcept
    {
        const juce::SpinLock::ScopedLockType sl (lock);
        pending = value;
        hasPending.store (true, std::memory_order_release);
    }

    /** Copies the waiting value into destination and empties the box; false when nothing waits or
        the box is busy. Audio thread; never blocks. */
    bool tryTake (Value& destination) noexcept
    {
        if (!hasPending.load (std::memory_order_acquire))
            return false;

        const juce::SpinLock::ScopedTryLockType sl (lock);

        if (!sl.isLocked() || !hasPending.load (std::memory_order_relaxed))
            return false;

        destination = pending;
        hasPending.store (false, std::memory_order_relaxed);
        return true;
    }

private:
    juce::SpinLock lock;
    Value pending{};                     // message thread writes, audio thread reads; guarded by lock
    std::atomic<bool> hasPending{false}; // set by the message thread, cleared by the audio thread
};
