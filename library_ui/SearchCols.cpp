/*
 * Shows a results tree as two scrolling columns, packs on the left and the selected pack's rows on
 * the right, and turns clicks and scrolling into selections, downloads, loads and requests for
 * further pages. Tree callbacks only note a change under changesLock and post an update;
 * applyTreeChanges later takes the notes on the message thread and brings tiles and rows up to
 * date together. The browser lock guards the tree and is taken before changesLock where both are
 * held. The search text, page and pack id are not kept here but in the web client's query.
 */
#include "library_ui/SearchCols.h"

#include "library/LibraryManager.h"
#include "library_ui/BrowserResults.h"
#include "library_ui/ContentLink.h"
#include "library_ui/LibraryServices.h"
#include "library_ui/PackItem.h"
#include "library_ui/PresetItem.h"
#include "plugin_base/InternalPlugin.h"

namespace
{
/** While a search pass holds the browser lock, noted tree changes are tried again after this, a few
    times. */
constexpr int retryMs = 20;
// Misses 1 to 4 each start the 20 ms timer and the fifth waits for the lock, so a view gives way
// for about 80 ms. Updates posted in between count as tries too and can shorten that.
constexpr int maximumLockMisses = 5;

juce::ValueTree rowsOf (const juce::ValueTree& pack) { return BrowserResults::getRows (pack); }
} // namespace

SearchCols::SearchCols (InternalPlugin* ownerPlugin)
    : owner (ownerPlugin), services (LibraryServices::getShared()),
      webClient (&services->getLibraryManager().getWebClient()), packColumn (std::make_unique<PackColumn>()),
      presetColumn (std::make_unique<PresetColumn>())
{
    addAndMakeVisible (packViewport);
    // The false leaves ownership with the unique_ptr; the viewport must not delete the column.
    packViewport.setViewedComponent (packColumn.get(), false);
    packViewport.getVerticalScrollBar().addListener (this);
    // Puts the vertical bar on the left of the tiles, which is why resized() moves this column
    // right by the bar's thickness.
    packViewport.setScrollBarPosition (false, true);
    packViewport.setScrollBarsShown (true, false);

    addAndMakeVisible (presetViewport);
    presetViewport.setViewedComponent (presetColumn.get(), false);
    presetViewport.getVerticalScrollBar().addListener (this);
    presetViewport.setScrollBarsShown (true, false);

    // With true, presses on nested tiles and row views reach mouseDown and mouseDoubleClick here,
    // with originalComponent naming the one that was hit.
    addMouseListener (this, true);
    presetColumn->moreButton.onClick = [this] { moreClicked(); };
}

SearchCols::~SearchCols()
{
    {
        // The search thread calls listeners while it holds the lock: after this, none reaches us.
        const juce::ScopedLock sl (BrowserResults::getBrowserLock());
        resultsTree.removeListener (this);
    }

    // Comes after the listener is gone: a tree callback arriving after the cancel would post a new
    // update to a view that is being destroyed.
    cancelPendingUpdate();
    stopTimer();
    removeMouseListener (this);
    packViewport.getVerticalScrollBar().removeListener (this);
    presetViewport.getVerticalScrollBar().removeListener (this);
    packViewport.setViewedComponent (nullptr, false);
    presetViewport.setViewedComponent (nullptr, false);
}

SearchQuery& SearchCols::storedSearch() { return webClient->getSearchQuery(); }

// The fallback is returned both when no pack is selected and when the selected pack has no id.
int SearchCols::selectedPackId (int fallback) const
{
    // A search pass may be filling in the pack's details on its own thread.
    const juce::ScopedLock sl (BrowserResults::getBrowserLock());
    return packColumn->selectedPack.getProperty ("id", fallback);
}

//==============================================================================
void SearchCols::setResultsTree (juce::ValueTree results)
{
    const juce::ScopedLock sl (BrowserResults::getBrowserLock());
    showResultsOf (std::move (results));
}

// Runs when the listened tree handle is pointed at another tree from outside; the root is taken so
// that "packs" can be found below it.
void SearchCols::valueTreeRedirected (juce::ValueTree& tree)
{
    const juce::ScopedLock sl (BrowserResults::getBrowserLock());
    showResultsOf (tree.getRoot());
}

