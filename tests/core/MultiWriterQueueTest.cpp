/*
 * Tests a fixed-size queue for order, refusal when full, and loss or repetition while several
 * threads push. push and pop return false instead of waiting, so the callers loop or yield. The
 * first test reuses the ring's cells on one thread; the second has four writers race the test's
 * own thread, the only reader.
 */
#include "core/MultiWriterQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace MultiWriterQueueTests
{
// Says who wrote a record and which of that writer's records it is. A default Stamp has writer -1,
// which fails the reader's range check.
struct Stamp
{
    int writer = -1;
    int sequence = -1;
};

TEST (MultiWriterQueue, KeepsOrderRefusesWhenFullAndTakesAgainOnceRead)
{
    MultiWriterQueue<int, 8> queue;
    int value = 0;
    EXPECT_FALSE (queue.pop (value)) << "empty at start";

    // Several rounds, so every cell is reused with the sequence counters wrapping past the capacity.
    int next = 0, expected = 0;
    // Each round fills the ring to 8 and reads 5, so 3 stay behind and the next refill takes 5,
    // starting at a different cell.
    for (int round = 0; round < 5; ++round)
    {
        while (queue.push (next))
            ++next;

        EXPECT_EQ (next - expected, 8) << "a full ring holds exactly its capacity";

        for (int k = 0; k < 5; ++k)
        {
            ASSERT_TRUE (queue.pop (value));
            EXPECT_EQ (value, expected++);
        }
    }

    while (queue.pop (value))
        EXPECT_EQ (value, expected++);
    EXPECT_EQ (expected, next) << "every accepted record is read once";
}

TEST (MultiWriterQueue, ConcurrentWritersLoseNothingTheyWereToldWasTakenAndKeepTheirOwnOrder)
{
    constexpr int writers = 4, perWriter = 20000;
    MultiWriterQueue<Stamp, 64> queue;
    std::atomic<int> finished{0};

    std::vector<std::thread> threads;
    for (int w = 0; w < writers; ++w)
        threads.emplace_back (
            [&, w]
            {
                for (int s = 0; s < perWriter; ++s)
                {
                    // A refused push (the ring full) is tried again: the test checks what was taken.
                    while (!queue.push ({w, s}))
                        std::this_thread::yield();
                }
                finished.fetch_add (1);
            });

    // Writers interleave freely, so order is checked for each writer separately.
    std::vector<int> lastSeen (writers, -1);
    int received = 0;
    for (Stamp stamp; received < writers * perWriter;)
    {
        if (!queue.pop (stamp))
        {
            std::this_thread::yield();
            continue;
        }

        ASSERT_GE (stamp.writer, 0);
        ASSERT_LT (stamp.writer, writers);
        EXPECT_EQ (stamp.sequence, lastSeen[(size_t) stamp.writer] + 1) << "a writer's records arrive in its order";
        lastSeen[(size_t) stamp.writer] = stamp.sequence;
        ++received;
    }

    for (auto& thread : threads)
        thread.join();

    Stamp extra;
    EXPECT_FALSE (queue.pop (extra)) << "nothing arrives twice";
    EXPECT_EQ (finished.load(), writers);
    for (int w = 0; w < writers; ++w)
        EXPECT_EQ (lastSeen[(size_t) w], perWriter - 1);
}

} // namespace MultiWriterQueueTests
