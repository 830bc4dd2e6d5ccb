#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

/** A one-dimensional curve y(x) over x = 0 .. length, kept as a table of samples at whole-number x
    that are computed the first time they are read and then reused; between samples the value is
    interpolated linearly. Subclasses supply the curve (`computeValue`).

    The table is read per sample on the audio thread (the envelope's stage shapes), while the owner
    changes the length or invalidates the table on its own thread. Nothing here locks or allocates
    after construction: the table is sized for the longest curve once, every entry is an atomic
    value tagged with the generation it was computed in, and `invalidate` only moves the generation
    on, so entries of an older generation count as not computed. Two threads that compute the same
    entry at once store the same value.
*/
class WaveformCacher
{
public:
    /** A table for curves up to maximumLength long (ceil(maximumLength) + 2 entries). */
    explicit WaveformCacher (int maximumLength);
    virtual ~WaveformCacher() = default;

    /** The curve at x: 1 at and past the end of the table; below 0 the start. Any thread; lock-free. */
    float getValue (float x) const noexcept;

    /** Every entry counts as not computed from now on. Any thread; lock-free. */
    void invalidate() noexcept;

    /** Entries the curve uses: ceil(length) + 1, set by the subclass; at most the table's size. */
    int getNumEntries() const noexcept { return numEntries.load (std::memory_order_acquire); }
    int getMaximumLength() const noexcept { return maximumLength; }

    /** Whether the entry at index holds a value of the current generation (for tests and views). */
    bool isEntryComputed (int index) const noexcept;

    WaveformCacher (const WaveformCacher&) = delete;
    WaveformCacher& operator= (const WaveformCacher&) = delete;

protected:
    /** The curve at a whole-number x. Called from any reading thread; must not lock or allocate. */
    virtual float computeValue (float x) const noexcept = 0;

    /** Uses entries 0 .. count - 1 (limited to the table); the caller invalidates. */
    void setNumEntries (int count) noexcept;

private:
    struct Entry
    {
        std::atomic<float> value{0.0f};
        std::atomic<std::uint32_t> generation{0};
    };

    float entryValue (int index, std::uint32_t currentGeneration) const noexcept;

    const int maximumLength;
    const int tableSize;
    std::unique_ptr<Entry[]> entries;         // any thread reads and fills
    std::atomic<std::uint32_t> generation{1}; // owner's thread moves it on; readers load it
    std::atomic<int> numEntries{0};           // owner's thread writes; readers load it
};
