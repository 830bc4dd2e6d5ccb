#pragma once

#include "library/ValueTreeSorter.h"
#include "library_ui/TableColumnRules.h"
#include "widgets/ColorShiftingComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class LibraryServices;

/** A sortable table over one value tree: every child of `rows` is a row, chosen property keys are the
    columns, and every cell is a CellComponent, which finds, paints, drags and previews its item.

    The table keeps `focusedItem`, a tree of type "focusedItem" that holds a copy of the row the
    user last clicked; owners listen to it to show the row's details, and a double click also sends
    a change message. Clicking a column header sorts the rows (the same column again reverses the
    order). Scrolling or dragging at the bottom of the list asks the library's web client for the
    next page of the current online search.

    The search panel shows its results in one (columns "name" and "user_name"); an effect editor
    shows its own list in another.

    Threads: the message thread, except the tree callbacks, which come on whichever thread changes
    `rows` or `focusedItem`: they only post a refresh to the message thread (they never wait for it,
    so a thread that holds a lock the message thread wants cannot deadlock against the table).
*/
class ValueTreeTable : public ColorShiftingComponent,
                       public juce::TableListBoxModel,
                       public juce::DragAndDropTarget,
                       public juce::FileDragAndDropTarget,
                       public juce::DragAndDropContainer,
                       public juce::ValueTree::Listener,
                       public juce::ChangeListener,
                       public juce::ChangeBroadcaster,
                       private juce::AsyncUpdater
{
public:
    explicit ValueTreeTable (juce::ValueTree rowsToShow);
    ~ValueTreeTable() override;

    /** Shows the children of another tree as the rows (the search panel's table follows each fresh
        results tree); the focused item and the columns stay. */
    void setRows (juce::ValueTree newRows);

    /** Shows a list of rows that belong to no tree the table could follow (the search panel's local
        matches, which share the records of a snapshot rather than copying them). The table never
        changes them: sorting reorders the list, a click copies the row. getRows() is then invalid. */
    void setRowList (std::vector<juce::ValueTree> newRows);

    /** The row shown at that place (in the shown order), or an invalid tree. */
    juce::ValueTree getRow (int index) const;

    /** Replaces every column by one per key, in order (TableColumnRules::forKeys). */
    void setColumns (const juce::StringArray& keys);

    /** Makes a deep copy of the row the only child of `focusedItem`, selects the row in the list when
        it is a child of `rows` (nothing otherwise), and with sendChange sends a change message. */
    void setFocusedItem (juce::ValueTree row, bool sendChange);

    /** Asks the library's web client for the next page of its stored search, unless a request runs,
        and moves the view back to 95 % of its range so that the new rows come into sight. */
    void loadNextPage();

    /** True when the list is scrolled to its end (and taller than its view). */
    bool isAtBottom() const;

    /** The text of a cell's column of that id; empty for an unknown id. */
    juce::String getColumnKey (int columnId) const;

    /** The local file an outward drag of the row would hand to the system: its "path", "download_link"
        or "preview_link" (the first non-empty), when that is an absolute file path and no web
        address; else an empty text. */
    static juce::String externalDragFileOf (const juce::ValueTree& row);

    juce::ValueTree getRows() const { return rows; }
    juce::TableListBox& getTable() noexcept { return table; }
    LibraryServices& getServices() noexcept { return *services; }

    //==============================================================================
    int getNumRows() override;
    void paintRowBackground (juce::Graphics&, int rowNumber, int width, int height, bool rowIsSelected) override;
    void paintCell (juce::Graphics&, int, int, int, int, bool) override {}
    juce::Component* refreshComponentForCell (int rowNumber, int columnId, bool isRowSelected,
                                              juce::Component* existingComponentToUpdate) override;
    void cellClicked (int rowNumber, int columnId, const juce::MouseEvent&) override;
    void cellDoubleClicked (int rowNumber, int columnId, const juce::MouseEvent&) override;
    void sortOrderChanged (int newSortColumnId, bool isForwards) override;
    int getColumnAutoSizeWidth (int columnId) override;
    juce::var getDragSourceDescription (const juce::SparseSet<int>& currentlySelectedRows) override;
    void deleteKeyPressed (int) override {}

    void mouseDown (const juce::MouseEvent&) override {}
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    bool isInterestedInDragSource (const SourceDetails&) override { return true; }
    bool shouldDrawDragImageWhenOver() override { return true; }
    void itemDragEnter (const SourceDetails&) override { repaint(); }
    void itemDragMove (const SourceDetails&) override {}
    void itemDragExit (const SourceDetails&) override {}
    void itemDropped (const SourceDetails&) override {}
    bool isInterestedInFileDrag (const juce::StringArray&) override { return true; }
    void filesDropped (const juce::StringArray&, int, int) override {}

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { triggerAsyncUpdate(); }
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { triggerAsyncUpdate(); }
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override { triggerAsyncUpdate(); }
    void valueTreeParentChanged (juce::ValueTree&) override {}
    void valueTreeRedirected (juce::ValueTree&) override {}
    void changeListenerCallback (juce::ChangeBroadcaster*) override {}

    //==============================================================================
    juce::ValueTree rows; // the tree whose children are the rows; invalid while a row list is shown
    bool sortForwards = true;
    int lastSortColumn = 1;
    ValueTreeSorter sorter{"title", true};
    juce::ValueTree focusedItem{"focusedItem"};

private:
    void handleAsyncUpdate() override;
    void addColumns (const std::vector<TableColumn>& columns);
    void followTree (juce::ValueTree newRows);
    void rowsReplaced();
    int indexOfRow (const juce::ValueTree& row) const;

    std::vector<juce::ValueTree> rowList; // the rows when no tree is followed (message thread)
    bool showsRowList = false;

    juce::TableListBox table{{}, this};
    std::shared_ptr<LibraryServices> services;

    juce::CriticalSection addedLock; // guards firstAdded (changing thread writes, message thread reads)
    juce::ValueTree firstAdded;      // a row added while the header had no columns
    bool treeGrew = false;           // under addedLock: a child was added since the last refresh

    // The header announces the sort arrow that construction sets as if a user had chosen it; that
    // announcement must not sort (and so reorder the owner's tree) before anybody asked.
    bool constructionSortPending = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ValueTreeTable)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ValueTreeTable)
};
