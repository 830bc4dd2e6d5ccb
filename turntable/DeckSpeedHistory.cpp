/*
 * Keeps the latest speeds in a ring indexed by a running count of pushes, from which readers work
 * out where the held values lie.
 */
#include "turntable/DeckSpeedHistory.h"

#include <algorithm>

void DeckSpeedHistory::push (float speed) noexcept
{
    const auto index = written.load (std::memory_order_relaxed);
    values[index % capacity].store (speed, std::memory_order_relaxed);
    // Release pairs with the readers' acquire: a slot is filled before the count includes it.
    written.store (index + 1, std::memory_order_release);
}

int DeckSpeedHistory::size() const noexcept
{
    return (int) std::min<unsigned> (written.load (std::memory_order_acquire), (unsigned) capacity);
}

std::vector<float> DeckSpeedHistory::copy() const
{
    const auto end = written.load (std::memory_order_acquire);
    const auto count = std::min<unsigned> (end, (unsigned) capacity);

    std::vector<float> result;
    result.reserve (count);
    // After 405 pushes i runs from 5 to 404: slots 5 to 399, then 0 to 4.
    for (auto i = end - count; i != end; ++i)
        result.push_back (values[i % capacity].load (std::memory_order_relaxed));
    return result;
}
