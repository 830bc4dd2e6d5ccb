#pragma once

#include "core/AudioReadSection.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <utility>
#include <vector>

/** A value that one side edits and any thread reads without locking or waiting: every edit builds a
    new copy and publishes it with one atomic pointer exchange.

    Used for the settings that the audio thread reads while the message thread (or a load-save
    thread) may change them: a parameter's range records, a learner's MIDI mappings.

    Readers: `read` is lock-free and never allocates; keep nothing beyond the call that read it. On
    the audio thread a reference stays valid until the `AudioReadSection` it was read in has ended,
    however long that takes; on other threads for at least `graceMs` after it was replaced, which
    covers any single call.
    Writers: `update` runs on any thread but the audio thread (it allocates), serialised by a lock;
    replaced copies are freed by later updates once both hold, and by the destructor.
*/
template <typename Type>
class PublishedSnapshot
{
public:
    static constexpr juce::uint32 graceMs = 2000;

    explicit PublishedSnapshot (Type initial = {}) : current (new Type (std::move (initial))) {}

    ~PublishedSnapshot() { delete current.load(); }

    /** The current copy. Any thread; lock-free. */
    const Type& read() const noexcept { return *current.load (std::memory_order_seq_cst); }

    /** Copies the current value, lets edit change the copy and publishes it. Not the audio thread. */
    template <typename Edit>
    void update (Edit&& edit)
    {
        const juce::ScopedLock sl (writeLock);
        auto next = std::make_unique<Type> (*current.load (std::memory_order_relaxed));
        edit (*next);
        retire (current.exchange (next.release(), std::memory_order_seq_cst));
    }

    PublishedSnapshot (const PublishedSnapshot&) = delete;
    PublishedSnapshot& operator= (const PublishedSnapshot&) = delete;

private:
    struct Retired
    {
        std::unique_ptr<Type> copy;
        juce::uint32 time;
        AudioReadSection::Retirement audio;
    };

    void retire (Type* old)
    {
        const auto now = juce::Time::getMillisecondCounter();

        retired.erase (std::remove_if (retired.begin(), retired.end(),
                                       [now] (Retired& entry)
                                       {
                                           return now - entry.time >= graceMs
                                                  && AudioReadSection::hasEnded (entry.audio);
                                       }),
                       retired.end());
        retired.push_back ({std::unique_ptr<Type> (old), now, AudioReadSection::retire()});
    }

    std::atomic<Type*> current; // writers exchange under writeLock; any thread reads
    juce::CriticalSection writeLock;
    std::vector<Retired> retired; // writers, under writeLock
};
