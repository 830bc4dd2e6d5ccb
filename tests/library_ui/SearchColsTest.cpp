/*
 * Checks the browser's two columns, packs as tiles on the left and the chosen pack's presets or
 * clips as rows on the right, both built from one results tree. The tree is shared with search
 * threads, so whoever changes it while a view follows it from another thread holds the browser
 * lock, and the columns catch up in a refresh on the message thread. Tests either call that
 * refresh themselves or pump until it has come. Only rows in sight have views, so a row has to be
 * looked up again after scrolling or a refresh.
 */
#include "library_ui/SearchCols.h"
#include "library_ui/PackItem.h"
#include "library_ui/PresetItem.h"

#include "tests/library_ui/LibraryViewTestSupport.h"

#include <atomic>
#include <stdexcept>
#include <thread>

using namespace gravik::test;

namespace SearchColsTest
{
/** A results tree with the packs given, each with that many rows. */
juce::ValueTree resultsWith (std::initializer_list<std::pair<const char*, int>> packsAndRows)
{
    // Packs get the ids 1, 2, 3 in order and rows the names "Crate 0", "Crate 1" and so on. Each
    // pack is appended without looking for its name, so a test can ask for the same name twice.
    juce::ValueTree results ("Results");
    auto packs = BrowserResults::getOrCreatePacks (results);
    int id = 1;
    for (auto [name, numRows] : packsAndRows)
    {
        juce::ValueTree pack ("pack", {{"name", name}, {"id", id++}});
        auto rows = BrowserResults::getOrCreateRows (pack);
        for (int i = 0; i < numRows; ++i)
            rows.appendChild (
                juce::ValueTree ("preset", {{"name", juce::String (name) + " " + juce::String (i)}, {"pack", name}}),
                nullptr);
        packs.appendChild (pack, nullptr);
    }
    return results;
}

class ColumnsTest : public LibraryViewTest
{
protected:
    void SetUp() override
    {
        LibraryViewTest::SetUp();
        // The library asks for its pack list when it is made: let that go first.
        ASSERT_TRUE (
            pumpUntil ([&] { return !libraryClient().isWorking() && libraryClient().getNumQueuedRequests() == 0; }));
        // Made only when the library client is idle, so that the requests and the isWorking()
        // state a test sees are of its own making.
        view = std::make_unique<SearchCols> (&owner);
        view->setBounds (0, 0, 442, 642);
    }

    // The view goes first, while the services made by the base class are still there.
    void TearDown() override
    {
        view.reset();
        LibraryViewTest::TearDown();
    }

    SearchCols::PackColumn& packs() { return view->getPackColumn(); }
    SearchCols::PresetColumn& rows() { return view->getPresetColumn(); }

    /** The view of a row in sight. */
    SearchCols::PresetColumn::PresetItem& row (int index)
    {
        auto* item = rows().getItemForRow (index);
        // The method returns a reference, so it cannot use an ASSERT, which returns void.
        // GoogleTest reports the exception as a failure of the test.
        if (item == nullptr)
            throw std::runtime_error ("row " + std::to_string (index) + " has no view in sight");
        return *item;
    }

    // Calls both handlers by hand with one event, first the component's and then the view's. x
    // matters on a row, where the right end is for downloading.
    void click (juce::Component& c, float x = 5.0f, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        const auto e = mouseAt (c, {x, 5.0f}, {x, 5.0f}, mods);
        c.mouseDown (e);
        view->mouseDown (e);
    }

    // Goes to the view alone; the event carries the component that was hit, which tells the view
    // the row.
    void doubleClick (juce::Component& c)
    {
        const auto e = mouseAt (c, {40.0f, 5.0f}, {40.0f, 5.0f}, juce::ModifierKeys::leftButtonModifier, 2);
        view->mouseDoubleClick (e);
    }

    // Declared before the view that holds a pointer to it, so it is destroyed after the view.
    RecordingOwner owner;
    std::unique_ptr<SearchCols> view;
};
} // namespace SearchColsTest

using SearchColsTest::ColumnsTest;
using SearchColsTest::resultsWith;