void SearchCols::showResultsOf (juce::ValueTree results)
{
    // Trees compare by node, not by content: setting the tree already shown keeps the tiles, the
    // selection and the noted changes.
    if (results == resultsTree)
        return;

    if (resultsTree.isValid())
    {
        packColumn->clear();
        presetColumn->clear();

        // Notes taken from the old tree must not be applied to the new one. An update already
        // posted still runs and then finds nothing to do.
        const juce::ScopedLock cl (changesLock);
        pendingChanges = {};
    }

    // The listener comes off before the assignment, since assigning a listened tree calls
    // valueTreeRedirected. The browser lock held by the caller keeps a search pass from changing
    // either tree in between.
    resultsTree.removeListener (this);
    resultsTree = std::move (results);
    resultsTree.addListener (this);
    repaint();
}

void SearchCols::refreshColumns()
{
    const juce::ScopedLock sl (BrowserResults::getBrowserLock());

    const auto packs = resultsTree.getChildWithName ("packs");
    if (!packs.isValid())
        return;

    // Goes first because it selects the first tile when none is selected, and the rows below are
    // read from that selection.
    packColumn->addPackItems (packs);

    if (packColumn->selectedPack.isValid())
        if (const auto rows = rowsOf (packColumn->selectedPack); rows.isValid())
            presetColumn->setPresetList (rows);
}

//==============================================================================
void SearchCols::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    {
        const juce::ScopedLock sl (changesLock);
        // Tree handles are reference counted, so the noted parent and child stay alive until the
        // message thread looks at them, even if the results are replaced.
        pendingChanges.added.emplace_back (parent, child);
    }

    // Posts made before the update has run merge into one, so a pass that adds hundreds of rows
    // costs one or a few updates.
    triggerAsyncUpdate();
}

void SearchCols::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier&)
{
    {
        const juce::ScopedLock sl (changesLock);
        // The property's name is dropped: whichever one changed, the tile reads its pack again as
        // a whole.
        pendingChanges.changed.push_back (tree);
    }

    triggerAsyncUpdate();
}

void SearchCols::handleAsyncUpdate() { applyTreeChanges(); }

void SearchCols::timerCallback()
{
    // Makes the timer fire once; applyTreeChanges starts it again if the lock is still taken.
    stopTimer();
    applyTreeChanges();
}

// Takes the noted changes in one batch under the browser lock: new rows, new packs and changed
// properties are sorted out first, then each affected part is refreshed once.
void SearchCols::applyTreeChanges()
{
    auto& browserLock = BrowserResults::getBrowserLock();

    // While a search pass runs, its changes are taken once it has let go; a view kept waiting a few
    // times in a row waits for the lock, as every reader of the results may.
    if (!browserLock.tryEnter())
    {
        if (++lockMisses < maximumLockMisses)
        {
            // The notes stay in pendingChanges, so nothing is lost by leaving here.
            startTimer (retryMs);
            return;
        }

        browserLock.enter();
    }

    lockMisses = 0;
    // The lock was entered by hand through tryEnter or enter, so this guard gives it back however
    // the function is left.
    const struct Release
    {
        ~Release() { lock.exit(); }
        juce::CriticalSection& lock;
    } release{browserLock};

    TreeChanges changes;
    {
        const juce::ScopedLock sl (changesLock);
        // The batch is swapped out before it is worked on because takePackIdFromLibrary below
        // changes rows, and that calls valueTreePropertyChanged, which appends to pendingChanges.
        std::swap (changes, pendingChanges);
    }

    const auto packs = resultsTree.getChildWithName ("packs");
    bool packsChanged = false, rowsAdded = false;
    juce::Array<PackColumn::PackItem*> grownTiles;

    for (auto& [parent, child] : changes.added)
    {
        // Rows lie at packs > pack > row list > row, so for an added row the parent is the list
        // and the grandparent is the pack.
        const auto pack = parent.getParent();

        if (packs.isValid() && parent == packs)
            packsChanged = true;
        else if (packColumn->selectedPack.isValid() && pack == packColumn->selectedPack)
            rowsAdded = presetColumn->insertPresetItem (child) || rowsAdded;
        else if (pack.hasType ("pack") && pack["name"] == child["pack"]
                 && (int) child.getProperty ("pack_id", -1) != (int) pack.getProperty ("id", -1))
            takePackIdFromLibrary (child);

        // A pack may gain many rows in a batch, yet its tile is listed once. An added pack has the
        // results root as grandparent, which has no tile.
        if (auto* tile = packColumn->getTileOf (pack))
            grownTiles.addIfNotAlreadyThere (tile);
    }

    // A pass files many rows at once: the column is laid out and each tile read once for all of them.
    if (rowsAdded)
    {
        presetColumn->resized();
        presetColumn->repaint();
    }

    for (auto* tile : grownTiles)
        tile->takeSnapshot();

    // Rows also report property changes, but only packs have tiles, so those notes fall through.
    for (const auto& tree : changes.changed)
        if (auto* tile = packColumn->getTileOf (tree))
        {
            tile->takeSnapshot();
            tile->refreshImage();
        }

    // Done last, with the browser lock still held; refreshColumns takes it again, which a
    // juce::CriticalSection allows on the same thread.
    if (packsChanged)
        refreshColumns();
}

