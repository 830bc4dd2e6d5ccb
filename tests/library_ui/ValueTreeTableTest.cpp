#include "library_ui/ValueTreeTable.h"
#include "library_ui/CellComponent.h"

#include "tests/library_ui/LibraryViewTestSupport.h"

#include <atomic>
#include <thread>

using namespace gravik::test;

namespace ValueTreeTableTest
{
juce::ValueTree rowsNamed (std::initializer_list<std::pair<const char*, const char*>> namesAndUsers)
{
    juce::ValueTree rows ("rows");
    for (auto [name, user] : namesAndUsers)
        rows.appendChild (juce::ValueTree ("preset", {{"name", name}, {"user_name", user}}), nullptr);
    return rows;
}

juce::String namesOf (const juce::ValueTree& rows)
{
    juce::StringArray names;
    for (const auto& row : rows)
        names.add (row["name"].toString());
    return names.joinIntoString (",");
}

class TableTest : public LibraryViewTest
{
};
} // namespace ValueTreeTableTest

using ValueTreeTableTest::TableTest;

TEST_F (TableTest, OpeningKeepsTheOrderAndTheSameColumnTwiceReverses)
{
    auto rows = ValueTreeTableTest::rowsNamed ({{"b", "zed"}, {"c", "amy"}, {"a", "kim"}});
    for (auto [index, pack] : {std::pair (0, "p1"), std::pair (1, "p2"), std::pair (2, "p3")})
        rows.getChild (index).setProperty ("pack", pack, nullptr);

    // Made over rows, the table heads its columns with their properties and marks the first sorted.
    ValueTreeTable table (rows);
    table.setBounds (0, 0, 300, 200);
    pumpMessages (100);
    EXPECT_EQ (ValueTreeTableTest::namesOf (rows), "b,c,a") << "opening a table sorts nothing";

    table.setColumns ({"name", "user_name", "pack"});

    // Column 1 is the last sort column from the start: choosing it reverses the direction.
    table.sortOrderChanged (1, true);
    EXPECT_EQ (ValueTreeTableTest::namesOf (rows), "c,b,a");
    table.sortOrderChanged (1, true);
    EXPECT_EQ (ValueTreeTableTest::namesOf (rows), "a,b,c");

    // Another column keeps the direction, whatever the header's arrow says.
    table.sortOrderChanged (3, false);
    EXPECT_EQ (ValueTreeTableTest::namesOf (rows), "b,c,a");
    table.sortOrderChanged (3, true);
    EXPECT_EQ (ValueTreeTableTest::namesOf (rows), "a,c,b");
}

TEST_F (TableTest, ARowListSortsAsAListAndFollowingATreeAgainDropsIt)
{
    // Rows shared with somebody else's tree (as the search panel's matches share its snapshot's).
    const auto source = ValueTreeTableTest::rowsNamed ({{"b", "zed"}, {"c", "amy"}, {"a", "kim"}});
    const auto before = source.createCopy();
    std::vector<juce::ValueTree> list (source.begin(), source.end());

    ValueTreeTable table (juce::ValueTree ("rows"));
    table.setBounds (0, 0, 300, 200);
    pumpMessages (100); // the header's first announcement sorts nothing
    table.setRowList (list);
    EXPECT_FALSE (table.getRows().isValid());
    ASSERT_EQ (table.getNumRows(), 3);
    EXPECT_EQ (table.getRow (0), source.getChild (0)) << "shown as they are, not copied";
    EXPECT_EQ (table.getTable().getHeader().getNumColumns (false), 2) << "columns from the first row";

    // Sorting reorders what the table shows and leaves the rows' own tree as it was (column 1 is
    // the last sort column from the start: choosing it reverses).
    table.setColumns ({"name", "user_name"});
    table.sortOrderChanged (1, true);
    juce::StringArray shown;
    for (int i = 0; i < table.getNumRows(); ++i)
        shown.add (table.getRow (i)["name"].toString());
    EXPECT_EQ (shown.joinIntoString (","), "c,b,a");
    EXPECT_TRUE (source.isEquivalentTo (before));

    // A click focuses a copy of the row at its shown place.
    table.setFocusedItem (source.getChild (0), false);
    EXPECT_EQ (table.getTable().getSelectedRow (0), 1);
    EXPECT_NE (table.focusedItem.getChild (0), source.getChild (0));
    EXPECT_EQ (table.getRow (7), juce::ValueTree());

    // Back to a tree: its children are the rows, and rows added to it show.
    auto tree = ValueTreeTableTest::rowsNamed ({{"x", "xi"}});
    table.setRows (tree);
    EXPECT_EQ (table.getNumRows(), 1);
    tree.appendChild (juce::ValueTree ("preset", {{"name", "y"}}), nullptr);
    EXPECT_EQ (table.getNumRows(), 2);
    EXPECT_EQ (table.getRow (1)["name"].toString(), "y");
}

