#pragma once

#include <array>
#include <atomic>
#include <vector>

/** The deck's recent speeds for the platter and speed-history views: every 32nd speed sample of
    the last blocks, at most `capacity` values.

    A fixed ring: the audio thread writes a slot and then publishes the new count with one atomic
    store, so a view never reads storage that moves or is freed. A view may see a value that the
    writer replaced while it read (a stale value for one frame), never a torn array.

    Threads: `push` on the deck's audio thread only; `copyTo` and `size` on any thread.
*/
class DeckSpeedHistory
{
public:
    static constexpr int capacity = 400;
    static constexpr int samplesPerValue = 32;

    /** Appends one value, dropping the oldest when full. Audio thread; no allocation. */
    void push (float speed) noexcept;

    /** How many values are held (at most capacity). Any thread. */
    int size() const noexcept;

    /** The held values, oldest first. Any thread (allocates: not the audio thread). */
    std::vector<float> copy() const;

private:
    std::array<std::atomic<float>, capacity> values{};
    std::atomic<unsigned> written{0}; // audio thread writes; views read
};