// The row is a handle to the node in the results tree, so the id set here shows up there and is
// reported back as a property change. That ends after one round, as a row has no tile.
void SearchCols::takePackIdFromLibrary (juce::ValueTree row)
{
    if (owner == nullptr)
        return;

    // The library's own lock is taken inside, after the browser lock this runs under.
    const auto record = services->getLibraryManager().findPackByName (owner->getName(), row["pack"].toString());

    // A pack the library does not know, or knows without an id, leaves the row as it is.
    if (record.hasProperty ("id"))
        row.setProperty ("pack_id", record["id"], nullptr);
}

//==============================================================================
void SearchCols::resized()
{
    const auto w = getWidth(), h = getHeight();
    const auto t1 = packViewport.getScrollBarThickness();
    const auto t2 = presetViewport.getScrollBarThickness();

    // Only the width counts for long: each column sets its own height from its content in its
    // resized(). With a view 400 wide and bars of 8, both columns become 200 - 4 - 8 = 188 wide.
    packColumn->setBounds (t1 + 4, 0, w / 2 - 4 - t1, h);
    presetColumn->setBounds (4, 0, w / 2 - 4 - t2, h);
    packViewport.setBoundsRelative (0.0f, 0.0f, 0.5f, 1.0f);
    presetViewport.setBoundsRelative (0.5f, 0.0f, 0.5f, 1.0f);
}

bool SearchCols::shouldShowMoreButton (int id, const SearchQuery& query, bool rowListScrolls)
{
    // With pack 7 selected and 7 stored at page 1 of 3, the button shows only if the list does not
    // scroll, because a scrolling list asks for pages in scrollBarMoved. With pack 9 selected it
    // shows whatever the page. An id of -1 can pass through the second or third test only.
    return (id != -1 && id != query.packId) || (!rowListScrolls && id == query.packId && query.page != query.pages)
           || (query.search.isNotEmpty() && query.page != query.pages);
}

void SearchCols::mouseDown (const juce::MouseEvent& e)
{
    auto* clicked = e.originalComponent;
    const auto r = presetColumn->getRowOf (clicked);
    // The cast gives null for anything but a tile, and indexOf then gives -1; a press on neither a
    // tile nor a row is ignored.
    const auto p = packColumn->tiles.indexOf (dynamic_cast<PackColumn::PackItem*> (clicked));
    const bool staffMenu = e.mods.isRightButtonDown() && services->isStaffUser();

    if (r < 0 && p >= 0)
    {
        const auto pack = packColumn->tiles[p]->pack;
        {
            const juce::ScopedLock sl (BrowserResults::getBrowserLock());
            packColumn->setSelectedPack (pack);

            if (const auto rows = rowsOf (pack); rows.isValid())
                presetColumn->setPresetList (rows);
        }

        // The row selected before belongs to another list, so it is dropped and the new list
        // starts at its top.
        presetColumn->setSelectedPreset ({});
        presetViewport.setViewPosition (0, 0);

        const auto id = selectedPackId (-1);
        // Decided after setPresetList, which has given the column its new height: the scroll bar's
        // visibility is now that of the new pack's list.
        presetColumn->moreButton.setVisible (
            shouldShowMoreButton (id, storedSearch(), presetViewport.getVerticalScrollBar().isVisible()));

        if (staffMenu)
            showPropertiesMenu (pack);
    }
    else if (r >= 0)
    {
        juce::ValueTree item;
        {
            const juce::ScopedLock sl (BrowserResults::getBrowserLock());
            item = presetColumn->rowList.getChild (r);
            presetColumn->setSelectedPreset (item);
            // From the row up to its list and on to its pack, so that the tile follows the row
            // that was pressed.
            packColumn->setSelectedPack (item.getParent().getParent());
        }

        if (staffMenu)
            showPropertiesMenu (item);

        // The last 20 pixels of a row act as its download area: in a row 188 wide, x from 169 on.
        // The event is converted to the row's coordinates first.
        if (clicked->getWidth() - 20 < e.getEventRelativeTo (clicked).x
            && !isExistingFile (localFileOfLink (getContentLink (item))))
            downloadItem (item);
    }
}

