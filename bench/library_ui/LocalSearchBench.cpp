#include "library_ui/LocalLibrarySearch.h"

#include <benchmark/benchmark.h>

#include <ctime>

// One keystroke in the browser's search box costs one local pass over the library list: the search
// thread walks a snapshot of the records and builds the whole results tree that the message thread
// then takes over (the results of the pass before are released in the loop, as they are when the
// panel replaces them). Measured over 10,000 records for a text that matches nearly nothing, one that
// matches a tenth and the empty text (every record filed twice: the worst case). The target is
// under 5 ms per keystroke; "ms_per_keystroke" prints the figure beside "target_ms".

namespace
{
constexpr int numRecords = 10000;

juce::ValueTree makeList()
{
    static const char* const words[] = {"acid",  "dub",  "scratch", "echo", "tape",
                                        "vinyl", "bass", "chop",    "loop", "siren"};
    juce::ValueTree list ("Presets");
    for (int i = 0; i < numRecords; ++i)
    {
        juce::ValueTree record ("preset");
        record.setProperty (
            "name", juce::String (words[i % 10]) + " " + juce::String (words[(i / 10) % 10]) + " " + juce::String (i),
            nullptr);
        record.setProperty ("pack", "Pack " + juce::String (i % 40), nullptr);
        record.setProperty ("title", "Title " + juce::String (i), nullptr);
        record.setProperty ("producer", "Producer " + juce::String (i % 97), nullptr);
        record.setProperty ("id", i, nullptr);
        record.getOrCreateChildWithName ("asset", nullptr)
            .setProperty ("download_link", "https://example.invalid/p/" + juce::String (i), nullptr);
        list.appendChild (record, nullptr);
    }
    return list;
}

void keystroke (benchmark::State& state, const char* text)
{
    const auto list = makeList();
    const auto snapshot = LocalLibrarySearch::takeSnapshot (list, {});
    size_t filed = 0;

    // Processor time, so that other programs on a loaded machine do not count.
    const auto start = std::clock();
    for (auto _ : state)
    {
        auto pass = LocalLibrarySearch::run (*snapshot, text, [] { return false; });
        filed = (size_t) pass.results.getChildWithName ("packs").getChild (0).getChild (0).getNumChildren();
        benchmark::DoNotOptimize (pass);
    }
    const auto seconds = (double) (std::clock() - start) / (double) CLOCKS_PER_SEC;

    state.counters["ms_per_keystroke"] = state.iterations() > 0 ? seconds * 1000.0 / (double) state.iterations() : 0.0;
    state.counters["target_ms"] = 5.0;
    state.counters["records_filed"] = (double) filed;
}

void BM_LocalSearchKeystrokeRareText (benchmark::State& state) { keystroke (state, "siren siren 99"); }
void BM_LocalSearchKeystrokeTenthMatches (benchmark::State& state) { keystroke (state, "acid"); }
void BM_LocalSearchKeystrokeEmptyText (benchmark::State& state) { keystroke (state, ""); }

// Taken again only after the list changed (a scan or a save), not per keystroke.
void BM_LocalSearchSnapshotOfTheList (benchmark::State& state)
{
    const auto list = makeList();
    for (auto _ : state)
        benchmark::DoNotOptimize (LocalLibrarySearch::takeSnapshot (list, {}));
}
} // namespace

BENCHMARK (BM_LocalSearchKeystrokeRareText)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_LocalSearchKeystrokeTenthMatches)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_LocalSearchKeystrokeEmptyText)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_LocalSearchSnapshotOfTheList)->Unit (benchmark::kMillisecond);
