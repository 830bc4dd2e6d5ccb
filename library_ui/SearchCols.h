#pragma once

#include "online/SearchQuery.h"
#include "widgets/ColorShiftingComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class API_Adaptor;
class InternalPlugin;
class LibraryServices;

/** The two-column result view of the content browser: on the left one tile per pack of the search
    panel's results tree, on the right one row per preset or clip of the selected pack, each column in
    its own viewport.

    It follows the results tree (see BrowserResults), lets the user select a pack and a row, previews,
    downloads, loads or opens items, asks the library's web client for the next page when the row list
    is scrolled to its end or "more" is pressed, and shows staff users a read-only property menu.

    Threads: the message thread. The results tree may change on the local search's thread: the tree
    callbacks only note what changed and post the work, which then runs on the message thread holding
    the browser lock (and, while a search pass holds it, tries again shortly rather than wait). A view
    deleted while such work is pending does nothing more.
*/
class SearchCols : public ColorShiftingComponent,
                   public juce::ScrollBar::Listener,
                   public juce::ValueTree::Listener,
                   private juce::AsyncUpdater,
                   private juce::Timer
{
public:
    class PackColumn;
    class PresetColumn;

    /** The view for the processor whose browser it is (not owned; it outlives the view). */
    explicit SearchCols (InternalPlugin* ownerPlugin);
    ~SearchCols() override;

    /** The results tree to show (the search panel's, shared); a tree other than the one shown clears
        both columns first, as a fresh search does. */
    void setResultsTree (juce::ValueTree results);
    juce::ValueTree getResultsTree() const { return resultsTree; }

    /** Fills the pack column from the results tree and the row column from the selected pack. */
    void refreshColumns();

    /** Queues the download of an item that is not on disk into the library's download folder. */
    void downloadItem (juce::ValueTree item);

    /** The "more" button: the next page of a text search, else the selected pack's items. */
    void moreClicked();

    /** Shows the read-only property menu of a tree at the mouse (staff users). */
    void showPropertiesMenu (juce::ValueTree tree);

    /** The property menu: a sub-menu per child (titled with its type), then the tree's properties,
        each "name : value". */
    static juce::PopupMenu createPropertiesMenu (const juce::ValueTree& tree);

    /** Whether a tile click shows "more": the selected pack is another than the stored search's; or
        the row list does not scroll, the pack is the stored search's and pages remain; or a text
        search has pages left. */
    static bool shouldShowMoreButton (int selectedPackId, const SearchQuery& query, bool rowListScrolls);

    PackColumn& getPackColumn() noexcept { return *packColumn; }
    PresetColumn& getPresetColumn() noexcept { return *presetColumn; }
    juce::Viewport& getPackViewport() noexcept { return packViewport; }
    juce::Viewport& getPresetViewport() noexcept { return presetViewport; }

    //==============================================================================
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override {}
    void resized() override;
    void scrollBarMoved (juce::ScrollBar*, double newRangeStart) override;
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeRedirected (juce::ValueTree&) override;

private:
    void handleAsyncUpdate() override;
    void timerCallback() override;
    void applyTreeChanges();
    void showResultsOf (juce::ValueTree results); // browser lock held
    void takePackIdFromLibrary (juce::ValueTree row);
    SearchQuery& storedSearch();
    int selectedPackId (int fallback) const;

    InternalPlugin* owner;
    std::shared_ptr<LibraryServices> services;
    API_Adaptor* webClient;
    juce::ValueTree resultsTree; // message thread; changed under the browser lock
    std::unique_ptr<PackColumn> packColumn;
    std::unique_ptr<PresetColumn> presetColumn;
    juce::Viewport packViewport, presetViewport;

    struct TreeChanges
    {
        std::vector<std::pair<juce::ValueTree, juce::ValueTree>> added; // parent, child
        std::vector<juce::ValueTree> changed;                           // trees whose properties changed
    };

    juce::CriticalSection changesLock; // guards pendingChanges (changing thread writes, message thread takes)
    TreeChanges pendingChanges;
    int lockMisses = 0; // message thread: tries in a row that found the browser lock taken

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SearchCols)
};