void SearchCols::mouseDoubleClick (const juce::MouseEvent& e)
{
    const auto r = presetColumn->getRowOf (e.originalComponent);
    if (r < 0)
        return;

    juce::ValueTree item;
    {
        const juce::ScopedLock sl (BrowserResults::getBrowserLock());
        item = presetColumn->rowList.getChild (r);
    }

    if (!item.isValid())
        return;

    // The kind of the stored search decides, not the item: presets are loaded by name, anything
    // else as a file.
    if (storedSearch().kind == SearchQuery::presets)
    {
        if (item.hasProperty ("name") && owner != nullptr)
            owner->loadPreset (item["name"].toString());
        return;
    }

    juce::File file;
    // The link's place in the download folder goes first, the item's own path is the second
    // choice. juce::File expects an absolute path, hence the test on the text.
    if (const auto link = getContentLink (item); !link.isEmpty())
        file = localFileOfLink (link);
    else if (item.hasProperty ("path") && juce::File::isAbsolutePath (item["path"].toString()))
        file = juce::File (item["path"].toString());

    if (!isExistingFile (file))
        downloadItem (item);
    else if (owner != nullptr)
        owner->loadFile (file.getFullPathName());
}

void SearchCols::downloadItem (juce::ValueTree item)
{
    const auto link = getContentLink (item);

    // Looks at the disk itself, so a caller that has not done so queues nothing for a file already
    // there.
    if (!isExistingFile (localFileOfLink (link)))
        webClient->downloadFile (link);
}

void SearchCols::scrollBarMoved (juce::ScrollBar* bar, double)
{
    if (bar != &presetViewport.getVerticalScrollBar() || !bar->isVisible())
        return;

    const auto total = (int) bar->getMaximumRangeLimit();

    // A page is asked for within 15 pixels of the end: 50 rows make a column of 1244, so from a
    // visible end of 1229. The isWorking test keeps the many scroll messages near the end from
    // each asking for a page.
    if (bar->getCurrentRange().getEnd() + 15.0 < total || total <= 30 || webClient->isWorking())
        return;

    // The next page is asked for the selected pack; here a pack without an id is stored as 0.
    if (packColumn->selectedPack.isValid())
        storedSearch().packId = selectedPackId (0);

    webClient->nextSearchPage();
}

void SearchCols::moreClicked()
{
    const auto id = selectedPackId (-1);
    const auto& query = storedSearch();

    // A text search with no pack id selected goes on paging. With a pack id, a text search or a
    // pack other than the stored one explores that pack; the stored pack without a text gets its
    // next page.
    if (id == -1 && query.search.isNotEmpty())
        webClient->nextSearchPage();
    else if (id != query.packId || query.search.isNotEmpty())
        packColumn->exploreSelectedPack();
    else
        webClient->nextSearchPage();
}

//==============================================================================
juce::PopupMenu SearchCols::createPropertiesMenu (const juce::ValueTree& tree)
{
    const auto addProperties = [] (juce::PopupMenu& menu, const juce::ValueTree& source)
    {
        for (int i = 0; i < source.getNumProperties(); ++i)
        {
            const auto name = source.getPropertyName (i);
            // Item ids must not be 0, which stands for a dismissed menu. The menu is shown without
            // a callback, so picking a line has no effect.
            menu.addItem (-1, name.toString() + " : " + source[name].toString());
        }
    };

    juce::PopupMenu menu;

    for (const auto& child : tree)
    {
        juce::PopupMenu sub;
        addProperties (sub, child);
        menu.addSubMenu (child.getType().toString(), sub);
    }

    addProperties (menu, tree);
    return menu;
}

void SearchCols::showPropertiesMenu (juce::ValueTree tree)
{
    juce::PopupMenu menu;
    {
        const juce::ScopedLock sl (BrowserResults::getBrowserLock());
        // The menu holds copies of the texts, so the tree may change while it is open and the lock
        // is needed for building only.
        menu = createPropertiesMenu (tree);
    }

    menu.showMenuAsync (juce::PopupMenu::Options().withMousePosition());
}