TEST (SearchColsLayout, TilesAndRowsStackAsTheColumnsSay)
{
    int height = 0;
    // The selected tile is as high as it is wide, the others half that, with gaps of 2: 180 + 2 =
    // 182, then 182 + 90 + 2 = 274.
    const auto tiles = SearchCols::PackColumn::tileBounds (180, {true, false, false}, height);
    ASSERT_EQ (tiles.size(), 3u);
    EXPECT_EQ (tiles[0], juce::Rectangle<int> (0, 0, 180, 180));
    EXPECT_EQ (tiles[1], juce::Rectangle<int> (0, 182, 180, 90));
    EXPECT_EQ (tiles[2], juce::Rectangle<int> (0, 274, 180, 90));
    EXPECT_EQ (height, 364 + 2 + 16) << "16 pixels below the last tile's gap";

    // Rows take 24 pixels each, 20 for the row and 4 for the gap. Three rows end at 72, the button
    // starts 8 lower at 80 and is 20 high, and 16 more make 116.
    EXPECT_EQ (SearchCols::PresetColumn::heightFor (3), 116);
    EXPECT_EQ (SearchCols::PresetColumn::moreButtonBounds (3, 200), juce::Rectangle<int> (0, 80, 200, 20));
    EXPECT_EQ (SearchCols::PresetColumn::rowBounds (2, 200), juce::Rectangle<int> (0, 48, 200, 20));
}

TEST (SearchColsLayout, MoreShowsForAnotherPackOrPagesLeft)
{
    // The stored search is for pack 4 and stands on page 1 of 3. In the calls below the first
    // argument is the selected pack's id, -1 for All, and the last says whether the list can
    // scroll.
    SearchQuery query;
    query.packId = 4;
    query.page = 1;
    query.pages = 3;

    EXPECT_TRUE (SearchCols::shouldShowMoreButton (7, query, true)) << "another pack than the search's";
    EXPECT_FALSE (SearchCols::shouldShowMoreButton (-1, query, true)) << "the All pack of a pack search";
    EXPECT_TRUE (SearchCols::shouldShowMoreButton (4, query, false)) << "this pack, pages left, nothing to scroll";
    EXPECT_FALSE (SearchCols::shouldShowMoreButton (4, query, true)) << "scrolling pages by itself";

    query.search = "crab";
    // With a text search the All pack has pages of its own, so the button shows there even though
    // the list scrolls.
    EXPECT_TRUE (SearchCols::shouldShowMoreButton (-1, query, true)) << "a text search with pages left";
    query.page = 3;
    EXPECT_FALSE (SearchCols::shouldShowMoreButton (-1, query, true)) << "the last page";
}

TEST_F (ColumnsTest, TheColumnsFollowTheResultsTree)
{
    auto results = resultsWith ({{"Vinyl Cuts", 3}, {"Crab Chops", 2}, {"Vinyl Cuts", 5}});
    // An empty tree first: the columns must cope with results that have no "packs" child yet.
    view->setResultsTree (juce::ValueTree ("Results"));
    view->refreshColumns();
    EXPECT_TRUE (packs().tiles.isEmpty()) << "no packs, nothing shown";

    view->setResultsTree (results);
    view->refreshColumns();
    ASSERT_EQ (packs().tiles.size(), 2) << "a pack name has one tile";
    EXPECT_TRUE (packs().tiles[0]->selected) << "the first tile is selected when none is";
    EXPECT_EQ (packs().tiles[0]->getHeight(), packs().tiles[0]->getWidth());
    EXPECT_EQ (packs().tiles[1]->getHeight(), packs().tiles[1]->getWidth() / 2);
    // The rows are those of the first "Vinyl Cuts"; the five of the second pack of that name are
    // not added.
    EXPECT_EQ (rows().getNumRows(), 3);
    EXPECT_EQ (rows().getHeight(), 116);
    EXPECT_EQ (rows().moreButton.getY(), 80);

    // Packs and rows filed later, from the search thread under the browser lock, come in.
    std::thread filer (
        [&]
        {
            const juce::ScopedLock sl (BrowserResults::getBrowserLock());
            auto packsTree = results.getChildWithName ("packs");
            packsTree.appendChild (juce::ValueTree ("pack", {{"name", "Tear Drops"}, {"id", 9}}), nullptr);
            BrowserResults::getRows (packsTree.getChild (0))
                .appendChild (juce::ValueTree ("preset", {{"name", "late"}, {"pack", "Vinyl Cuts"}}), nullptr);
        });
    // Joined before any message is pumped, so both changes are complete when the columns next look
    // at the tree.
    filer.join();
    // No refreshColumns() here: the columns have to notice the change of the tree by themselves.
    ASSERT_TRUE (pumpUntil ([&] { return packs().tiles.size() == 3 && rows().getNumRows() == 4; }));
    // The late row comes after the three that were there, at index 3.
    EXPECT_EQ (row (3).item["name"].toString(), "late");

    // A fresh search: both columns start again.
    view->setResultsTree (resultsWith ({{"Boom Bap", 1}}));
    EXPECT_TRUE (packs().tiles.isEmpty());
    EXPECT_TRUE (rows().getNumRows() == 0);
    view->refreshColumns();
    EXPECT_EQ (packs().tiles.size(), 1);
}

