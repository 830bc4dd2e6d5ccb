#include "library_ui/SearchLayout.h"
#include "library_ui/LocalLibrarySearch.h"
#include "library_ui/PresetBrowserLayout.h"
#include "tests/library_ui/LibraryViewTestSupport.h"
#include "tests/support/IgnoreXErrors.h"

#include <atomic>
#include <functional>
#include <optional>
#include <thread>

namespace SearchLayoutTests
{
using namespace gravik::test;

using Filing = std::map<juce::String, juce::StringArray>; // pack name -> names of its rows, in order

Filing filingOf (const juce::ValueTree& results)
{
    Filing filing;
    for (const auto& pack : results.getChildWithName ("packs"))
    {
        auto& names = filing[pack["name"].toString()];
        for (const auto& row : BrowserResults::getRows (pack))
            names.add (row["name"].toString());
    }
    return filing;
}

juce::ValueTree record (const juce::String& name, const juce::var& pack, juce::NamedValueSet extra = {})
{
    juce::ValueTree r ("preset");
    r.setProperty ("name", name, nullptr);
    if (!pack.isVoid())
        r.setProperty ("pack", pack, nullptr);
    for (const auto& p : extra)
        r.setProperty (p.name, p.value, nullptr);
    return r;
}

//==============================================================================
TEST (LocalLibrarySearchRules, FilesMatchesUnderTheirPacks)
{
    const TempDataRoot roots;
    const auto downloads = SharedConstants::downloadsFolder();
    const auto downloaded = downloads.getChildFile ("Packs/Tape Loops/loop.wav");
    ASSERT_TRUE (downloaded.getParentDirectory().createDirectory());
    ASSERT_TRUE (downloaded.replaceWithText ("x"));

    juce::ValueTree list ("Presets");
    list.appendChild (record ("Acid Line", "Acid", {{"id", 1}}), nullptr);
    list.appendChild (record ("Bass", "Dub", {{"id", 2}, {"title", "Deep ACIDic"}}), nullptr);
    list.appendChild (record ("Chop", "", {{"id", 3}, {"producer", "Acid Jack"}}), nullptr);
    list.appendChild (record ("No Pack", juce::var(), {{"id", 4}}), nullptr);
    list.appendChild (record ("Loop", "Whatever", {{"id", 5}, {"path", downloaded.getFullPathName()}}), nullptr);
    list.appendChild (record ("Twin", "Dub"), nullptr);
    list.appendChild (record ("Twin", "Dub"), nullptr);
    list.appendChild (record ("Other", "Dub"), nullptr);
    // Duplicates are told by what is filed already, not by what the list holds.
    list.appendChild (record ("X1", "Dub", {{"id", 70}}), nullptr);
    list.appendChild (record ("X1", "Dub", {{"id", 71}, {"title", "acid"}}), nullptr);
    list.appendChild (record ("W1", "Dub", {{"id", 70}, {"producer", "acid"}}), nullptr);

    const auto snapshot = LocalLibrarySearch::takeSnapshot (list, downloads);

    struct Case
    {
        const char* pattern;
        Filing expected;
    };

    for (const auto& c : {
             // Every record with a "pack" property; an empty pack is "User"; a download's pack is
             // its folder; one name once per pack, every match in "All".
             Case{"",
                  {{"All", {"Acid Line", "Bass", "Chop", "Loop", "Twin", "Twin", "Other", "X1", "X1", "W1"}},
                   {"Acid", {"Acid Line"}},
                   {"Dub", {"Bass", "Twin", "Other", "X1"}},
                   {"User", {"Chop"}},
                   {"Tape Loops", {"Loop"}}}},
             // Any letter case, in the name, the pack, the title or the producer.
             Case{"ACID",
                  {{"All", {"Acid Line", "Bass", "Chop", "X1", "W1"}},
                   {"Acid", {"Acid Line"}},
                   {"Dub", {"Bass", "X1", "W1"}},
                   {"User", {"Chop"}}}},
             Case{"nothing like it", {{"All", {}}}},
         })
    {
        const auto pass = LocalLibrarySearch::run (snapshot, c.pattern, nullptr);
        EXPECT_TRUE (pass.completed);
        EXPECT_EQ (filingOf (pass.results), c.expected) << c.pattern;
        // "All" always comes first.
        EXPECT_EQ (pass.results.getChildWithName ("packs").getChild (0)["name"].toString(), "All");
    }
}

Filing filingOf (const LocalLibrarySearch::Matches& matches)
{
    const auto& snapshot = *matches.snapshot;
    Filing filing;
    auto& all = filing[BrowserResults::allPackName];
    for (const auto index : matches.all)
        all.add (snapshot.entry ((size_t) index).nameText);
    for (const auto& pack : matches.packs)
        for (const auto index : pack.rows)
            filing[snapshot.packNames[pack.packIndex]].add (snapshot.entry ((size_t) index).nameText);
    return filing;
}

TEST (LocalLibrarySearchRules, TypingOnFindsWhatAFreshSearchFinds)
{
    juce::ValueTree list ("Presets");
    list.appendChild (record ("Acid Line", "Acid", {{"id", 1}}), nullptr);
    list.appendChild (record ("Bass", "Dub", {{"id", 2}, {"title", "Deep ACIDic"}}), nullptr);
    list.appendChild (record ("No Pack", juce::var(), {{"id", 3}}), nullptr);
    list.appendChild (record ("X1", "Dub", {{"id", 70}}), nullptr);
    list.appendChild (record ("X1", "Dub", {{"id", 71}, {"title", "acid"}}), nullptr);
    list.appendChild (record ("W1", "Dub", {{"id", 70}, {"producer", "acid jack"}}), nullptr);
    list.appendChild (record ("Twin", "Dub"), nullptr);
    list.appendChild (record ("Twin", "Dub", {{"title", "acid twin"}}), nullptr);

    // Each text narrows the one before, up to "dub" and "b", which start over.
    auto snapshot = LocalLibrarySearch::takeSnapshot (list, {});
    std::optional<LocalLibrarySearch::Matches> previous;
    for (const auto* text : {"", "a", "AC", "aci", "acid", "acid j", "dub", "b"})
    {
        const auto fresh = LocalLibrarySearch::find (snapshot, text, nullptr);
        const auto typedOn =
            LocalLibrarySearch::find (snapshot, text, nullptr, previous.has_value() ? &*previous : nullptr);
        ASSERT_TRUE (fresh.completed && typedOn.completed);
        EXPECT_EQ (filingOf (typedOn), filingOf (fresh)) << text;
        EXPECT_EQ (filingOf (typedOn), filingOf (LocalLibrarySearch::run (snapshot, text, nullptr).results)) << text;
        previous = typedOn;
    }

    // Matches of another snapshot say nothing about this one's records.
    const auto acid = LocalLibrarySearch::find (snapshot, "acid", nullptr);
    list.appendChild (record ("Acid Rain", "Acid", {{"id", 9}}), nullptr);
    const auto changed = LocalLibrarySearch::takeSnapshot (list, {});
    EXPECT_EQ (filingOf (LocalLibrarySearch::find (changed, "acid r", nullptr, &acid))["Acid"],
               juce::StringArray ("Acid Rain"));

    // The rows of "All" are the snapshot's records themselves.
    const auto rows = LocalLibrarySearch::rowsOf (acid);
    ASSERT_EQ (rows.size(), acid.all.size());
    EXPECT_EQ (rows.front(), snapshot->entry ((size_t) acid.all.front()).record);
}

TEST (LocalLibrarySearchRules, StaleRecordIsFiledOnceThenLeavesTheList)
{
    const TempDataRoot roots;
    const auto kept = SharedConstants::downloadsFolder().getChildFile ("kept.wav");
    ASSERT_TRUE (kept.create());
    const auto gone = SharedConstants::downloadsFolder().getChildFile ("gone.wav");

    juce::ValueTree list ("Samples");
    list.appendChild (record ("Gone", "User", {{"path", gone.getFullPathName()}}), nullptr);
    list.appendChild (record ("Kept", "User", {{"path", kept.getFullPathName()}}), nullptr);
    list.appendChild (record ("Known", "User", {{"id", 7}, {"path", gone.getFullPathName()}}), nullptr);

    LocalLibrarySearch::Source source (list, nullptr, {});
    const auto pass = LocalLibrarySearch::run (source.getSnapshot(), {}, nullptr);
    EXPECT_EQ (filingOf (pass.results)["All"], (juce::StringArray{"Gone", "Kept", "Known"}));
    EXPECT_EQ (pass.stalePaths, juce::StringArray (gone.getFullPathName()));

    source.removeStaleRecords (pass.stalePaths);
    ASSERT_EQ (list.getNumChildren(), 2);
    EXPECT_EQ (list.getChild (0)["name"].toString(), "Kept");
    EXPECT_EQ (list.getChild (1)["name"].toString(), "Known"); // has an id: the library's own record

    // The list changed: the next snapshot sees it.
    EXPECT_EQ (source.getSnapshot()->size(), 2u);
}

/** The snapshot is what a fresh one of the list would be: the same records, texts, packs and keys. */
void expectSameAsFresh (const LocalLibrarySearch::Snapshot& snapshot, const juce::ValueTree& list, const char* step)
{
    const auto fresh = LocalLibrarySearch::takeSnapshot (list, {});
    ASSERT_EQ (snapshot.size(), fresh->size()) << step;
    EXPECT_EQ (snapshot.packNames, fresh->packNames) << step;

    for (size_t i = 0; i < fresh->size(); ++i)
    {
        const auto& got = snapshot.entry (i);
        const auto& want = fresh->entry (i);
        EXPECT_TRUE (got.record.isEquivalentTo (want.record)) << step << ": " << i;
        EXPECT_EQ (*got.text, *want.text) << step << ": " << i;
        EXPECT_EQ (got.hasPack, want.hasPack) << step << ": " << i;
        EXPECT_EQ (got.packName, want.packName) << step << ": " << i;
        EXPECT_EQ (got.id, want.id) << step << ": " << i;
        EXPECT_EQ (got.stalePath, want.stalePath) << step << ": " << i;
        EXPECT_EQ (got.packIndex, want.packIndex) << step << ": " << i;
        EXPECT_EQ (got.nameKey, want.nameKey) << step << ": " << i;
        EXPECT_EQ (got.idKey, want.idKey) << step << ": " << i;
    }
}

TEST (LocalLibrarySearchRules, ASnapshotAfterAChangeCopiesOnlyWhatChangedAndIsWhatAFreshOneWouldBe)
{
    // Enough records for three runs of entries, the last one all but full.
    constexpr int numRecords = 3 * (int) LocalLibrarySearch::Snapshot::entriesPerRun - 1;
    juce::ValueTree list ("Presets");
    for (int i = 0; i < numRecords; ++i)
    {
        auto r = record ("Preset " + juce::String (i % 700), "Pack " + juce::String (i % 3), {{"id", i % 730}});
        r.getOrCreateChildWithName ("asset", nullptr).setProperty ("download_link", "l" + juce::String (i), nullptr);
        list.appendChild (r, nullptr);
    }

    LocalLibrarySearch::Source source (list, nullptr, {});
    const auto first = source.getSnapshot();
    EXPECT_EQ (source.getNumRecordsCopiedLast(), numRecords);
    EXPECT_EQ (source.getSnapshot(), first) << "nothing changed, nothing taken";

    list.setProperty ("sorted", true, nullptr);
    EXPECT_EQ (source.getSnapshot(), first) << "the list's own properties are no record's";

    struct Step
    {
        const char* what;
        std::function<void()> change;
        int copied; // -1: not checked
    };

    const Step steps[] = {
        {"properties no search reads",
         [&]
         {
             list.getChild (10).setProperty ("comments", "x", nullptr);
             list.getChild (600).setProperty ("comments", "y", nullptr);
         },
         2},
        {"a name that another of its pack has",
         [&] { list.getChild (5).setProperty ("name", list.getChild (2)["name"], nullptr); }, 1},
        {"the pack of a record", [&] { list.getChild (6).setProperty ("pack", "Moved", nullptr); }, 1},
        {"a child of a record", [&] { list.getChild (7).getChild (0).setProperty ("download_link", "new", nullptr); },
         1},
        {"records added at the end",
         [&]
         {
             list.appendChild (record ("Preset 3", "Pack 0", {{"id", 900}}), nullptr);
             list.appendChild (record ("Brand New", "Pack 9"), nullptr);
         },
         2},
        {"a record added and then changed",
         [&]
         {
             list.appendChild (record ("Later", "Pack 1"), nullptr);
             list.getChild (list.getNumChildren() - 1).setProperty ("title", "Later On", nullptr);
         },
         1},
        {"a record removed", [&] { list.removeChild (0, nullptr); }, 0},
        {"records removed here and there",
         [&]
         {
             list.removeChild (30, nullptr);
             list.removeChild (3, nullptr);
         },
         0},
        {"a record inserted",
         [&] {
             list.addChild (record ("Inserted", "Pack 2", {{"id", 1}}), 12, nullptr);
         },
         1},
        {"a record changed and moved",
         [&]
         {
             list.getChild (20).setProperty ("producer", "Someone", nullptr);
             list.moveChild (20, 2, nullptr);
         },
         -1},
        {"more records changed than are noted one by one",
         [&]
         {
             for (int round = 0; round < 3; ++round)
                 for (int i = 0; i < list.getNumChildren(); ++i)
                     list.getChild (i).setProperty ("round", round, nullptr);
         },
         -1},
        {"every record removed", [&] { list.removeAllChildren (nullptr); }, 0},
    };

    auto previous = first;
    for (const auto& step : steps)
    {
        std::vector<LocalLibrarySearch::Entry> kept;
        for (size_t i = 0; i < previous->size(); ++i)
            kept.push_back (previous->entry (i));
        step.change();
        const auto snapshot = source.getSnapshot();
        ASSERT_NE (snapshot, previous) << step.what;
        expectSameAsFresh (*snapshot, list, step.what);
        if (step.copied >= 0)
            EXPECT_EQ (source.getNumRecordsCopiedLast(), step.copied) << step.what;

        // A snapshot that a pass may still read never changes.
        ASSERT_EQ (previous->size(), kept.size()) << step.what;
        for (size_t i = 0; i < kept.size(); ++i)
            EXPECT_TRUE (previous->entry (i).record == kept[i].record && previous->entry (i).nameKey == kept[i].nameKey
                         && previous->entry (i).text == kept[i].text)
                << step.what;
        previous = snapshot;
    }
}

TEST (LocalLibrarySearchRules, SnapshotsTakenWhileAScannerWritesUnderTheListsLockStayWhole)
{
    // The "Samples" section's way: every writer holds the list's lock; snapshots are taken and searched
    // on another thread meanwhile.
    juce::CriticalSection listLock;
    juce::ValueTree list ("Samples");
    for (int i = 0; i < 500; ++i)
        list.appendChild (record ("Clip " + juce::String (i), "Pack " + juce::String (i % 5), {{"id", i}}), nullptr);

    LocalLibrarySearch::Source source (list, &listLock, {});
    std::atomic<bool> writing{true};

    std::thread scanner (
        [&]
        {
            juce::Random random (7);
            for (int i = 0; i < 3000; ++i)
            {
                const juce::ScopedLock sl (listLock);
                const auto n = list.getNumChildren();
                switch (i % 4)
                {
                    case 0:
                        list.appendChild (record ("New " + juce::String (i), "Pack 9", {{"id", 1000 + i}}), nullptr);
                        break;
                    case 1:
                        list.getChild (random.nextInt (n))
                            .setProperty ("name", "Renamed " + juce::String (i % 50), nullptr);
                        break;
                    case 2:
                        list.getChild (random.nextInt (n))
                            .setProperty ("pack", "Pack " + juce::String (i % 7), nullptr);
                        break;
                    default:
                        list.removeChild (random.nextInt (n), nullptr);
                        break;
                }
            }
            writing = false;
        });

    int passes = 0;
    while (writing || passes == 0)
    {
        const auto snapshot = source.getSnapshot();
        // Every key points at an entry of the same pack and name (or id): the snapshot is of one moment.
        for (size_t i = 0; i < snapshot->size(); ++i)
        {
            const auto& entry = snapshot->entry (i);
            ASSERT_LE ((size_t) entry.nameKey, i);
            ASSERT_EQ (snapshot->entry ((size_t) entry.nameKey).nameText, entry.nameText);
            ASSERT_EQ (snapshot->entry ((size_t) entry.nameKey).packName, entry.packName);
        }
        EXPECT_TRUE (LocalLibrarySearch::find (snapshot, "renamed 1", nullptr).completed);
        ++passes;
    }
    scanner.join();

    const juce::ScopedLock sl (listLock);
    expectSameAsFresh (*source.getSnapshot(), list, "after the scan");
}

TEST (LocalLibrarySearchRules, AStopRequestEndsThePassWithoutResults)
{
    juce::ValueTree list ("Presets");
    for (int i = 0; i < 2000; ++i)
        list.appendChild (record ("Preset " + juce::String (i), "P"), nullptr);

    const auto snapshot = LocalLibrarySearch::takeSnapshot (list, {});
    const auto pass = LocalLibrarySearch::run (snapshot, {}, [] { return true; });
    EXPECT_FALSE (pass.completed);
}

//==============================================================================
TEST (SearchLayoutMerge, OnlineRecordsGoToAllAndTheirPackOncePerId)
{
    juce::ValueTree results ("Results");
    BrowserResults::getOrCreateAllPack (results);

    juce::ValueTree answer ("response");
    auto presets = answer.getOrCreateChildWithName ("presets", nullptr);
    presets.appendChild (record ("Web One", "Acid", {{"id", 10}}), nullptr);
    presets.appendChild (record ("Web Two", juce::var(), {{"id", 11}}), nullptr);
    presets.appendChild (record ("Web One again", "Acid", {{"id", 10}}), nullptr);

    juce::StringArray packsFilled;
    const auto fill = [&packsFilled] (juce::ValueTree pack) { packsFilled.add (pack["name"].toString()); };
    SearchLayout::mergeAnswerInto (results, answer, fill);
    SearchLayout::mergeAnswerInto (results, answer, fill); // the same answer twice adds nothing

    EXPECT_EQ (filingOf (results),
               (Filing{{"All", {"Web One", "Web Two"}}, {"Acid", {"Web One"}}, {"User", {"Web Two"}}}));
    EXPECT_EQ (packsFilled, (juce::StringArray{"Acid", "User"}));

    // An answer without records adds nothing; "clips" stand in for "presets".
    juce::ValueTree clips ("response");
    clips.getOrCreateChildWithName ("clips", nullptr).appendChild (record ("Clip", "Loops", {{"id", 20}}), nullptr);
    SearchLayout::mergeAnswerInto (results, juce::ValueTree ("response"), fill);
    SearchLayout::mergeAnswerInto (results, clips, fill);
    EXPECT_EQ (filingOf (results)["Loops"], juce::StringArray ("Clip"));
}

TEST (SearchLayoutGeometry, WideShowsTheTableNarrowTheColumns)
{
    struct Case
    {
        int w, h;
        bool wide;
        juce::Rectangle<int> searchBox, table;
    };

    for (const auto& c : {Case{442, 666, false, {110, 0, 221, 20}, {0, 24, 442, 642}},
                          Case{900, 300, true, {79, 4, 140, 20}, {231, 4, 665, 292}},
                          Case{600, 300, false, {150, 0, 300, 20}, {0, 24, 600, 276}}})
    {
        const auto layout = SearchLayout::layoutFor (c.w, c.h);
        EXPECT_EQ (layout.wide, c.wide) << c.w << "x" << c.h;
        EXPECT_EQ (layout.searchBox, c.searchBox) << c.w << "x" << c.h;
        EXPECT_EQ (layout.table, c.table) << c.w << "x" << c.h;
        if (!c.wide)
            EXPECT_EQ (layout.columns, c.table);
    }
}

//==============================================================================
class SearchLayoutFixture : public LibraryViewTest
{
protected:
    // The preset list of a processor name is the program's, shared by every test of this suite.
    void SetUp() override
    {
        LibraryViewTest::SetUp();
        owner.getPresetIndex().removeAllChildren (nullptr);
    }

