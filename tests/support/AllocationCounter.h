#pragma once

#include <cstddef>

namespace gravik::test
{
/** Counts heap allocations made on the calling thread while it is alive.

    Arm it around audio-thread code to prove that the code allocates nothing:

        { ScopedAllocationCounter counter; processor.processBlock (buffer, midi);
          EXPECT_EQ (counter.count(), 0u); }

    Both operator new and malloc are counted (the framework's heap blocks use malloc), and so are
    the bytes asked for, which bounds the memory the code can have used at once.
    Counters on other threads are unaffected; counters may nest.
*/
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter();
    ~ScopedAllocationCounter();

    /** Allocations on this thread since construction. */
    std::size_t count() const;

    /** Bytes those allocations asked for, in total. */
    std::size_t bytes() const;

    ScopedAllocationCounter (const ScopedAllocationCounter&) = delete;
    ScopedAllocationCounter& operator= (const ScopedAllocationCounter&) = delete;

private:
    std::size_t startCount = 0;
    std::size_t startBytes = 0;
};

/** Called by the allocation hooks; counts only while a counter is armed on this thread. */
void noteAllocation (std::size_t bytes) noexcept;
} // namespace gravik::test
