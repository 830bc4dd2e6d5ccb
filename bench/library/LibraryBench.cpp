/*
 * Times how long a sample library takes to load from disk and to save again. An untimed first part
 * fills a library with records and saves it. Each iteration then builds a new LibraryManager while
 * the same temporary data root is alive, waits for its load, and saves it, adding the two times to
 * separate counters.
 */
#include "library/LibraryManager.h"
#include "tests/support/TempDataRoot.h"

#include <benchmark/benchmark.h>

namespace
{
bool pumpUntilLoaded (LibraryManager& library)
{
    // The load finishes on this thread, so messages must be dispatched while waiting. After 60,000
    // turns of about 1 ms it gives up and returns false.
    for (int i = 0; i < 60000 && !library.isLoaded(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    return library.isLoaded();
}

/** Saving a library of n sample records and reading it back (the reader's thread and the message
    thread's take-over), as at the end and the start of a run. */
void librarySaveAndReload (benchmark::State& state)
{
    gravik::test::TempDataRoot roots;
    const auto count = (int) state.range (0);
    double saveMs = 0.0, reloadMs = 0.0;

    {
        LibraryManager library;
        pumpUntilLoaded (library);
        auto samples = library.getSection ("Samples");
        for (int i = 0; i < count; ++i)
        {
            juce::ValueTree record ("Sample");
            // Record 123 goes to artist 23 as clip 123, so 50 artists share the records.
            record.setProperty ("path", "/music/artist " + juce::String (i % 50) + "/clip " + juce::String (i) + ".wav",
                                nullptr);
            record.setProperty ("title", "clip " + juce::String (i), nullptr);
            record.setProperty ("artist", "artist " + juce::String (i % 50), nullptr);
            record.setProperty ("length", 1.5 + i, nullptr);
            record.setProperty ("UID", library.takeNextUid(), nullptr);
            samples.appendChild (record, nullptr);
        }
        library.save();
    }

    for (auto _ : state)
    {
        LibraryManager library;
        // Read after the constructor, whose own time is therefore not in reload_ms.
        auto start = juce::Time::getMillisecondCounterHiRes();
        pumpUntilLoaded (library);
        reloadMs += juce::Time::getMillisecondCounterHiRes() - start;

        start = juce::Time::getMillisecondCounterHiRes();
        library.save();
        saveMs += juce::Time::getMillisecondCounterHiRes() - start;
        benchmark::DoNotOptimize (library.getSection ("Samples").getNumChildren());
    }

    state.counters["records"] = count;
    state.counters["reload_ms"] = reloadMs / (double) state.iterations();
    state.counters["save_ms"] = saveMs / (double) state.iterations();
}
} // namespace

BENCHMARK (librarySaveAndReload)
    ->Arg (10000)
    ->Arg (50000)
    ->Unit (benchmark::kMillisecond)
    ->Iterations (3)
    ->UseRealTime();
