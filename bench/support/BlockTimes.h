#pragma once

#include <algorithm>
#include <ctime>
#include <vector>

#include <sys/resource.h>

namespace gravik::bench
{
/** CPU time of the calling thread in seconds: a block's own cost, without the time the thread waits
    for a core. On a shared virtual machine it still catches interrupts and stolen time now and
    then (a 3 us loop can read 1 ms), so a single worst block says more about the machine than
    about the code: read it beside the 99.9th percentile, or time the same blocks several times
    (`WorstOfRepeats`). Reading this clock is a system call (about 2.5 us on a virtual machine);
    `timedSeconds` takes it out of a single block's time. */
inline double threadSeconds() noexcept
{
    timespec now{};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec + (double) now.tv_nsec * 1.0e-9;
}

/** What timing an empty call by the thread's CPU time reads: the least of many tries, worked out
    once. */
inline double clockOverheadSeconds()
{
    static const double overhead = []
    {
        auto least = 1.0;
        for (int i = 0; i < 2000; ++i)
        {
            const auto start = threadSeconds();
            least = std::min (least, threadSeconds() - start);
        }
        return least;
    }();
    return overhead;
}

/** The thread's CPU time one call of block takes, less what reading the clock adds. */
template <typename Block>
double timedSeconds (Block&& block)
{
    const auto overhead = clockOverheadSeconds();
    const auto start = threadSeconds();
    block();
    return std::max (0.0, threadSeconds() - start - overhead);
}

/** How often the scheduler has taken the core from the calling thread so far. */
inline long involuntarySwitches() noexcept
{
    rusage usage{};
    getrusage (RUSAGE_THREAD, &usage);
    return usage.ru_nivcsw;
}

/** The mean, the worst and a high percentile of the blocks timed, by the thread's CPU time, and the
    worst of the blocks the scheduler did not interrupt: a switch to another thread and back costs
    the block its caches, and on a loaded machine that alone can take a millisecond. */
class BlockTimes
{
public:
    /** Keeps up to this many single times for the percentile (allocated here, not while timing). */
    explicit BlockTimes (size_t capacity = 1 << 20) { samples.reserve (capacity); }

    /** Times one call of block (one audio block) and keeps it. */
    template <typename Block>
    void time (Block&& block)
    {
        const auto switchesBefore = involuntarySwitches();
        const auto seconds = timedSeconds (block);
        add (seconds, involuntarySwitches() != switchesBefore);
    }

    void add (double seconds, bool interrupted = false) noexcept
    {
        total += seconds;
        worst = std::max (worst, seconds);
        ++count;

        if (interrupted)
            ++interruptedCount;
        else
            worstUninterrupted = std::max (worstUninterrupted, seconds);

        if (samples.size() < samples.capacity())
            samples.push_back (seconds);
    }

    double meanSeconds() const noexcept { return count > 0 ? total / (double) count : 0.0; }
    double worstSeconds() const noexcept { return worst; }
    double worstUninterruptedSeconds() const noexcept { return worstUninterrupted; }
    long long getCount() const noexcept { return count; }
    long long getInterruptedCount() const noexcept { return interruptedCount; }

    /** The time that this fraction of the blocks kept did not exceed (0.999: all but one in a thousand). */
    double percentileSeconds (double fraction) const
    {
        if (samples.empty())
            return 0.0;

        auto sorted = samples;
        const auto index = std::min (sorted.size() - 1, (size_t) (fraction * (double) sorted.size()));
        std::nth_element (sorted.begin(), sorted.begin() + (std::ptrdiff_t) index, sorted.end());
        return sorted[index];
    }

private:
    double total = 0.0, worst = 0.0, worstUninterrupted = 0.0;
    long long count = 0, interruptedCount = 0;
    std::vector<double> samples;
};

/** The worst block of a run that can be repeated exactly: each block's time is the least of its
    repeats (interference only ever adds time), and the worst of those is the code's own worst. */
class WorstOfRepeats
{
public:
    explicit WorstOfRepeats (int numBlocks) : least ((size_t) numBlocks, 1.0e30) {}

    /** Times block number index of the current repeat. */
    template <typename Block>
    void time (int index, Block&& block)
    {
        auto& entry = least[(size_t) index];
        entry = std::min (entry, timedSeconds (block));
    }

    double worstSeconds() const noexcept
    {
        const auto index = worstIndex();
        return index >= 0 ? least[(size_t) index] : 0.0;
    }

    /** The block whose least time is the worst, or -1 before any was timed. */
    int worstIndex() const noexcept
    {
        int index = -1;
        for (size_t i = 0; i < least.size(); ++i)
            if (least[i] < 1.0e30 && (index < 0 || least[i] > least[(size_t) index]))
                index = (int) i;
        return index;
    }

private:
    std::vector<double> least;
};
} // namespace gravik::bench