TEST_F (ColumnsTest, ClickingTilesAndRowsSelectsThem)
{
    auto results = resultsWith ({{"Vinyl Cuts", 3}, {"Crab Chops", 2}});
    // This pack has no list of rows at all, unlike one whose list is empty.
    BrowserResults::getOrCreatePacks (results).appendChild (juce::ValueTree ("pack", {{"name", "Empty"}, {"id", 5}}),
                                                            nullptr);
    view->setResultsTree (results);
    view->refreshColumns();
    ASSERT_EQ (packs().tiles.size(), 3);

    click (*packs().tiles[1]);
    EXPECT_TRUE (packs().tiles[1]->selected);
    EXPECT_FALSE (packs().tiles[0]->selected);
    EXPECT_EQ (rows().getNumRows(), 2);
    EXPECT_TRUE (rows().moreButton.isVisible()) << "another pack than the stored search's";

    // row() is called afresh for each check, as the view that shows a row can change.
    click (row (1));
    EXPECT_TRUE (row (1).selected);
    EXPECT_EQ (rows().selectedRow["name"].toString(), "Crab Chops 1");

    // A pack with neither presets nor clips leaves the rows on screen and clears the row selection.
    click (*packs().tiles[2]);
    EXPECT_EQ (rows().getNumRows(), 2);
    EXPECT_FALSE (rows().selectedRow.isValid());
    EXPECT_EQ (view->getPresetViewport().getViewPositionY(), 0);

    // The property menu is for staff only.
    click (*packs().tiles[0], 5.0f, juce::ModifierKeys::rightButtonModifier);
    // dismissAllActiveMenus() returns true if a menu was open, so false means the right click
    // opened none for this user.
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus());

    const auto menu = SearchCols::createPropertiesMenu (results.getChildWithName ("packs").getChild (0));
    juce::StringArray items;
    // The iterator goes into sub-menus too. The "presets" one adds no entries, as that child has
    // no properties and the rows below it are not listed.
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        items.add (it.getItem().text);
    EXPECT_EQ (items.joinIntoString ("|"), "presets|name : Vinyl Cuts|id : 1")
        << "a sub-menu per child, of its properties";

    const auto rowMenu = SearchCols::createPropertiesMenu (
        BrowserResults::getRows (results.getChildWithName ("packs").getChild (0)).getChild (0));
    // One entry each for the row's name and pack.
    EXPECT_EQ (rowMenu.getNumItems(), 2);
}

