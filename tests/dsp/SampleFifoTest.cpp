#include "dsp/SampleFifo.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <numeric>
#include <thread>
#include <vector>

namespace SampleFifoTests
{

std::vector<float> counting (int from, int count)
{
    std::vector<float> v ((size_t) count);
    std::iota (v.begin(), v.end(), (float) from);
    return v;
}

/** Pushes 0, 1, 2, ... so that every value says where it came from. */
struct CountingWriter
{
    SampleFifo& fifo;
    int next = 0;

    int push (int count)
    {
        const auto values = counting (next, count);
        const int stored = fifo.push (values.data(), count);
        next += stored;
        return stored;
    }
};

/** Moves both positions forward so that the next transfers cross the end of the store. */
void moveNearEnd (SampleFifo& fifo, int position)
{
    std::vector<float> scratch ((size_t) position);
    fifo.push (scratch.data(), position);
    fifo.read (scratch.data(), position);
}

TEST (SampleFifo, PushStoresWhatFitsAndDropsTheNewest)
{
    struct Case
    {
        int capacity;
        std::vector<int> pushes;       // sizes pushed one after the other
        std::vector<int> expectStored; // stored by each push
    };

    const Case cases[] = {
        {512, {511, 1}, {511, 0}},  // exactly capacity - 1 fills it; one more is dropped
        {512, {600, 50}, {511, 0}}, // the first 511 of 600, then nothing until a read
        {8, {3, 3, 3}, {3, 3, 1}},
        {1, {5}, {0}}, // a ring of one slot holds nothing
    };

    for (const auto& c : cases)
    {
        SampleFifo fifo;
        fifo.setSize (c.capacity);
        CountingWriter writer{fifo};
        int total = 0;

        for (size_t i = 0; i < c.pushes.size(); ++i)
        {
            EXPECT_EQ (writer.push (c.pushes[i]), c.expectStored[i]) << "capacity " << c.capacity << " push " << i;
            total += c.expectStored[i];
        }

        ASSERT_EQ (fifo.getNumReady(), total);
        std::vector<float> out ((size_t) std::max (1, total));
        ASSERT_EQ (fifo.read (out.data(), total), total);

        for (int i = 0; i < total; ++i)
            EXPECT_EQ (out[(size_t) i], (float) i) << "the oldest are kept, in order";
    }
}

TEST (SampleFifo, ReadFreesRoomForTheSameNumberOfNewSamples)
{
    SampleFifo fifo;
    fifo.setSize (16);
    CountingWriter writer{fifo};
    ASSERT_EQ (writer.push (15), 15);

    std::vector<float> out (6);
    ASSERT_EQ (fifo.read (out.data(), 6), 6);
    EXPECT_EQ (out.front(), 0.0f);

    EXPECT_EQ (writer.push (10), 6);
    std::vector<float> rest (20);
    ASSERT_EQ (fifo.read (rest.data(), 20), 15);

    for (int i = 0; i < 15; ++i)
        EXPECT_EQ (rest[(size_t) i], (float) (6 + i)) << "the order survives the wrap of the store";

    EXPECT_EQ (fifo.read (rest.data(), 20), 0);
}

TEST (SampleFifo, ReadIntoWritesTheNewestIntoTheCallersRing)
{
    struct Case
    {
        const char* name;
        int capacity;
        int storePosition; // where the ring's positions stand before the samples arrive
        int ready;
        int destSize;
        int start;
        int expectReturn;
        int expectFirstValue; // value written at dest[start % destSize]
        int expectLeft;       // samples still ready afterwards
    };

    const Case cases[] = {
        {"all fit", 512, 0, 25, 100, 0, 25, 0, 0},
        {"more than the array: newest 100", 512, 0, 300, 100, 0, 100, 200, 0},
        {"wraps at the array's end", 512, 0, 25, 100, 90, 25, 0, 0},
        {"drops the oldest 1000 of 1500", 2000, 0, 1500, 500, 10, 500, 1000, 0},
        {"start at the last index", 64, 0, 3, 10, 9, 3, 0, 0},
        {"store seam and array seam", 64, 60, 20, 30, 25, 20, 0, 0},
        {"start past the end wraps", 64, 0, 5, 10, 13, 5, 0, 0},
        {"negative start does nothing", 64, 0, 5, 10, -1, 0, -1, 5},
        {"empty array drops everything", 64, 0, 5, 0, 0, 0, -1, 0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SampleFifo fifo;
        fifo.setSize (c.capacity);
        moveNearEnd (fifo, c.storePosition);
        CountingWriter writer{fifo};
        ASSERT_EQ (writer.push (c.ready), c.ready);

        juce::Array<float> dest;
        dest.insertMultiple (0, -7.0f, c.destSize);

        EXPECT_EQ (fifo.readInto (dest, c.start), c.expectReturn);
        EXPECT_EQ (fifo.getNumReady(), c.expectLeft);

        if (c.expectFirstValue < 0)
            continue;

        // Consecutive values run from start through the array's end and on from index 0.
        for (int k = 0; k < c.expectReturn; ++k)
            EXPECT_EQ (dest[(c.start + k) % c.destSize], (float) (c.expectFirstValue + k)) << "k = " << k;

        for (int k = c.expectReturn; k < c.destSize; ++k)
            EXPECT_EQ (dest[(c.start + k) % c.destSize], -7.0f) << "untouched beyond the count";
    }
}

TEST (SampleFifo, ReadLatestReturnsTheNewestWindowWithoutResizing)
{
    SampleFifo fifo;
    fifo.setSize (32);
    CountingWriter writer{fifo};
    std::vector<float> window (4, -1.0f);

    ASSERT_EQ (fifo.readLatest (window.data(), 4), 0);
    EXPECT_EQ (window, std::vector<float> (4, -1.0f)) << "before anything was pushed nothing is handed out";

    writer.push (2);
    ASSERT_EQ (fifo.readLatest (window.data(), 4), 2) << "only what was pushed";
    EXPECT_EQ (window, (std::vector<float>{0.0f, 1.0f, -1.0f, -1.0f}));

    writer.push (8);
    ASSERT_EQ (fifo.readLatest (window.data(), 4), 4);
    EXPECT_EQ (window, counting (6, 4));
    EXPECT_EQ (fifo.getNumReady(), 0) << "everything ready is consumed";

    fifo.readLatest (window.data(), 4);
    EXPECT_EQ (window, counting (6, 4)) << "nothing new: the same window";

    writer.push (2);
    fifo.readLatest (window.data(), 4);
    EXPECT_EQ (window, counting (8, 4)) << "older, already read samples complete the window";

    // A full ring (31 more, across the store's seam); the window still ends at the newest.
    EXPECT_EQ (writer.push (40), 31);
    fifo.readLatest (window.data(), 4);
    EXPECT_EQ (window, counting (39, 4));

    // Asking for more than the ring holds is clamped to what it really holds, never padded with
    // zeros; the ring is not resized by the reader.
    SampleFifo small;
    CountingWriter smallWriter{small};
    std::vector<float> big (1024, -1.0f);
    EXPECT_EQ (small.readLatest (big.data(), 1024), 0);
    EXPECT_EQ (small.getCapacity(), SampleFifo::defaultCapacity);

    for (int pushed = 0; pushed < 900; pushed += 300)
    {
        smallWriter.push (300);
        small.readLatest (big.data(), 1024);
    }

    EXPECT_EQ (small.readLatest (big.data(), 1024), SampleFifo::defaultCapacity);
    EXPECT_EQ (big[0], 900.0f - SampleFifo::defaultCapacity) << "oldest of the newest window";
    EXPECT_EQ (big[511], 899.0f);
    EXPECT_EQ (big[512], -1.0f);
}

TEST (SampleFifo, SetSizeEmptiesTheRingAtTheNewCapacity)
{
    SampleFifo fifo;
    CountingWriter writer{fifo};
    writer.push (100);

    fifo.setSize (10);
    EXPECT_EQ (fifo.getCapacity(), 10);
    EXPECT_EQ (fifo.getNumReady(), 0);
    EXPECT_EQ (writer.push (20), 9);

    fifo.setSize (1000);
    EXPECT_EQ (fifo.getNumReady(), 0);
    EXPECT_EQ (writer.push (2000), 999);

    fifo.setSize (0);
    EXPECT_EQ (fifo.getCapacity(), 1) << "a capacity below one counts as one";
    EXPECT_EQ (writer.push (1), 0);
}

TEST (SampleFifo, TransfersAllocateNothing)
{
    SampleFifo fifo;
    fifo.setSize (64);
    std::vector<float> data (100, 0.5f);
    juce::Array<float> dest;
    dest.resize (40);

    gravik::test::ScopedAllocationCounter counter;
    fifo.push (data.data(), 50);
    fifo.read (data.data(), 20);
    fifo.push (data.data(), 30);
    fifo.readInto (dest, 35);
    fifo.push (data.data(), 63);
    fifo.readLatest (data.data(), 100);
    EXPECT_EQ (counter.count(), 0u);
}

//==============================================================================
// One writer thread and one reader thread, no lock: nothing is lost or reordered.

constexpr int totalValues = 200000;

/** Pushes 0 .. totalValues - 1 in blocks of varying size, pushing again what did not fit. */
void writeAll (SampleFifo& fifo)
{
    std::vector<float> block (37);
    int next = 0;

    for (int round = 0; next < totalValues; ++round)
    {
        const int size = std::min (1 + round % 37, totalValues - next);

        for (int i = 0; i < size; ++i)
            block[(size_t) i] = (float) (next + i);

        next += fifo.push (block.data(), size);

        if (fifo.getFreeSpace() == 0)
            std::this_thread::yield();
    }
}

TEST (SampleFifo, TwoThreadsReadEveryValueInOrder)
{
    SampleFifo fifo;
    fifo.setSize (64); // small, so that both sides keep crossing the seam and meeting a full ring
    std::thread writer ([&] { writeAll (fifo); });

    std::vector<float> received;
    received.reserve (totalValues);
    std::vector<float> chunk (29);

    for (int round = 0; (int) received.size() < totalValues; ++round)
    {
        const int got = fifo.read (chunk.data(), 1 + round % 29);
        received.insert (received.end(), chunk.begin(), chunk.begin() + got);

        if (got == 0)
            std::this_thread::yield();
    }

    writer.join();

    int mismatches = 0;

    for (int i = 0; i < totalValues; ++i)
        mismatches += received[(size_t) i] != (float) i ? 1 : 0;

    EXPECT_EQ (mismatches, 0);
    EXPECT_EQ (fifo.getNumReady(), 0);
}

TEST (SampleFifo, TwoThreadsReadIntoSkipsOnlyTheOldestAndKeepsOrder)
{
    SampleFifo fifo;
    fifo.setSize (256);
    std::thread writer ([&] { writeAll (fifo); });

    // A scrolling view: reads into its own ring of 50 and remembers the values in reading order.
    juce::Array<float> history;
    history.resize (50);
    std::vector<float> seen;
    int index = 0;

    while (seen.empty() || seen.back() < (float) (totalValues - 1))
    {
        const int got = fifo.readInto (history, index);

        for (int k = 0; k < got; ++k)
            seen.push_back (history[(index + k) % history.size()]);

        EXPECT_LE (got, history.size());
        index = (index + got) % history.size();

        if (got == 0)
            std::this_thread::yield();
    }

    writer.join();

    int outOfOrder = 0;

    for (size_t i = 1; i < seen.size(); ++i)
        outOfOrder += seen[i] > seen[i - 1] ? 0 : 1;

    EXPECT_EQ (outOfOrder, 0);
}

TEST (SampleFifo, TwoThreadsReadLatestSeesUnbrokenWindows)
{
    SampleFifo fifo;
    fifo.setSize (128);
    std::thread writer ([&] { writeAll (fifo); });

    std::vector<float> window (48);
    int brokenWindows = 0;
    float newest = -1.0f;

    while (newest < (float) (totalValues - 1))
    {
        const auto copied = (size_t) fifo.readLatest (window.data(), (int) window.size());
        if (copied == 0)
            continue; // nothing pushed yet

        // The samples handed out are a run of consecutive values.
        for (size_t k = 1; k < copied; ++k)
            if (window[k] != window[k - 1] + 1.0f)
            {
                ++brokenWindows;
                break;
            }

        EXPECT_GE (window[copied - 1], newest) << "the window never goes back in time";
        newest = window[copied - 1];
        std::this_thread::yield();
    }

    writer.join();
    EXPECT_EQ (brokenWindows, 0);
}

} // namespace SampleFifoTests
