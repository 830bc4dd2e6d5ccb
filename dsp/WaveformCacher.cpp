/*
 * Serves a lazily filled table of curve samples with no locks. A read takes the current generation
 * once, finds the two entries around x, computes those whose tag differs, and interpolates.
 * Changing the curve means altering its settings first and invalidating afterwards, so that a
 * reader seeing the new generation also sees the new settings.
 */
#include "dsp/WaveformCacher.h"

#include <algorithm>
#include <cmath>

WaveformCacher::WaveformCacher (int maximumLengthToUse)
    : maximumLength (std::max (1, maximumLengthToUse)), tableSize (maximumLength + 2),
      entries (new Entry[(size_t) tableSize])
{
}

void WaveformCacher::setNumEntries (int count) noexcept
{
    // The clamp keeps the indices getValue derives from this count inside the allocated entries.
    numEntries.store (std::clamp (count, 0, tableSize), std::memory_order_release);
}

void WaveformCacher::invalidate() noexcept
{
    // Generation 0 is what a fresh entry carries, so it never names a valid one.
    auto next = generation.load (std::memory_order_relaxed) + 1;

    if (next == 0)
        next = 1;

    generation.store (next, std::memory_order_release);
}

bool WaveformCacher::isEntryComputed (int index) const noexcept
{
    if (index < 0 || index >= tableSize)
        return false;

    return entries[(size_t) index].generation.load (std::memory_order_acquire)
           == generation.load (std::memory_order_acquire);
}

float WaveformCacher::entryValue (int index, std::uint32_t currentGeneration) const noexcept
{
    auto& entry = entries[(size_t) index];

    if (entry.generation.load (std::memory_order_acquire) == currentGeneration)
        return entry.value.load (std::memory_order_relaxed);

    // The generation was read before the curve's settings, so a value computed from settings that
    // change meanwhile carries a generation that the change has already retired.
    const auto value = computeValue ((float) index);
    entry.value.store (value, std::memory_order_relaxed);
    // Stored after the value, with release order, so a reader that matches the tag also sees the
    // value.
    entry.generation.store (currentGeneration, std::memory_order_release);
    return value;
}

float WaveformCacher::getValue (float x) const noexcept
{
    const auto currentGeneration = generation.load (std::memory_order_acquire);
    const int count = numEntries.load (std::memory_order_acquire);

    // Written as a negation so that NaN becomes 0 too.
    if (!(x > 0.0f))
        x = 0.0f;

    const auto upperPosition = std::ceil (x);

    // Tested before the casts to int, so huge or infinite x never reaches them; a count of 0 gives
    // 1.
    if (upperPosition + 1.0f >= (float) count)
        return 1.0f;

    // For x = 2.25, entries 2 and 3 are blended with fraction 0.25.
    const auto upper = (int) upperPosition;
    const auto lower = (int) x;
    const auto fraction = x - (float) lower;

    const auto y0 = entryValue (lower, currentGeneration);
    const auto y1 = upper == lower ? y0 : entryValue (upper, currentGeneration);
    return y0 + (y1 - y0) * fraction;
}