TEST_F (ColumnsTest, ALongListHasViewsOnlyForTheRowsInSightAndTheyFollowScrolling)
{
    view->setResultsTree (resultsWith ({{"Crate", 10000}}));
    view->refreshColumns();
    ASSERT_EQ (rows().getNumRows(), 10000);
    EXPECT_EQ (rows().getHeight(), SearchCols::PresetColumn::heightFor (10000));
    EXPECT_EQ (rows().moreButton.getY(), 24 * 10000 + 8);

    // Rows that a view at a multiple of 24 can show, the last one perhaps in part: a height of 610
    // gives 25 + 1 = 26. The positions scrolled to below are multiples of 24 for this reason.
    const auto inSight = view->getPresetViewport().getHeight() / 24 + 1;
    const auto expectRowsInSight = [&] (int first)
    {
        // Hidden children are left out, since a view without a row may be kept for later use. The
        // limit below counts those as well and allows one to spare.
        int visibleViews = 0;
        for (auto* child : rows().getChildren())
            if (child != &rows().moreButton && child->isVisible())
                ++visibleViews;
        EXPECT_EQ (visibleViews, inSight) << "from row " << first;
        EXPECT_LE (rows().getNumRowViews(), inSight + 1);

        for (int i = first; i < first + inSight; ++i)
        {
            auto* shown = rows().getItemForRow (i);
            ASSERT_NE (shown, nullptr) << i;
            // Item, place and selection must all fit the row shown now; a view that was passed on
            // and only partly updated fails one of the three.
            EXPECT_EQ (shown->item["name"].toString(), "Crate " + juce::String (i));
            EXPECT_EQ (shown->getBounds(), SearchCols::PresetColumn::rowBounds (i, rows().getWidth()));
            // Trees are equal only when they are the same node, so a row with the same text would
            // not count as the selected one.
            EXPECT_EQ (shown->selected, shown->item == rows().selectedRow) << i;
        }
        EXPECT_EQ (rows().getItemForRow (first + inSight), nullptr);
    };
    expectRowsInSight (0);

    // Views passed on to other rows keep the selection with its row, and clicks and double clicks
    // reach the row a view shows now.
    click (row (3));
    ASSERT_EQ (rows().selectedRow["name"].toString(), "Crate 3");

    auto& viewport = view->getPresetViewport();
    // 5000 * 24 = 120000 puts row 5000 at the top, far enough that no row from before is still in
    // sight.
    viewport.setViewPosition (0, 5000 * 24);
    expectRowsInSight (5000);
    EXPECT_EQ (rows().getItemForRow (3), nullptr);

    // This also takes the selection from row 3, which is checked after scrolling back.
    click (row (5001));
    EXPECT_EQ (rows().selectedRow["name"].toString(), "Crate 5001");
    // The kind of the stored search decides what a double click does; for presets it loads by
    // name.
    libraryClient().getSearchQuery().kind = SearchQuery::presets;
    doubleClick (row (5002));
    EXPECT_EQ (owner.loadedPresets, juce::StringArray ("Crate 5002"));

    viewport.setViewPosition (0, 0);
    expectRowsInSight (0);
    EXPECT_FALSE (row (3).selected);

    // A list that shrinks leaves no view on a row that is gone.
    view->setResultsTree (resultsWith ({{"Small", 2}}));
    view->refreshColumns();
    EXPECT_EQ (rows().getNumRows(), 2);
    EXPECT_EQ (rows().getItemForRow (2), nullptr);
    EXPECT_EQ (row (1).item["name"].toString(), "Small 1");
}

TEST_F (ColumnsTest, OpeningLoadsPresetsByNameAndFilesWhenOnDisk)
{
    const auto onDiskLink = address ("clips/crate/kick.wav");
    // The first clip's file is put where a download of its link would go. The second clip exists
    // only at the service.
    const auto onDisk = putDownloaded (onDiskLink, wavBytes (0.1));
    service.setAnswer ("clips/crate/snare.wav", Answer::file (wavBytes (0.1), "audio/wav"));

    juce::ValueTree results ("Results");
    auto pack = juce::ValueTree ("pack", {{"name", "Crate"}, {"id", 3}});
    auto list = BrowserResults::getOrCreateRows (pack);
    list.appendChild (juce::ValueTree ("preset", {{"name", "Kick"}, {"download_link", onDiskLink}}), nullptr);
    list.appendChild (
        juce::ValueTree ("preset", {{"name", "Snare"}, {"download_link", address ("clips/crate/snare.wav")}}), nullptr);
    BrowserResults::getOrCreatePacks (results).appendChild (pack, nullptr);
    view->setResultsTree (results);
    view->refreshColumns();
    ASSERT_EQ (rows().getNumRows(), 2);

    // A reference to the client's own query, so changing the kind below changes what the next
    // double click does.
    auto& query = libraryClient().getSearchQuery();
    query.kind = SearchQuery::presets;
    doubleClick (row (0));
    doubleClick (row (1));
    EXPECT_EQ (owner.loadedPresets.joinIntoString (","), "Kick,Snare") << "presets load by name, on disk or not";
    EXPECT_TRUE (owner.loadedFiles.isEmpty());

    query.kind = SearchQuery::audioClips;
    doubleClick (row (0));
    // For clips the file on disk is loaded, by its full path.
    EXPECT_EQ (owner.loadedFiles.joinIntoString (","), onDisk.getFullPathName());

    doubleClick (row (1));
    const auto snare = localFileOfLink (juce::URL (address ("clips/crate/snare.wav")));
    ASSERT_TRUE (pumpUntil ([&] { return snare.existsAsFile(); }, 10000)) << "a clip not on disk is downloaded";
    // The double click on the missing clip only fetches it: the count is still one, from the clip
    // before.
    EXPECT_EQ (owner.loadedFiles.size(), 1);

    // A click on a row's right end downloads only what is missing.
    const auto before = service.getNumRequests();
    click (row (0), (float) row (0).getWidth() - 5.0f);
    pumpMessages (300);
    EXPECT_EQ (service.getNumRequests(), before);
}