    void TearDown() override
    {
        owner.getPresetIndex().removeAllChildren (nullptr);
        LibraryViewTest::TearDown();
    }

    void addPresets (int count, const juce::String& pack = "Acid")
    {
        auto index = owner.getPresetIndex();
        for (int i = 0; i < count; ++i)
            index.appendChild (record ("Preset " + juce::String (i), pack, {{"id", 1000 + i}}), nullptr);
    }

    static bool settle (SearchLayout& panel)
    {
        return pumpUntil ([&panel] { return !panel.isSearching(); }, 20000);
    }

    static void type (SearchLayout& panel, const juce::String& text)
    {
        panel.getSearchBox().setText (text, juce::sendNotificationSync);
    }

    RecordingOwner owner;
};

TEST_F (SearchLayoutFixture, EachSearchHandsOverAFreshTreeThatTheTableFollows)
{
    addPresets (3);
    auto index = owner.getPresetIndex();
    index.appendChild (record ("Dub Siren", "Dub", {{"id", 5}}), nullptr);

    SearchLayout panel (&owner);
    panel.setSize (900, 300); // wide: only the table shows results
    ASSERT_TRUE (settle (panel));
    EXPECT_TRUE (panel.getTable().isVisible());
    EXPECT_FALSE (panel.getResultColumns().isVisible());
    EXPECT_EQ (filingOf (panel.getResultsTree())["All"].size(), 4);
    EXPECT_EQ (panel.getTable().getRows().getNumChildren(), 4);

    const auto before = panel.getResultsTree();
    type (panel, "SIREN");
    EXPECT_EQ (panel.getSearchQuery().search, "SIREN");
    ASSERT_TRUE (settle (panel));
    EXPECT_NE (panel.getResultsTree(), before);
    EXPECT_EQ (filingOf (panel.getResultsTree()), (Filing{{"All", {"Dub Siren"}}, {"Dub", {"Dub Siren"}}}));
    EXPECT_EQ (panel.getTable().getRows().getNumChildren(), 1);
    renderOnWindow (panel, "search_layout_wide");

    // The placeholder, in any letter case, empties the search; a second time does nothing.
    type (panel, "SEARCH");
    EXPECT_TRUE (panel.getSearchQuery().search.isEmpty());
    ASSERT_TRUE (settle (panel));
    EXPECT_EQ (filingOf (panel.getResultsTree())["All"].size(), 4);
    const auto emptied = panel.getResultsTree();
    type (panel, "search");
    EXPECT_FALSE (panel.isSearching());
    EXPECT_EQ (panel.getResultsTree(), emptied);
}

TEST_F (SearchLayoutFixture, AKeystrokeShowsItsMatchesAndHiddenColumnsCatchUpWhenShown)
{
    addPresets (3);
    owner.getPresetIndex().appendChild (record ("Dub Siren", "Dub", {{"id", 5}}), nullptr);

    SearchLayout panel (&owner);
    panel.setSize (900, 300);
    ASSERT_TRUE (settle (panel));

    juce::StringArray shownRows;
    panel.onResultsShown = [&]
    {
        for (int i = 0; i < panel.getTable().getNumRows(); ++i)
            shownRows.add (panel.getTable().getRow (i)["name"].toString());
    };
    type (panel, "siren");
    ASSERT_TRUE (settle (panel));
    EXPECT_EQ (shownRows, juce::StringArray ("Dub Siren"));
    EXPECT_EQ (panel.getTable().getRows(), BrowserResults::getRows (BrowserResults::findPack (
                                               panel.getResultsTree().getChildWithName ("packs"), "All")))
        << "the table follows the results tree once it has arrived";

    // The columns were hidden while the table showed the search: shown, they show it too.
    auto& columns = panel.getResultColumns();
    panel.setSize (442, 666);
    EXPECT_TRUE (columns.isVisible());
    EXPECT_EQ (columns.getResultsTree(), panel.getResultsTree());
    ASSERT_EQ (columns.getPresetColumn().getNumRows(), 1);
    ASSERT_NE (columns.getPresetColumn().getItemForRow (0), nullptr);
    EXPECT_EQ (columns.getPresetColumn().getItemForRow (0)->item["name"].toString(), "Dub Siren");
}

TEST_F (SearchLayoutFixture, EachKeystrokeInTheOpenBoxSearchesWithoutClosingIt)
{
    addPresets (3);
    owner.getPresetIndex().appendChild (record ("Dub Siren", "Dub", {{"id", 5}}), nullptr);

    SearchLayout panel (&owner);
    panel.setSize (900, 300);
    ASSERT_TRUE (settle (panel));

    int shown = 0;
    panel.onResultsShown = [&shown] { ++shown; };

    // What the open editor does on a keystroke while it has the focus: its text, then its callback.
    auto& box = panel.getSearchBox();
    box.showEditor();
    auto* editor = box.getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    ASSERT_NE (editor->onTextChange, nullptr) << "the panel follows the typing";

    for (const auto* text : {"s", "si", "siren"})
    {
        editor->setText (text, false);
        editor->onTextChange();
    }
    EXPECT_EQ (panel.getSearchQuery().search, "siren");
    ASSERT_TRUE (settle (panel));
    EXPECT_GE (shown, 1);
    EXPECT_EQ (filingOf (panel.getResultsTree()), (Filing{{"All", {"Dub Siren"}}, {"Dub", {"Dub Siren"}}}))
        << filingOf (panel.getResultsTree())["All"].joinIntoString (", ");
    EXPECT_EQ (box.getCurrentTextEditor(), editor) << "typing leaves the box open";
}

TEST_F (SearchLayoutFixture, KeystrokesDuringAPassLeaveOnlyTheLastSearchShown)
{
    addPresets (20000);
    auto index = owner.getPresetIndex();
    index.appendChild (record ("Needle", "Dub", {{"id", 5}}), nullptr);

    SearchLayout panel (&owner);
    panel.setSize (442, 666);

    // Each keystroke starts a pass and returns; earlier passes give up or are dropped.
    for (const auto* text : {"n", "ne", "nee", "need", "needl", "needle"})
        type (panel, text);

    ASSERT_TRUE (settle (panel));
    EXPECT_EQ (filingOf (panel.getResultsTree()), (Filing{{"All", {"Needle"}}, {"Dub", {"Needle"}}}));
}

class SamplePlayerOwner : public RecordingOwner
{
public:
    const juce::String getName() const override { return "Sample Player"; }
};

TEST_F (SearchLayoutFixture, ScanSearchAndMergeRunTogetherCleanly)
{
    auto samples = library().getSection ("Samples");
    ASSERT_TRUE (samples.isValid());

    SamplePlayerOwner player;
    SearchLayout panel (&player); // audio clips: searches the library's "Samples"
    panel.setSize (442, 666);
    ASSERT_EQ (panel.getSearchQuery().kind, SearchQuery::audioClips);

    // A scanner adds records under the library's lock on its own thread while the user types and
    // answers are merged.
    std::atomic<bool> scanning{true};
    std::thread scanner (
        [&]
        {
            for (int i = 0; i < 3000 && scanning; ++i)
            {
                const juce::ScopedLock sl (library().getLock());
                samples.appendChild (record ("Clip " + juce::String (i), "Scanned", {{"id", i}}), nullptr);
            }
        });

    juce::ValueTree answer ("response");
    answer.getOrCreateChildWithName ("clips", nullptr)
        .appendChild (record ("Web Clip", "Web", {{"id", 99999}}), nullptr);

    for (int round = 0; round < 30; ++round)
    {
        type (panel, "clip " + juce::String (round % 7));
        panel.mergeOnlineResults (answer.createCopy());
        pumpMessages (5);
    }

    scanning = false;
    scanner.join();
    type (panel, "clip");
    ASSERT_TRUE (settle (panel));
    panel.mergeOnlineResults (answer.createCopy());

    const auto filing = filingOf (panel.getResultsTree());
    EXPECT_EQ (filing.at ("Scanned").size(), samples.getNumChildren());
    EXPECT_EQ (filing.at ("Web"), juce::StringArray ("Web Clip"));
    EXPECT_EQ (filing.at ("All").size(), samples.getNumChildren() + 1);
}

TEST_F (SearchLayoutFixture, DoubleClickedTableRowLoadsItsPreset)
{
    addPresets (2);
    SearchLayout panel (&owner);
    ASSERT_TRUE (settle (panel));

    panel.getTable().setFocusedItem (record ("Preset 1", "Acid"), false);
    panel.changeListenerCallback (&panel.getTable());
    EXPECT_EQ (owner.loadedPresets, juce::StringArray ("Preset 1"));

    // A row without a name loads nothing.
    panel.getTable().setFocusedItem (juce::ValueTree ("preset"), false);
    panel.changeListenerCallback (&panel.getTable());
    EXPECT_EQ (owner.loadedPresets.size(), 1);
}

//==============================================================================
class AudioOwner : public RecordingOwner
{
public:
    AudioOwner() { showsAudioContent = true; }
};

TEST_F (SearchLayoutFixture, BrowserOpensNarrowWithColumnsAndOffersAudioOnlyForAudioProcessors)
{
    addPresets (12, "Acid");
    addPresets (3, "Dub");

    PresetBrowserLayout browser (owner);
    EXPECT_EQ (browser.getBounds().getWidth(), 450);
    EXPECT_EQ (browser.getBounds().getHeight(), 700);
    EXPECT_EQ (browser.getSearchPanel().getBounds(), juce::Rectangle<int> (4, 30, 442, 666));
    EXPECT_TRUE (browser.getSearchPanel().getResultColumns().isVisible());
    EXPECT_FALSE (browser.getSearchPanel().getTable().isVisible());
    EXPECT_FALSE (browser.getSearchPanel().getModeButton().isVisible());
    EXPECT_FALSE (browser.getDetailsBox().isVisible());
    EXPECT_EQ (PresetBrowserLayout::titleFor (owner), "Test Gain Presets");

    ASSERT_TRUE (settle (browser.getSearchPanel()));
    pumpMessages (200);
    renderToPng (browser, "preset_browser");

    AudioOwner audio;
    PresetBrowserLayout audioBrowser (audio);
    EXPECT_TRUE (audioBrowser.getSearchPanel().getModeButton().isVisible());
    ASSERT_TRUE (settle (audioBrowser.getSearchPanel()));
    renderToPng (audioBrowser, "preset_browser_audio");
}

TEST_F (SearchLayoutFixture, BrowserWindowClosesWhenItsProcessorGoes)
{
    ignoreXErrors();
    auto doomed = std::make_unique<RecordingOwner>();
    auto window = PresetBrowserLayout::open (*doomed);
    ASSERT_NE (window.getComponent(), nullptr);
    EXPECT_EQ (window->getTitle(), "Test Gain Presets");

    juce::Component::SafePointer<PresetBrowserLayout> browser (
        dynamic_cast<PresetBrowserLayout*> (window->getContent()));
    ASSERT_NE (browser, nullptr);
    ASSERT_TRUE (settle (browser->getSearchPanel()));

    // The processor may close its windows as it goes; else the browser's check finds it gone.
    doomed.reset();
    if (browser != nullptr)
        browser->timerCallback();
    EXPECT_TRUE (pumpUntil ([&] { return window.getComponent() == nullptr; }));
}
} // namespace SearchLayoutTests
