#include "library_ui/LibraryServices.h"
#include "library_ui/LocalLibrarySearch.h"
#include "library_ui/SearchLayout.h"

#include "core/SharedConstants.h"
#include "look/StyleSheet.h"
#include "online/ApiSettings.h"
#include "plugin_base/InternalPlugin.h"

#include <benchmark/benchmark.h>

#include <ctime>

// One keystroke in the browser's search box, end to end, over a processor's list of 10,000 presets:
// the open box's editor changes its text and posts its text-change callback (as it does for a key press
// while it has the focus), the callback reaches the panel through the message loop, the panel hands the search to its
// thread, the thread finds the matches, and the message thread gives them to the view that shows the
// results. The clock runs from the keystroke until that view has them ("ms_per_keystroke", beside
// "target_ms" = 5): in a wide panel the table, in a narrow one the result columns (which show the
// results tree the search thread builds afterwards). Nothing else runs meanwhile: the panel is idle
// before each keystroke. The figure is processor time of the whole program (message thread and search
// thread), so that other programs on a loaded machine do not count; "wall_ms" is the elapsed time, which
// adds up to a millisecond of the benchmark's own message-loop polling.
//
// Texts: one that matches nearly nothing, one that matches a tenth, and the broad ones, the empty text
// (all 10,000 match) and one that matches 9 in 10. Between two timed keystrokes an untimed one types a
// rare text (or, for the case after a broad text, one that matches 9 in 10). The snapshot of the list
// is brought up to date once per change of the library, not per keystroke: the keystroke that follows a
// change of one record pays for that on the message thread (the record's entry and its run), measured
// apart. Results trees that the views no longer show are let go when the typing pauses, or beyond four
// of them the oldest at once after the views took the new results: in a narrow panel that last cost is
// in the figure, in a wide one (whose table shows the matches first) it is not.

namespace
{
constexpr int numRecords = 10000;

void fillList (juce::ValueTree list)
{
    static const char* const words[] = {"acid",  "dub",  "scratch", "echo", "tape",
                                        "vinyl", "bass", "chop",    "loop", "siren"};
    for (int i = 0; i < numRecords; ++i)
    {
        juce::ValueTree record ("preset");
        record.setProperty (
            "name", juce::String (words[i % 10]) + " " + juce::String (words[(i / 10) % 10]) + " " + juce::String (i),
            nullptr);
        record.setProperty ("pack", "Pack " + juce::String (i % 40), nullptr);
        record.setProperty ("title", "Title " + juce::String (i), nullptr);
        record.setProperty ("producer", (i % 10 == 0 ? "Producer " : "Selector ") + juce::String (i % 97), nullptr);
        record.setProperty ("id", i, nullptr);
        record.getOrCreateChildWithName ("asset", nullptr)
            .setProperty ("download_link", "https://example.invalid/p/" + juce::String (i), nullptr);
        list.appendChild (record, nullptr);
    }
}

/** A processor with the 10,000 presets. */
class BenchOwner : public InternalPlugin
{
public:
    BenchOwner()
    {
        finishConstruction();
        // The preset list of a processor name is the program's: each benchmark starts from the same one.
        getPresetIndex().removeAllChildren (nullptr);
        fillList (getPresetIndex());
    }
    ~BenchOwner() override { stopBackgroundWork(); }

    const juce::String getName() const override { return "Bench Gain"; }
    void prepare (double, int) override {}
    void process (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    juce::Component* createEffectUI() override { return nullptr; }
    void loadPreset (const juce::String&) override {}
    void loadFile (const juce::String&) override {}
};

/** The program's look, data folders of its own and a service address that answers nothing. */
struct SearchWorld
{
    SearchWorld()
    {
        root.createDirectory();
        SharedConstants::setDataRootsForTesting ({root.getChildFile ("user"), root.getChildFile ("common")});
        ApiSettings::setBaseAddress ("http://127.0.0.1:9/");
        juce::LookAndFeel::setDefaultLookAndFeel (&sheet);
        services = LibraryServices::getShared();
    }

    ~SearchWorld()
    {
        services.reset();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        SharedConstants::setDataRootsForTesting ({});
        root.deleteRecursively();
    }