TEST_F (ColumnsTest, ScrollingToTheEndAsksForTheNextPageOnlyWhenIdle)
{
    // Set up as a search on page 1 of 3, so there are pages left to ask for.
    auto& query = libraryClient().getSearchQuery();
    query.kind = SearchQuery::presets;
    query.search = "kick";
    query.page = 1;
    query.pages = 3;
    auto stalled = Answer::json (R"({"presets":[],"pagination":{"page":2,"pages":3}})");
    // The body is held back, so the client goes on working on page 2 for as long as the test
    // needs.
    stalled.stallBody = true;
    service.setAnswer ("presets/get_presets/", stalled);

    view->setResultsTree (resultsWith ({{"Vinyl Cuts", 40}}));
    view->refreshColumns();
    auto& viewport = view->getPresetViewport();
    auto& bar = viewport.getVerticalScrollBar();
    // 40 rows need 40 * 24 + 44 = 1004 pixels, more than the view's 642.
    ASSERT_TRUE (bar.isVisible());

    // Scrolling the pack list never pages.
    view->scrollBarMoved (&view->getPackViewport().getVerticalScrollBar(), 0.0);
    viewport.setViewPosition (0, 10);
    EXPECT_EQ (query.page, 1) << "not near the end";

    // The viewport limits the position to the last one possible, so this is the very end.
    viewport.setViewPosition (0, rows().getHeight());
    EXPECT_EQ (query.page, 2);
    EXPECT_EQ (query.packId, 1) << "the selected pack's id is the search's now";
    ASSERT_TRUE (pumpUntil ([&] { return libraryClient().isWorking(); }));

    // Leaves the end and comes back to it, which would ask for page 3 if the running request were
    // not looked at.
    viewport.setViewPosition (0, 0);
    viewport.setViewPosition (0, rows().getHeight());
    EXPECT_EQ (query.page, 2) << "no next page while a request runs";
    // Lets the held request finish before the fixture takes the service down.
    service.releaseStalled();
}

TEST_F (ColumnsTest, RendersALibraryOf200RecordsIn20Packs)
{
    const auto results = GeneratedLibrary::makeResults (service.getBaseAddress(), roots.user ("Samples"));
    view->setResultsTree (results);
    view->refreshColumns();
    // The 20 packs and the "All" pack.
    ASSERT_EQ (packs().tiles.size(), 21);
    EXPECT_EQ (rows().getNumRows(), 200) << "All is selected first";
    renderOnWindow (*view, "library_ui_columns_all");

    click (*packs().tiles[6]);
    // 200 records over 20 packs leave 10 for each.
    EXPECT_EQ (rows().getNumRows(), 10);
    click (row (2));
    renderOnWindow (*view, "library_ui_columns_pack");
}

