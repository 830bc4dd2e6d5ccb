/*
 * Shows rows from either a followed tree or a plain list, and getRow, getNumRows and indexOfRow
 * hide which one it is. A new source passes through followTree, which resets the state, then
 * rowsReplaced, which refreshes the list. Column titles double as property keys for cell text,
 * sorting and automatic width. Tree callbacks only post a refresh, and handleAsyncUpdate does the
 * component work on the message thread.
 */
#include "library_ui/ValueTreeTable.h"

#include "library/LibraryManager.h"
#include "library_ui/CellComponent.h"
#include "library_ui/ContentLink.h"
#include "library_ui/DragImage.h"
#include "library_ui/LibraryServices.h"
#include "look/Palette.h"

#include <algorithm>

namespace
{
juce::Font defaultFont() { return juce::Font (14.0f); }
} // namespace

ValueTreeTable::ValueTreeTable (juce::ValueTree rowsToShow)
    : rows (std::move (rowsToShow)), services (LibraryServices::getShared())
{
    // Columns come before the sort arrow below, because the header can mark only a column it
    // already has.
    if (rows.getNumChildren() > 0)
        addColumns (TableColumnRules::fromFirstRow (rows.getChild (0)));

    table.setHeaderHeight (20);
    table.setOutlineThickness (2);
    table.setColour (
        juce::ListBox::outlineColourId,
        findColour (Palette::panelColourId).interpolatedWith (findColour (Palette::controlColourId), 0.5f));
    table.setOpaque (false);
    addAndMakeVisible (table);

    table.getHeader().setSortColumnId (1, true);
    constructionSortPending = table.getHeader().getSortColumnId() != 0;
    table.setMultipleSelectionEnabled (false);
    table.updateContent();

    // Events over the list's nested components reach mouseWheelMove and mouseDrag through this
    // registration.
    addMouseListener (this, true);
    setRepaintsOnMouseActivity (true);
    focusedItem.addListener (this);
    rows.addListener (this);
}

ValueTreeTable::~ValueTreeTable()
{
    // Listeners go before the cancel, since a tree change heard after it would post a refresh
    // again.
    focusedItem.removeListener (this);
    rows.removeListener (this);
    removeMouseListener (this);
    cancelPendingUpdate();
    masterReference.clear();
}

//==============================================================================
void ValueTreeTable::setRows (juce::ValueTree newRows)
{
    // Equal means the same node, not the same contents. While a list is shown `rows` is invalid,
    // so without the flag an invalid tree would compare equal and leave the list on screen.
    if (!showsRowList && newRows == rows)
        return;

    followTree (std::move (newRows));
    rowsReplaced();
}

void ValueTreeTable::setRowList (std::vector<juce::ValueTree> newRows)
{
    // Must come first: followTree empties rowList and resets showsRowList.
    followTree ({});
    rowList = std::move (newRows);
    showsRowList = true;
    rowsReplaced();
}

void ValueTreeTable::followTree (juce::ValueTree newRows)
{
    rows.removeListener (this);
    rows = std::move (newRows);
    rows.addListener (this);
    rowList.clear();
    showsRowList = false;

    // A refresh may already be queued, and it would otherwise build columns from a row of the tree
    // just left.
    const juce::ScopedLock sl (addedLock);
    firstAdded = {};
    treeGrew = false;
}

void ValueTreeTable::rowsReplaced()
{
    if (table.getHeader().getNumColumns (false) == 0 && getNumRows() > 0)
        addColumns (TableColumnRules::fromFirstRow (getRow (0)));

    // The selection is kept by index and would now point at an unrelated row.
    table.deselectAllRows();
    table.updateContent();
    table.repaint();
}

juce::ValueTree ValueTreeTable::getRow (int index) const
{
    if (showsRowList)
        return juce::isPositiveAndBelow (index, rowList.size()) ? rowList[(size_t) index] : juce::ValueTree();

    return rows.getChild (index);
}

int ValueTreeTable::indexOfRow (const juce::ValueTree& row) const
{
    if (!showsRowList)
        return rows.indexOf (row);

    // Compares node identity, so a copy of a shown row gives -1.
    const auto found = std::find (rowList.begin(), rowList.end(), row);
    return found != rowList.end() ? (int) std::distance (rowList.begin(), found) : -1;
}

void ValueTreeTable::addColumns (const std::vector<TableColumn>& columns)
{
    auto& header = table.getHeader();

    for (const auto& column : columns)
        header.addColumn (column.header, column.id, column.width, column.minimum, column.maximum,
                          juce::TableHeaderComponent::defaultFlags);
}