//==============================================================================
/** The left column: one tile per pack name, in the order the packs arrived; the selected tile is
    square, the others half as tall. */
class SearchCols::PackColumn : public ColorShiftingComponent
{
public:
    class PackItem;

    PackColumn();
    ~PackColumn() override;

    /** Adds a tile for every pack whose name has none (tiles are never removed here) and selects the
        first tile when none is selected. Browser lock held. */
    void addPackItems (juce::ValueTree packs);

    /** Selects the pack's tile (the tile whose tree is that pack) and lays the column out again. */
    void setSelectedPack (juce::ValueTree pack);

    /** The selected tile's pack explored (its presets or clips asked of the web service). */
    void exploreSelectedPack();

    /** Removes every tile and the selection. */
    void clear();

    PackItem* getTileOf (const juce::ValueTree& pack) const;

    /** Tile rectangles for a column of the width, the selected ones square, the others half as tall,
        2 pixels apart; `height` receives the column's height (16 below the last tile). */
    static std::vector<juce::Rectangle<int>> tileBounds (int width, const std::vector<bool>& selected, int& height);

    void resized() override;

    juce::ValueTree selectedPack;
    juce::OwnedArray<PackItem> tiles;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PackColumn)
};

//==============================================================================
/** The right column: 20-pixel rows, 4 pixels apart, one per child of the row list, with the green
    "more" button below them.

    The column is as tall as all its rows, but only the rows inside its viewport have a row view: the
    views are made as rows scroll into sight and passed on to other rows as theirs scroll out, so a
    list of ten thousand items costs no more than the few that show.
*/
class SearchCols::PresetColumn : public ColorShiftingComponent
{
public:
    class PresetItem;

    PresetColumn();
    ~PresetColumn() override;

    /** Shows the list's children; the selection stays. Browser lock held. */
    void setPresetList (juce::ValueTree list);

    /** Shows a row added to the list at its index among its parent's children. Browser lock held. */
    void addPresetItem (juce::ValueTree row);

    /** addPresetItem without the new layout, for many rows at once; false when the tree has no parent. */
    bool insertPresetItem (juce::ValueTree row);

    /** Marks the row whose tree is that tree as selected. */
    void setSelectedPreset (juce::ValueTree row);

    /** Removes every row and the selection (the button comes back at the next layout). */
    void clear();

    /** The number of rows, shown or scrolled away. */
    int getNumRows() const noexcept { return numRows; }

    /** The view showing a row; null while the row is out of sight. */
    PresetItem* getItemForRow (int index) const;

    /** The row a row view shows; -1 for any other component. */
    int getRowOf (const juce::Component* component) const;

    /** The row views that exist now (for the ones in sight, and some spare). */
    int getNumRowViews() const noexcept { return rowViews.size(); }

    static juce::Rectangle<int> rowBounds (int index, int width) { return {0, 24 * index, width, 20}; }
    static juce::Rectangle<int> moreButtonBounds (int numRows, int width) { return {0, 24 * numRows + 8, width, 20}; }
    static int heightFor (int numRows) { return moreButtonBounds (numRows, 0).getBottom() + 16; }

    /** The rows that a span of the column touches, as [first, end); empty outside the rows. */
    static juce::Range<int> rowsWithin (juce::Range<int> span, int numRows);

    void paint (juce::Graphics&) override {}
    void resized() override;
    void moved() override { updateRowViews(); }
    void parentSizeChanged() override { updateRowViews(); }

    juce::ValueTree rowList, selectedRow;
    juce::TextButton moreButton{"more"};

private:
    /** Gives each row in sight a view, reusing those of rows gone out of sight. */
    void updateRowViews();

    int numRows = 0;
    juce::OwnedArray<PresetItem> rowViews; // in sight or spare (hidden)

    JUCE_DECLARE_WEAK_REFERENCEABLE (PresetColumn)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetColumn)
};