//==============================================================================
SearchCols::PackColumn::PackColumn() = default;
// Defined here, where PackItem is a complete type, because the OwnedArray deletes its tiles.
SearchCols::PackColumn::~PackColumn() = default;

SearchCols::PackColumn::PackItem* SearchCols::PackColumn::getTileOf (const juce::ValueTree& pack) const
{
    // Two invalid trees compare equal, so an invalid pack is turned away before it could match.
    if (!pack.isValid())
        return nullptr;

    for (auto* tile : tiles)
        if (tile->pack == pack)
            return tile;

    return nullptr;
}

void SearchCols::PackColumn::addPackItems (juce::ValueTree packs)
{
    const juce::ScopedLock sl (BrowserResults::getBrowserLock());

    for (const auto& pack : packs)
    {
        const auto name = pack["name"].toString();
        // Packs are matched by name: a second tree with a known name gets no tile, and the tile
        // keeps the tree it was made with.
        const auto known =
            std::any_of (tiles.begin(), tiles.end(), [&] (auto* t) { return t->pack["name"].toString() == name; });

        if (!known)
            addAndMakeVisible (tiles.add (new PackItem (pack)));
    }

    if (!selectedPack.isValid() && !tiles.isEmpty())
        setSelectedPack (tiles.getFirst()->pack);

    resized();
    repaint();
}

void SearchCols::PackColumn::setSelectedPack (juce::ValueTree pack)
{
    selectedPack = pack;

    for (auto* tile : tiles)
    {
        // Goes by node, so a pack of the same name from another tree selects nothing.
        tile->selected = tile->pack == pack;
        tile->repaint();
    }

    // The selected tile is taller than the others, so a new selection moves the tiles below it.
    resized();
    repaint();
}

void SearchCols::PackColumn::exploreSelectedPack()
{
    for (auto* tile : tiles)
        if (tile->selected)
        {
            tile->explorePack();
            return;
        }
}

void SearchCols::PackColumn::clear()
{
    // The tiles leave the child list first and are then deleted by the array that owns them.
    removeAllChildren();
    tiles.clear();
    selectedPack = {};
}

std::vector<juce::Rectangle<int>> SearchCols::PackColumn::tileBounds (int width, const std::vector<bool>& selected,
                                                                      int& height)
{
    std::vector<juce::Rectangle<int>> bounds;
    int y = 0;

    for (const bool isSelected : selected)
    {
        // For width 188 with the first of three tiles selected, the heights are 188, 94 and 94 at
        // y 0, 190 and 286. y ends at 382, gap included, and the column is 398 tall; without tiles
        // it is 16.
        bounds.emplace_back (0, y, width, isSelected ? width : width / 2);
        y += bounds.back().getHeight() + 2;
    }

    height = y + 16;
    return bounds;
}

void SearchCols::PackColumn::resized()
{
    std::vector<bool> selected;
    for (auto* tile : tiles)
        selected.push_back (tile->selected);

    int height = 0;
    const auto bounds = tileBounds (getWidth(), selected, height);

    for (int i = 0; i < tiles.size(); ++i)
        tiles[i]->setBounds (bounds[(size_t) i]);

    // A changed height calls resized() again. The height depends on the width and the selection
    // alone, so the second pass finds it unchanged and the calls end.
    setSize (getWidth(), height);
}

//==============================================================================
SearchCols::PresetColumn::PresetColumn()
{
    moreButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff008000));
    addChildComponent (moreButton);
}

// Clears the weak references before the members go, so holders read null during the destruction.
SearchCols::PresetColumn::~PresetColumn() { masterReference.clear(); }

void SearchCols::PresetColumn::clear()
{
    // This takes out the "more" button too, which is a member and survives; resized() adds it
    // back.
    removeAllChildren();
    rowViews.clear();
    rowList = {};
    numRows = 0;
    selectedRow = {};
}

void SearchCols::PresetColumn::setPresetList (juce::ValueTree list)
{
    rowList = list;
    // Kept as a number so that layout and scrolling need not read the tree; it has to be set again
    // whenever the list grows.
    numRows = list.getNumChildren();
    resized();
    repaint();
}

void SearchCols::PresetColumn::addPresetItem (juce::ValueTree row)
{
    if (!insertPresetItem (row))
        return;

    resized();
    repaint();
}