TEST_F (TableTest, FocusHoldsACopyAndOnlyADoubleClickTellsTheOwner)
{
    auto rows = ValueTreeTableTest::rowsNamed ({{"a", "amy"}, {"b", "bob"}});
    ValueTreeTable table (rows);
    table.setBounds (0, 0, 300, 200);

    struct Counter : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
        int count = 0;
    } doubleClicks;
    table.addChangeListener (&doubleClicks);

    table.setFocusedItem (rows.getChild (1), false);
    ASSERT_EQ (table.focusedItem.getNumChildren(), 1);
    auto focused = table.focusedItem.getChild (0);
    EXPECT_TRUE (focused.isEquivalentTo (rows.getChild (1)));
    EXPECT_NE (focused, rows.getChild (1));
    EXPECT_EQ (table.getTable().getSelectedRow (0), 1);

    focused.setProperty ("name", "changed", nullptr);
    EXPECT_EQ (rows.getChild (1)["name"].toString(), "b") << "the copy is the table's own";

    table.setFocusedItem (rows.getChild (0), true);
    pumpUntil ([&] { return doubleClicks.count > 0; }, 2000);
    EXPECT_EQ (doubleClicks.count, 1);
    EXPECT_EQ (table.focusedItem.getNumChildren(), 1);

    // A tree that is no row of the table is focused but selects nothing.
    table.setFocusedItem (juce::ValueTree ("preset", {{"name", "elsewhere"}}), false);
    EXPECT_EQ (table.getTable().getNumSelectedRows(), 0);
    table.removeChangeListener (&doubleClicks);
}

TEST_F (TableTest, AnEmptyTreeTakesItsColumnsFromTheFirstRowAddedOnAnyThread)
{
    juce::ValueTree rows ("rows");
    ValueTreeTable table (rows);
    table.setBounds (0, 0, 300, 200);
    EXPECT_EQ (table.getTable().getHeader().getNumColumns (false), 0);

    // The search thread files rows while it holds the browser lock, and the message thread may be
    // waiting for that lock: the table must never make the filing thread wait for the message thread.
    std::atomic<bool> locked{false}, done{false};
    std::thread filer (
        [&]
        {
            const juce::ScopedLock sl (BrowserResults::getBrowserLock());
            locked = true;
            juce::Thread::sleep (50);
            rows.appendChild (juce::ValueTree ("clip", {{"name", "Kick"}, {"bpm", 120}, {"user_name", "dj"}}), nullptr);
            done = true;
        });

    while (!locked)
        juce::Thread::yield();

    // The message thread takes the lock without running its loop meanwhile.
    bool gotLock = false;
    for (int i = 0; i < 500 && !gotLock; ++i)
    {
        gotLock = BrowserResults::getBrowserLock().tryEnter();
        if (!gotLock)
            juce::Thread::sleep (10);
    }
    if (gotLock)
        BrowserResults::getBrowserLock().exit();
    else
        pumpUntil ([&] { return done.load(); }, 10000); // let a waiting filer go before joining it

    filer.join();
    EXPECT_TRUE (gotLock) << "the filing thread waited for the message thread while holding the lock";

    ASSERT_TRUE (pumpUntil ([&] { return table.getTable().getHeader().getNumColumns (false) == 3; }));
    auto& header = table.getTable().getHeader();
    EXPECT_EQ (header.getColumnName (header.getColumnIdOfIndex (0, false)), "user");
    EXPECT_EQ (header.getColumnName (header.getColumnIdOfIndex (2, false)), "name");
    EXPECT_EQ (table.getNumRows(), 1);
}

