/*
 * Swaps filter designs under a running audio thread: install publishes the new one and parks the
 * old one until the audio blocks that might hold it have ended.
 */
#include "effects/filter_modulation/FilterHandOff.h"

#include <algorithm>

FilterHandOff::~FilterHandOff()
{
    current.store (nullptr);
    retired.clear();
    owned.reset();
}

void FilterHandOff::install (std::unique_ptr<Dsp::Filter> filter)
{
    if (filter == nullptr)
        return;

    const juce::ScopedLock sl (writeLock);

    retired.erase (std::remove_if (retired.begin(), retired.end(),
                                   [] (Retired& entry) { return AudioReadSection::hasEnded (entry.audio); }),
                   retired.end());

    // Published before the old design is retired, so later blocks can no longer pick that one up.
    current.store (filter.get(), std::memory_order_release);
    generation.fetch_add (1, std::memory_order_acq_rel);

    if (owned != nullptr)
        retired.push_back ({std::move (owned), AudioReadSection::retire()});

    owned = std::move (filter);
}

void FilterHandOff::withCurrent (const std::function<void (Dsp::Filter*)>& step) const
{
    const juce::ScopedLock sl (writeLock);
    step (owned.get());
}

Dsp::Filter* FilterHandOff::acquire (bool& isNew) noexcept
{
    // Reading the generation before the pointer means an install in between is reported one block
    // late rather than missed.
    const auto seen = generation.load (std::memory_order_acquire);
    auto* filter = current.load (std::memory_order_acquire);

    isNew = seen != generationSeen;
    generationSeen = seen;

    if (filter != nullptr && resetPending.exchange (false, std::memory_order_acq_rel))
        filter->reset();

    return filter;
}