bool SearchCols::PresetColumn::insertPresetItem (juce::ValueTree row)
{
    const auto parent = row.getParent();
    if (!parent.isValid())
        return false;

    // The rows follow the list: the new one takes its place when the column is laid out next.
    rowList = parent;
    // The parent's count covers rows of the same batch that are still to be reported, so repeated
    // calls arrive at the same number.
    numRows = parent.getNumChildren();
    return true;
}

void SearchCols::PresetColumn::setSelectedPreset (juce::ValueTree row)
{
    // The selection is a tree and not an index, so it stays with its item when views move on to
    // other rows.
    selectedRow = row;

    for (auto* view : rowViews)
        if (view->isVisible())
            view->showItem (view->item, view->row, view->item == row);

    repaint();
}

SearchCols::PresetColumn::PresetItem* SearchCols::PresetColumn::getItemForRow (int index) const
{
    for (auto* view : rowViews)
        if (view->isVisible() && view->row == index)
            return view;

    return nullptr;
}

int SearchCols::PresetColumn::getRowOf (const juce::Component* component) const
{
    // Only the view itself counts, and spare views, which are hidden, give -1.
    for (auto* view : rowViews)
        if (view == component)
            return view->isVisible() ? view->row : -1;

    return -1;
}

juce::Range<int> SearchCols::PresetColumn::rowsWithin (juce::Range<int> span, int numRows)
{
    // Row i covers [24 i, 24 i + 20): the gaps between rows belong to no row.
    const auto first = juce::jmax (0, span.getStart() / 24);
    // Rounded up, so a row cut by the lower edge is included: the span 30 to 100 gives 30 / 24 = 1
    // and 123 / 24 = 5, rows 1 to 4. With no rows the end is 0 and the range is empty.
    const auto end = juce::jmin (numRows, (span.getEnd() + 23) / 24);
    return first < end ? juce::Range<int> (first, end) : juce::Range<int>();
}

void SearchCols::PresetColumn::updateRowViews()
{
    // What the viewport shows of the column; a column outside a viewport shows no rows.
    juce::Range<int> span;
    // A scrolled column has a negative y: at -240 in a holder 300 high it shows 240 to 540, which
    // is rows 10 to 22.
    if (auto* holder = getParentComponent(); holder != nullptr && getWidth() > 0)
        span = {juce::jmax (0, -getY()), juce::jmax (0, holder->getHeight() - getY())};

    const auto inSight = rowsWithin (span, numRows);
    const auto w = getWidth();

    const juce::ScopedLock sl (BrowserResults::getBrowserLock());

    // Views of rows still in sight keep their rows; the others are free to take the rows that came in.
    std::vector<PresetItem*> kept ((size_t) inSight.getLength(), nullptr), free;

    for (auto* view : rowViews)
    {
        auto* slot = view->isVisible() && inSight.contains (view->row)
                         ? &kept[(size_t) (view->row - inSight.getStart())]
                         : nullptr;
        // Each row in sight keeps one view; a second one for the same row becomes free.
        if (slot != nullptr && *slot == nullptr)
            *slot = view;
        else
            free.push_back (view);
    }

    for (int i = inSight.getStart(); i < inSight.getEnd(); ++i)
    {
        auto* view = kept[(size_t) (i - inSight.getStart())];

        if (view == nullptr && !free.empty())
        {
            view = free.back();
            free.pop_back();
        }
        else if (view == nullptr)
        {
            view = rowViews.add (new PresetItem ({}));
            addChildComponent (view);
        }

        // An index past the end gives an invalid tree, so a list shorter than numRows leads to an
        // empty row view.
        const auto item = rowList.getChild (i);
        // The validity test keeps empty rows from looking selected while there is no selection.
        view->showItem (item, i, selectedRow.isValid() && item == selectedRow);
        view->setBounds (rowBounds (i, w));
        view->setVisible (true);
    }

    // Spare views let go of their items: the results they showed may be gone.
    for (auto* view : free)
    {
        view->setVisible (false);
        view->showItem ({}, -1, false);
    }
}

void SearchCols::PresetColumn::resized()
{
    const auto w = getWidth();

    if (moreButton.getParentComponent() != this)
        addChildComponent (moreButton);

    // Brought to the front without taking the keyboard focus: typing stays in the search box.
    moreButton.toFront (false);
    // Placed from the row count: 50 rows put the button at y 1208 and make the column 1244 tall.
    moreButton.setBounds (moreButtonBounds (numRows, w));
    setSize (w, heightFor (numRows));
    // Called directly because setSize does nothing when the size is the same, as when another list
    // with equally many rows is set.
    updateRowViews();
}