    const juce::File root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                .getChildFile ("gravik-bench-" + juce::Uuid().toDashedString());
    StyleSheet sheet;
    std::shared_ptr<LibraryServices> services;
};

template <typename Condition>
bool pumpUntil (Condition condition)
{
    const auto end = juce::Time::getMillisecondCounter() + 20000u;
    while (!condition() && juce::Time::getMillisecondCounter() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    return condition();
}

enum class Change
{
    none,
    libraryBeforeEachKeystroke
};

void keystroke (benchmark::State& state, bool wide, const char* text, Change change = Change::none,
                const char* typedBetween = nullptr)
{
    SearchWorld world;
    BenchOwner owner;
    SearchLayout panel (&owner);
    panel.setSize (wide ? 900 : 442, wide ? 300 : 666);

    bool shown = false;
    panel.onResultsShown = [&shown] { shown = true; };

    auto& box = panel.getSearchBox();
    box.showEditor();
    juce::Component::SafePointer<juce::TextEditor> editor (box.getCurrentTextEditor());
    if (editor == nullptr || editor->onTextChange == nullptr || !pumpUntil ([&] { return !panel.isSearching(); }))
    {
        state.SkipWithError ("the search box did not open, nobody follows its typing or the first search did not end");
        return;
    }

    // Every other keystroke types this text; those between type a different one that also searches, untimed.
    const juce::String other = typedBetween != nullptr                   ? juce::String (typedBetween)
                               : juce::String (text) == "siren siren 99" ? "tape"
                                                                         : "siren siren 99";
    double processorSeconds = 0.0, wallSeconds = 0.0;
    int shownRows = 0, round = 0;

    for (auto _ : state)
    {
        double timedWall = 0.0;
        for (const auto& typed : {other, juce::String (text)})
        {
            if (change == Change::libraryBeforeEachKeystroke && typed == text)
                owner.getPresetIndex().getChild (round++ % numRecords).setProperty ("comments", round, nullptr);

            shown = false;
            const auto cpuStart = std::clock();
            const auto wallStart = juce::Time::getHighResolutionTicks();
            // A headless editor never has the focus, so its own text-change message would make the box
            // commit and close it; the callback the message ends in is posted instead.
            editor->setText (typed, false);
            juce::MessageManager::callAsync (
                [editor]
                {
                    if (editor != nullptr && editor->onTextChange != nullptr)
                        editor->onTextChange();
                });

            if (!pumpUntil ([&] { return shown; }))
            {
                state.SkipWithError ("the results were not shown");
                return;
            }

            if (typed == text)
            {
                processorSeconds += (double) (std::clock() - cpuStart) / (double) CLOCKS_PER_SEC;
                timedWall = juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - wallStart);
                wallSeconds += timedWall;
                shownRows = panel.getTable().getNumRows();
            }

            // The rest of the pass (its results tree) is not part of the next keystroke.
            pumpUntil ([&] { return !panel.isSearching(); });
        }
        state.SetIterationTime (timedWall);
    }

    const auto n = (double) juce::jmax ((int64_t) 1, (int64_t) state.iterations());
    state.counters["ms_per_keystroke"] = processorSeconds * 1000.0 / n;
    state.counters["wall_ms"] = wallSeconds * 1000.0 / n;
    state.counters["target_ms"] = 5.0;
    state.counters["records_shown"] = shownRows;
}

void BM_LocalSearchKeystrokeWideRareText (benchmark::State& s) { keystroke (s, true, "siren siren 99"); }
void BM_LocalSearchKeystrokeWideTenthMatches (benchmark::State& s) { keystroke (s, true, "acid"); }
void BM_LocalSearchKeystrokeWideMostMatch (benchmark::State& s) { keystroke (s, true, "selector"); }
void BM_LocalSearchKeystrokeWideEmptyText (benchmark::State& s) { keystroke (s, true, ""); }
void BM_LocalSearchKeystrokeWideEmptyTextAfterLibraryChange (benchmark::State& s)
{
    keystroke (s, true, "", Change::libraryBeforeEachKeystroke);
}
// After a broad search the views let go of a big results tree: that must not hold the next one up.
void BM_LocalSearchKeystrokeWideEmptyTextAfterBroadText (benchmark::State& s)
{
    keystroke (s, true, "", Change::none, "selector");
}
void BM_LocalSearchKeystrokeNarrowTenthMatches (benchmark::State& s) { keystroke (s, false, "acid"); }
void BM_LocalSearchKeystrokeNarrowEmptyText (benchmark::State& s) { keystroke (s, false, ""); }

// Taken again only after the list changed (a scan or a save), not per keystroke.
void BM_LocalSearchSnapshotOfTheList (benchmark::State& state)
{
    juce::ValueTree list ("Presets");
    fillList (list);
    for (auto _ : state)
        benchmark::DoNotOptimize (LocalLibrarySearch::takeSnapshot (list, {}));
}
} // namespace

// The loop's time is the wall time of the timed keystrokes only.
BENCHMARK (BM_LocalSearchKeystrokeWideRareText)->UseManualTime()->Iterations (20);
BENCHMARK (BM_LocalSearchKeystrokeWideTenthMatches)->UseManualTime()->Iterations (20);
BENCHMARK (BM_LocalSearchKeystrokeWideMostMatch)->UseManualTime()->Iterations (20);
BENCHMARK (BM_LocalSearchKeystrokeWideEmptyText)->UseManualTime()->Iterations (20);
BENCHMARK (BM_LocalSearchKeystrokeWideEmptyTextAfterLibraryChange)->UseManualTime()->Iterations (20);
BENCHMARK (BM_LocalSearchKeystrokeWideEmptyTextAfterBroadText)->UseManualTime()->Iterations (20);
BENCHMARK (BM_LocalSearchKeystrokeNarrowTenthMatches)->UseManualTime()->Iterations (5);
BENCHMARK (BM_LocalSearchKeystrokeNarrowEmptyText)->UseManualTime()->Iterations (5);
BENCHMARK (BM_LocalSearchSnapshotOfTheList)->Unit (benchmark::kMillisecond);
