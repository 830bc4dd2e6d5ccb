#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <type_traits>

/** A fixed ring that any number of threads push small records into and one thread takes them from,
    in the order the pushes were claimed. Pushing never locks, waits or allocates, so the audio
    thread may push beside the message, host and load-save threads.

    A push that finds the ring full is refused (false): the caller counts it. A record that a
    writer has claimed but not yet filled stops the reader there until the next read, so nothing
    is read half-written and nothing is read out of order.

    Threads: `push` from any thread; `pop` from one reading thread at a time.
*/
template <typename Record, int Capacity>
class MultiWriterQueue
{
    static_assert (Capacity >= 2 && (Capacity & (Capacity - 1)) == 0, "the capacity is a power of two");
    static_assert (std::is_trivially_copyable_v<Record>, "records are copied without locks");

public:
    static constexpr int capacity = Capacity;

    MultiWriterQueue() noexcept
    {
        for (std::uint32_t i = 0; i < (std::uint32_t) Capacity; ++i)
            cells[i].sequence.store (i, std::memory_order_relaxed);
    }

    /** Appends a record; false when the ring is full. Any thread. */
    bool push (const Record& record) noexcept
    {
        auto position = writePosition.load (std::memory_order_relaxed);

        for (;;)
        {
            auto& cell = cells[position & mask];
            const auto sequence = cell.sequence.load (std::memory_order_acquire);
            const auto difference = (std::int32_t) (sequence - position);

            if (difference == 0)
            {
                if (writePosition.compare_exchange_weak (position, position + 1, std::memory_order_relaxed))
                {
                    cell.record = record;
                    cell.sequence.store (position + 1, std::memory_order_release);
                    return true;
                }
            }
            else if (difference < 0)
            {
                return false; // the reader has not taken the record of this cell's last round yet
            }
            else
            {
                position = writePosition.load (std::memory_order_relaxed);
            }
        }
    }

    /** Takes the oldest record; false when none is ready. The reading thread. */
    bool pop (Record& destination) noexcept
    {
        auto& cell = cells[readPosition & mask];
        if ((std::int32_t) (cell.sequence.load (std::memory_order_acquire) - (readPosition + 1)) < 0)
            return false;

        destination = cell.record;
        cell.sequence.store (readPosition + (std::uint32_t) Capacity, std::memory_order_release);
        ++readPosition;
        return true;
    }

private:
    static constexpr std::uint32_t mask = (std::uint32_t) Capacity - 1;

    struct Cell
    {
        std::atomic<std::uint32_t> sequence{0}; // the round a cell is in: writers claim, the reader frees
        Record record{};                        // written by the claiming writer, read by the reader
    };

    std::array<Cell, (std::size_t) Capacity> cells;
    std::atomic<std::uint32_t> writePosition{0}; // writers claim positions here
    std::uint32_t readPosition = 0;              // the reading thread only
};