void ValueTreeTable::setColumns (const juce::StringArray& keys)
{
    auto& header = table.getHeader();
    header.removeAllColumns();
    addColumns (TableColumnRules::forKeys (keys, defaultFont()));

    if (header.isStretchToFitActive())
        header.resizeAllColumnsToFit (getWidth());
}

juce::String ValueTreeTable::getColumnKey (int columnId) const
{
    auto& header = table.getHeader();

    for (int i = 0; i < header.getNumColumns (false); ++i)
        if (header.getColumnIdOfIndex (i, false) == columnId)
            return header.getColumnName (columnId);

    return {};
}

//==============================================================================
void ValueTreeTable::setFocusedItem (juce::ValueTree row, bool sendChange)
{
    focusedItem.removeAllChildren (nullptr);
    // A node has only one parent, so a copy goes in and the shown row stays in its tree. An
    // invalid row adds nothing and leaves focusedItem empty.
    focusedItem.addChild (row.createCopy(), 0, nullptr);

    if (const auto index = indexOfRow (row); index >= 0)
        table.selectRow (index, false, true);
    else
        table.deselectAllRows();

    if (sendChange)
        sendChangeMessage();

    table.updateContent();
    table.repaint();
}

void ValueTreeTable::cellClicked (int, int, const juce::MouseEvent&)
{
    // No change message goes out here, yet listeners of focusedItem still hear the edit.
    setFocusedItem (getRow (table.getSelectedRow (0)), false);
}

void ValueTreeTable::cellDoubleClicked (int, int, const juce::MouseEvent&)
{
    setFocusedItem (getRow (table.getSelectedRow (0)), true);
}

//==============================================================================
int ValueTreeTable::getNumRows()
{
    if (showsRowList)
        return (int) rowList.size();

    return rows.isValid() ? rows.getNumChildren() : 0;
}

void ValueTreeTable::paintRowBackground (juce::Graphics& g, int rowNumber, int, int, bool rowIsSelected)
{
    const auto base = findColour (Palette::panelColourId);

    if (rowIsSelected)
        g.fillAll (base.interpolatedWith (findColour (Palette::accentColourId), 0.5f));
    else if (rowNumber % 2 == 1)
        g.fillAll (base);
    else
        g.fillAll (base.contrasting (0.1f));
}

// Reuses the given cell while its key still matches. The list owns what is returned, so a
// component that is not handed back must be deleted here; deleting null does nothing.
juce::Component* ValueTreeTable::refreshComponentForCell (int rowNumber, int columnId, bool,
                                                          juce::Component* existingComponentToUpdate)
{
    const auto row = getRow (rowNumber);
    const auto key = getColumnKey (columnId);

    // A cell of a column that setColumns has replaced under the same id shows another key: made anew.
    if (auto* cell = dynamic_cast<CellComponent*> (existingComponentToUpdate);
        cell != nullptr && cell->columnKey == key)
    {
        cell->row = row;
        cell->repaint();
        return cell;
    }

    delete existingComponentToUpdate;
    return new CellComponent (*this, row, key);
}

//==============================================================================
void ValueTreeTable::sortOrderChanged (int newSortColumnId, bool)
{
    if (std::exchange (constructionSortPending, false))
        return;

    if (newSortColumnId == 0)
        return;

    // lastSortColumn starts at 1, the column the constructor marks, so the first click on it
    // already reverses the order.
    if (newSortColumnId == lastSortColumn)
        sortForwards = !sortForwards;

    lastSortColumn = newSortColumnId;

    // A column titled "Title" sorts by the property "title". An Identifier must not be built from
    // empty text, hence the null one.
    const auto property = getColumnKey (newSortColumnId).toLowerCase();
    sorter.setSortProperty (property.isEmpty() ? juce::Identifier() : juce::Identifier (property), sortForwards);
    // Sorting a list leaves its records alone and keeps equal rows in order. A followed tree is
    // itself reordered, without undo, and equal rows may change places.
    if (showsRowList)
        std::stable_sort (rowList.begin(), rowList.end(),
                          [this] (const auto& a, const auto& b) { return sorter.compareElements (a, b) < 0; });
    else
        rows.sort (sorter, nullptr, false);

    if (getNumRows() > 1)
    {
        table.updateContent();
        table.repaint();
    }
}

int ValueTreeTable::getColumnAutoSizeWidth (int columnId)
{
    const auto key = getColumnKey (columnId);

    if (key.containsIgnoreCase ("artist"))
        return 100;

    if (key.containsIgnoreCase ("title"))
        return 130;

    const auto font = defaultFont();
    float widest = 0.0f;

    // Measures every row, so the cost grows with the table. A widest text of 57.3 pixels gives 58
    // + 8 = 66; with no text the result is 20 + 8 = 28.
    for (int i = 0; i < getNumRows(); ++i)
        widest = juce::jmax (widest, font.getStringWidthFloat (CellComponent::displayTextFor (getRow (i), key)));

    return juce::jmax (20, (int) std::ceil (widest)) + 8;
}