TEST_F (ColumnsTest, ARefreshAPreviewAndADeleteRunTogetherSafely)
{
    // Previews and covers answer slowly, so they are all still pending when the view goes.
    auto slowClip = Answer::file (wavBytes (0.5), "audio/wav");
    // Slow enough for the preview to be still on its way when the view is deleted.
    slowClip.delayMs = 400;
    service.setAnswer ("clips/slow.wav", slowClip);
    auto slowCover = Answer::file (pngBytes (16, juce::Colours::red, juce::Colours::blue), "image/png");
    slowCover.delayMs = 400;
    service.setAnswer ("covers/slow.png", slowCover);

    auto results = GeneratedLibrary::makeResults (service.getBaseAddress(), roots.user ("Samples"), 60);
    // A pack whose cover is slow too. It is also the one whose property each pass changes.
    BrowserResults::getOrCreatePacks (results).appendChild (
        juce::ValueTree ("pack", {{"name", "Slow"}, {"id", 99}, {"image_link", address ("covers/slow.png")}}), nullptr);
    view->setResultsTree (results);
    view->refreshColumns();

    // Search passes file into the tree on their own thread, as the local search does, the whole time.
    struct Passes
    {
        // A failed ASSERT leaves the test early, and destroying a std::thread that was not joined
        // ends the program. So the destructor stops and joins it, unless the test has done so
        // already.
        ~Passes()
        {
            stop = true;
            if (thread.joinable())
                thread.join();
        }

        std::atomic<bool> stop{false};
        std::atomic<int> count{0};
        std::thread thread;
    } passes;

    // `results` is captured by value, but a copied tree refers to the same nodes, so the passes
    // change the very tree on show.
    passes.thread = std::thread (
        [&passes, results]
        {
            for (int pass = 0; !passes.stop; ++pass, ++passes.count)
            {
                {
                    // The lock covers one whole pass and is given up before the sleep, so the
                    // message thread gets its turn to read.
                    const juce::ScopedLock sl (BrowserResults::getBrowserLock());
                    auto packsTree = BrowserResults::getOrCreatePacks (results);
                    // Only seven names, with the ids 200 to 206: the first seven passes add packs,
                    // while later ones just add rows to "All" and change a property.
                    const auto name = "Pass " + juce::String (pass % 7);
                    if (!BrowserResults::findPack (packsTree, name).isValid())
                        packsTree.appendChild (juce::ValueTree ("pack", {{"name", name}, {"id", 200 + pass % 7}}),
                                               nullptr);
                    BrowserResults::getRows (BrowserResults::findPack (packsTree, "All"))
                        .appendChild (
                            juce::ValueTree ("preset", {{"name", "filed " + juce::String (pass)}, {"pack", "All"}}),
                            nullptr);
                    BrowserResults::findPack (packsTree, "Slow").setProperty ("preset_count", pass, nullptr);
                }
                juce::Thread::sleep (2);
            }
        });

    // "All" starts with 60 rows, so more than 60 means that filed rows have reached the column
    // while the thread is still running.
    ASSERT_TRUE (pumpUntil ([&] { return passes.count > 50 && rows().getNumRows() > 60; }));

    // The views paint while the pass files (they read what they show under the lock, or their copy).
    for (int i = 0; i < 5; ++i)
    {
        pumpMessages (20);
        // A snapshot paints the whole view right here, between two passes or while one waits for
        // the lock.
        view->createComponentSnapshot (view->getLocalBounds());
    }

    // A preview of a clip that is not on disk is pending...
    auto& list = rows().rowList;
    juce::ValueTree clip ("preset",
                          {{"name", "slow"}, {"title", "Slow"}, {"download_link", address ("clips/slow.wav")}});
    {
        // The test thread is now a writer like the passes, so it takes the lock as they do.
        const juce::ScopedLock sl (BrowserResults::getBrowserLock());
        list.appendChild (clip, nullptr);
    }
    SearchCols::PresetColumn::PresetItem* clipRow = nullptr;
    ASSERT_TRUE (pumpUntil (
        [&]
        {
            int index = -1;
            {
                // The lock is held only to find the index and not while the view scrolls. The
                // thread may file more rows in between, but they go after the clip and leave its
                // index alone.
                const juce::ScopedLock sl (BrowserResults::getBrowserLock());
                index = list.indexOf (clip);
            }
            // The tree can be ahead of the column: until a refresh has brought the clip in, there
            // is no such row to scroll to.
            if (index < 0 || index >= rows().getNumRows())
                return false;
            // Only the y of the row is used, so its width can be 0. Scrolling is needed because a
            // row out of sight has no view.
            view->getPresetViewport().setViewPosition (0, SearchCols::PresetColumn::rowBounds (index, 0).getY());
            clipRow = rows().getItemForRow (index);
            return clipRow != nullptr && clipRow->item == clip;
        }));
    // Given to the row itself and not through click(), so the view's own handler does not take
    // part.
    clipRow->mouseDown (mouseAt (*clipRow, {5.0f, 5.0f}, {5.0f, 5.0f}));
    EXPECT_TRUE (preview().isPending());

    // ...and so are the slow cover and a refresh of the columns, when the view is deleted.
    click (*packs().tiles.getLast());
    // Deleted straight after the click with no message pumped, so whatever was queued for the view
    // arrives when it is gone.
    view.reset();

    // The thread goes on filing into the tree for a while, so a listener the view left behind
    // would be called here.
    pumpMessages (300);
    passes.stop = true;
    // Joined here so that the checks below run with the tree at rest; the destructor then finds
    // nothing to join.
    passes.thread.join();

    // The preview was handed over to the library's services, so it must finish without the row
    // that started it.
    ASSERT_TRUE (pumpUntil ([&] { return player().isPlaying(); })) << "the preview plays, through the one player";
    EXPECT_EQ (player().getCurrentSource(), address ("clips/slow.wav"));
    // The cover's download must also run to its end, although the tile that wanted it no longer
    // exists.
    ASSERT_TRUE (
        pumpUntil ([&] { return localFileOfLink (juce::URL (address ("covers/slow.png"))).existsAsFile(); }, 10000));
    pumpMessages (200);
}
