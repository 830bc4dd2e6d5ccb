#pragma once

#include <atomic>

/** Turns MIDI program changes into preset steps: a program number a little above the previous one
    selects the next preset, a little below it the previous one.

    Up to `window` numbers either way count as a step; an equal number, a larger jump or the very first
    program change select nothing. Every program change becomes the new reference.

    Used by the top-level processor's MIDI step on the audio thread; plain state, no allocation.
*/
class ProgramChangeStepper
{
public:
    enum class Step
    {
        none,
        next,
        previous
    };

    static constexpr int window = 10;

    /** Takes a program number and says which step it asks for. Audio thread. */
    Step onProgramChange (int programNumber) noexcept;

    /** The last program number seen; -1 before the first. Any thread. */
    int getLastProgramNumber() const noexcept { return lastProgramNumber.load (std::memory_order_relaxed); }

private:
    std::atomic<int> lastProgramNumber{-1}; // audio thread writes; views read
};