juce::var ValueTreeTable::getDragSourceDescription (const juce::SparseSet<int>& currentlySelectedRows)
{
    if (currentlySelectedRows.isEmpty())
        return {};

    const auto link = dragDescriptionOf (getRow (currentlySelectedRows[0]));
    // A void answer starts no drag inside the application, which leaves local files to mouseDrag.
    return isWebAddress (link) ? juce::var (link) : juce::var();
}

juce::String ValueTreeTable::externalDragFileOf (const juce::ValueTree& row)
{
    const auto link = dragDescriptionOf (row);
    // Judges only the form of the path, not whether the file exists.
    return !isWebAddress (link) && juce::File::isAbsolutePath (link) ? link : juce::String();
}

//==============================================================================
bool ValueTreeTable::isAtBottom() const
{
    auto* viewport = table.getViewport();
    auto* content = viewport != nullptr ? viewport->getViewedComponent() : nullptr;

    if (content == nullptr)
        return false;

    // The height out of view: content of 1000 in a view of 300 gives 700, and the end is reached
    // at position 700. Zero or less means that all rows fit, and the test also prevents a division
    // by zero.
    const auto range = content->getHeight() - viewport->getViewHeight();
    return range > 0 && (double) viewport->getViewPositionY() / (double) range >= 1.0;
}

void ValueTreeTable::loadNextPage()
{
    auto& client = services->getLibraryManager().getWebClient();

    if (client.isWorking())
        return;

    client.nextSearchPage();

    if (auto* viewport = table.getViewport(); viewport != nullptr && viewport->getViewedComponent() != nullptr)
    {
        const auto range = viewport->getViewedComponent()->getHeight() - viewport->getViewHeight();
        // Leaving the end makes isAtBottom false again, so the next wheel event does not ask for
        // yet another page: a range of 700 puts the view at 665. jmax covers content shorter than
        // the view.
        viewport->setViewPosition (viewport->getViewPositionX(), juce::jmax (0, juce::roundToInt (0.95 * range)));
    }
}

void ValueTreeTable::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&)
{
    if (isAtBottom())
        loadNextPage();
}

void ValueTreeTable::mouseDrag (const juce::MouseEvent& e)
{
    // The end of the list takes precedence: a drag there asks for a page and starts no file drag.
    if (isAtBottom())
    {
        loadNextPage();
        return;
    }

    if (isDragAndDropActive() || e.getDistanceFromDragStart() < 10)
        return;

    // The event may come from a nested component, so its position is converted before the test
    // that keeps header and scroll bar drags from carrying a file out.
    const auto position = e.getEventRelativeTo (this).getPosition();
    const auto scrollBarEdge = getWidth() - table.getViewport()->getScrollBarThickness();

    if (position.y <= table.getHeaderHeight() || position.x >= scrollBarEdge)
        return;

    // The false forbids moving, so the receiver may only copy the file.
    if (const auto file = externalDragFileOf (getRow (table.getSelectedRow (0))); file.isNotEmpty())
        performExternalDragDropOfFiles ({file}, false, this);
}

//==============================================================================
void ValueTreeTable::paint (juce::Graphics& g) { g.fillAll (juce::Colour (0xFF008000)); }

void ValueTreeTable::resized()
{
    table.setBounds (getLocalBounds());
    repaint();
}

//==============================================================================
void ValueTreeTable::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree& child)
{
    {
        // Only the first child of a burst is kept, enough to derive columns from. The block
        // releases the lock before the refresh is posted.
        const juce::ScopedLock sl (addedLock);
        if (!firstAdded.isValid())
            firstAdded = child;
        treeGrew = true;
    }

    triggerAsyncUpdate();
}

void ValueTreeTable::handleAsyncUpdate()
{
    juce::ValueTree added;
    bool grew = false;
    {
        // Takes the notes and frees the lock at once, so a thread adding rows does not wait for
        // the column and list work.
        const juce::ScopedLock sl (addedLock);
        added = std::exchange (firstAdded, {});
        grew = std::exchange (treeGrew, false);
    }

    // The header is used on the message thread only, so missing columns are detected here and not
    // in valueTreeChildAdded.
    if (added.isValid() && table.getHeader().getNumColumns (false) == 0)
        addColumns (TableColumnRules::fromRow (added, defaultFont()));

    table.updateContent();
    table.repaint();

    if (grew)
        resized();
}
