#pragma once

#include "core/AudioReadSection.h"
#include "filter_design/Filter.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

/** The filter design an effect runs, replaced as a whole by the message thread (a type change, a state
    load) while the audio thread keeps filtering.

    The writer publishes a new design with one atomic exchange; the audio thread picks it up at the
    start of its next block, so no design is replaced while a block runs. A replaced design is freed
    only once every audio block that could still hold it has ended (AudioReadSection), by a later
    install or the destructor. Parameter values of the current design are set through `withCurrent`;
    the design stores them in atomics, so the audio thread sees them at its next block without a lock.

    Threads: `install`, `withCurrent` and `getGeneration` from any thread but the audio thread
    (serialised by a lock the audio thread never takes); `requestReset` from any thread; `acquire`
    only on the audio thread, inside the processing frame's read section.
*/
class FilterHandOff
{
public:
    FilterHandOff() = default;
    /** Frees every design; the owner's audio processing has stopped. */
    ~FilterHandOff();

    /** Publishes a design (a null one is ignored) and retires the previous one. Not the audio thread. */
    void install (std::unique_ptr<Dsp::Filter> filter);

    /** Calls the step with the current design (null before the first install), holding off installs
        meanwhile. Not the audio thread. */
    void withCurrent (const std::function<void (Dsp::Filter*)>& step) const;

    /** Has the audio thread clear the design's history before its next block. Any thread. */
    void requestReset() noexcept { resetPending.store (true, std::memory_order_release); }

    /** The design for this block (null before the first install), its history cleared first when a
        reset was requested. Sets isNew when the design was installed since the previous call. Audio
        thread, inside the frame's read section; no allocation, no lock. */
    Dsp::Filter* acquire (bool& isNew) noexcept;

    /** Counts the installs; the audio thread compares it to notice a new design. Any thread. */
    juce::uint32 getGeneration() const noexcept { return generation.load (std::memory_order_acquire); }

private:
    struct Retired
    {
        std::unique_ptr<Dsp::Filter> filter;
        AudioReadSection::Retirement audio;
    };

    mutable juce::CriticalSection writeLock;    // writers; never the audio thread
    std::unique_ptr<Dsp::Filter> owned;         // writers, under writeLock
    std::vector<Retired> retired;               // writers, under writeLock
    std::atomic<Dsp::Filter*> current{nullptr}; // writers publish; the audio thread reads
    std::atomic<juce::uint32> generation{0};    // writers bump after publishing; the audio thread reads
    std::atomic<bool> resetPending{false};      // any thread sets; the audio thread clears
    juce::uint32 generationSeen = 0;            // audio thread only
};
