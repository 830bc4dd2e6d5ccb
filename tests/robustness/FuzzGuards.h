#pragma once

#include <juce_core/juce_core.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#if GRAVIK_SANITIZED
// The sanitizer runtime's own count (its header is not installed with every compiler).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace gravik::test
{
/** Ends the test process when one input takes longer than its time bound: a reader that loops over
    a damaged count must fail the test at once, naming the input, not run into the suite's timeout.
    Message thread arms and disarms; its own thread watches. */
class HangWatchdog
{
public:
    explicit HangWatchdog (int boundMilliseconds) : bound (boundMilliseconds), watcher ([this] { watch(); }) {}

    ~HangWatchdog()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            quit = true;
        }
        wake.notify_all();
        watcher.join();
    }

    /** Starts the clock for one input. */
    void arm (const juce::String& inputDescription)
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            description = inputDescription;
            deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (bound);
            armed = true;
        }
        wake.notify_all();
    }

    void disarm()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        armed = false;
    }

    int getBoundMilliseconds() const noexcept { return bound; }

private:
    void watch()
    {
        std::unique_lock<std::mutex> lock (mutex);

        while (!quit)
        {
            if (!armed)
            {
                wake.wait (lock);
                continue;
            }

            if (wake.wait_until (lock, deadline) == std::cv_status::timeout && armed && !quit
                && std::chrono::steady_clock::now() >= deadline)
            {
                std::fprintf (stderr, "\nHANG: no answer within %d ms for input: %s\n", bound, description.toRawUTF8());
                std::fflush (stderr);
                std::_Exit (3);
            }
        }
    }

    const int bound;
    std::mutex mutex;
    std::condition_variable wake;
    juce::String description;
    std::chrono::steady_clock::time_point deadline;
    bool armed = false, quit = false;
    std::thread watcher;
};

/** Arms a watchdog for one scope. */
struct ScopedHangBound
{
    ScopedHangBound (HangWatchdog& watchdogToUse, const juce::String& inputDescription) : watchdog (watchdogToUse)
    {
        watchdog.arm (inputDescription);
    }
    ~ScopedHangBound() { watchdog.disarm(); }

    HangWatchdog& watchdog;
};

/** Heap bytes the process holds now (what the sanitizer's allocator counts, or malloc's own count). */
inline size_t heapBytesInUse()
{
#if GRAVIK_SANITIZED
    return __sanitizer_get_current_allocated_bytes();
#else
    const auto info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}
} // namespace gravik::test