TEST_F (TableTest, TheBottomOfTheListAsksForTheNextPageOnlyWhenTheClientIsIdle)
{
    auto& query = libraryClient().getSearchQuery();
    query.kind = SearchQuery::presets;
    query.search = "kick";
    query.page = 1;
    query.pages = 3;

    // The second page's answer stalls, so the client stays busy until it is released.
    auto stalled = Answer::json (R"({"presets":[],"pagination":{"page":2,"pages":3}})");
    stalled.stallBody = true;
    service.setAnswer ("presets/get_presets/", stalled);

    juce::ValueTree rows ("rows");
    for (int i = 0; i < 100; ++i)
        rows.appendChild (juce::ValueTree ("preset", {{"name", "Preset " + juce::String (i)}}), nullptr);

    // The library asks for its pack list when it is made: let that go first.
    ASSERT_TRUE (
        pumpUntil ([&] { return !libraryClient().isWorking() && libraryClient().getNumQueuedRequests() == 0; }));

    ValueTreeTable table (rows);
    table.setColumns ({"name", "user_name"});
    table.setBounds (0, 0, 400, 300);
    table.getTable().updateContent();

    auto* viewport = table.getTable().getViewport();
    const auto range = viewport->getViewedComponent()->getHeight() - viewport->getViewHeight();
    ASSERT_GT (range, 0);

    const auto scrollToEnd = [&] { viewport->setViewPosition (0, range); };
    scrollToEnd();
    ASSERT_TRUE (table.isAtBottom());

    table.mouseWheelMove (mouseAt (table, {10.0f, 10.0f}, {10.0f, 10.0f}), {});
    EXPECT_EQ (query.page, 2);
    EXPECT_EQ (viewport->getViewPositionY(), juce::roundToInt (0.95 * range)) << "the view moves back to 95 %";
    ASSERT_TRUE (pumpUntil ([&] { return libraryClient().isWorking(); }));

    scrollToEnd();
    table.mouseWheelMove (mouseAt (table, {10.0f, 10.0f}, {10.0f, 10.0f}), {});
    EXPECT_EQ (query.page, 2) << "no next page while a request runs";

    service.releaseStalled();
    ASSERT_TRUE (
        pumpUntil ([&] { return !libraryClient().isWorking() && libraryClient().getNumQueuedRequests() == 0; }));

    // On the last page only the view moves.
    query.page = 3;
    const auto sent = service.getRequestsTo ("presets/get_presets/").size();
    scrollToEnd();
    table.mouseWheelMove (mouseAt (table, {10.0f, 10.0f}, {10.0f, 10.0f}), {});
    pumpMessages (200);
    EXPECT_EQ (query.page, 3);
    EXPECT_EQ (service.getRequestsTo ("presets/get_presets/").size(), sent);
    EXPECT_EQ (viewport->getViewPositionY(), juce::roundToInt (0.95 * range));
}

TEST_F (TableTest, DragsCarryWebAddressesInsideAndLocalFilesOutside)
{
    const auto localFile = roots.user ("Samples/kick.wav").getFullPathName();
    const struct
    {
        juce::ValueTree row;
        juce::String inside, outside;
    } cases[] = {
        {juce::ValueTree ("r", {{"download_link", "https://veltrin.example/a.wav"}}), "https://veltrin.example/a.wav",
         ""},
        {juce::ValueTree ("r", {{"path", localFile}, {"download_link", "https://veltrin.example/a.wav"}}), "",
         localFile},
        {juce::ValueTree ("r", {{"path", "Samples/kick.wav"}}), "", ""},
        {juce::ValueTree ("r", {{"name", "nothing"}}), "", ""},
    };

    for (const auto& c : cases)
    {
        juce::ValueTree rows ("rows");
        rows.appendChild (c.row, nullptr);
        ValueTreeTable table (rows);

        juce::SparseSet<int> selected;
        selected.addRange ({0, 1});
        EXPECT_EQ (table.getDragSourceDescription (selected).toString(), c.inside) << c.row.toXmlString();
        EXPECT_EQ (ValueTreeTable::externalDragFileOf (c.row), c.outside) << c.row.toXmlString();
        EXPECT_TRUE (table.getDragSourceDescription ({}).isVoid());
    }
}

TEST_F (TableTest, ColumnsChosenAfterOpeningGetCellsOfTheirOwnKeys)
{
    auto rows = ValueTreeTableTest::rowsNamed ({{"a", "amy"}, {"b", "bob"}});
    ValueTreeTable table (rows); // columns "name", "user_name" from the first row
    table.setBounds (0, 0, 300, 200);
    table.getTable().updateContent();

    table.setColumns ({"user_name", "name"});
    table.getTable().updateContent();

    auto* cell = dynamic_cast<CellComponent*> (table.getTable().getCellComponent (1, 0));
    ASSERT_NE (cell, nullptr);
    EXPECT_EQ (cell->columnKey, "user");
    EXPECT_EQ (cell->getDisplayText(), "Amy");
}

TEST_F (TableTest, RendersTheResultsOfAGeneratedLibrary)
{
    const auto results = GeneratedLibrary::makeResults (service.getBaseAddress(), roots.user ("Samples"));
    const auto all = BrowserResults::getRows (BrowserResults::findPack (results.getChildWithName ("packs"), "All"));
    ASSERT_EQ (all.getNumChildren(), 200);

    ValueTreeTable table (all);
    table.setColumns ({"name", "user_name", "pack_name", "length"});
    table.setBounds (0, 0, 470, 414);
    table.getTable().updateContent();
    table.setFocusedItem (all.getChild (3), false);
    pumpMessages (50);

    renderOnWindow (table, "library_ui_table_200_records");
}
