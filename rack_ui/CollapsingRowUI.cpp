/*
 * Lays out an effect chain as a horizontal strip of row components with an add button, and keeps
 * the rows in step with the chain's slots. A change message from the referencer leads to rebuild,
 * which swaps the whole set when the chain or its slot count differs. The rebuilding flag marks
 * bounds changes made by this class, so that childBoundsChanged saves just those the rows make
 * themselves. In a drag, mouseDown measures, mouseDrag starts it and itemDragMove swaps rows and
 * slots together.
 */
#include "rack_ui/CollapsingRowUI.h"

#include "effect_chain/KnownPlugins.h"
#include "library_ui/LookIcons.h"
#include "look/Palette.h"
#include "plugin_base/ProcessorServices.h"
#include "rack_ui/DynamicControl.h"
#include "rack_ui/EffectRowUI.h"
#include "rack_ui/RackLayout.h"
#include "rack_ui/RackOwnerViews.h"

CollapsingRowUI::CollapsingRowUI (EffectsReferencer& ref) : referencer (&ref)
{
    setName ("collapsing row");
    addButton.setEdgeIndent (3);
    if (auto icon = copyLookIcon (*this, IconPosition::add))
        addButton.setImages (icon.get());
    addButton.setTooltip ("Add\nAdd another effect to this chain");
    addButton.setWantsKeyboardFocus (false);
    addButton.addListener (this);
    addAndMakeVisible (addButton);

    setInterceptsMouseClicks (false, true);
    setMouseClickGrabsKeyboardFocus (false);
    setWantsKeyboardFocus (false);
    // Listening to the nested children as well brings presses on the rows to mouseDown and
    // mouseDrag, where originalComponent tells which component was hit.
    addMouseListener (this, true);
    referencer->addChangeListener (this);
    rebuild();
}

CollapsingRowUI::~CollapsingRowUI()
{
    referencer->removeChangeListener (this);
    uiState.removeListener (this);
    removeMouseListener (this);
    rebuilding = true; // deleting the rows must not save a half-empty layout
    for (auto& row : rows)
        removeChildComponent (row.get());
    rows.clear();
}

juce::Array<juce::Component*> CollapsingRowUI::getRows() const
{
    juce::Array<juce::Component*> list;
    for (auto& row : rows)
        list.add (row.get());
    return list;
}

void CollapsingRowUI::saveLayout()
{
    // An empty set is not saved, so a first rebuild, or one after the rows are gone, leaves the
    // stored layout alone.
    if (auto* chain = currentChain.get(); chain != nullptr && !rows.empty())
        chain->saveRowLayout (getRows());
}

void CollapsingRowUI::rebuild()
{
    auto* chain = referencer->getHost();
    if (chain == nullptr || (chain == currentChain.get() && chain->getNumSlots() == slotCount))
        return;

    const juce::ScopedValueSetter<bool> busy (rebuilding, true);

    for (auto& row : rows)
        removeChildComponent (row.get());
    slotCount = chain->getNumSlots();

    // currentChain is still the old chain here, so the old rows are saved to it. After the
    // assignment below they would be written into the new chain's layout.
    saveLayout();
    // Detached before uiState is reassigned, because a ValueTree that has listeners notifies them
    // when it is pointed at another tree.
    uiState.removeListener (this);
    currentChain = chain;
    rows.clear();

    rows = RackOwnerViews::forChain (*chain).createDefaultRows (*chain);
    chain->restoreRowLayout (getRows());
    for (auto& row : rows)
        addAndMakeVisible (*row);

    uiState = chain->getUIState();
    uiState.addListener (this);
    chain->restoreRowLayout (getRows());
    resized();
}

void CollapsingRowUI::removeRow (juce::Component* row)
{
    for (auto it = rows.begin(); it != rows.end(); ++it)
    {
        if (it->get() != row)
            continue;

        removeChildComponent (row);
        // The row may be the one whose callback asked for its removal, so it is deleted from the
        // message loop once that callback has returned. The shared pointer makes the lambda
        // copyable, which std::function requires.
        juce::MessageManager::callAsync (
            [owned = std::make_shared<std::unique_ptr<juce::Component>> (std::move (*it))] {});
        rows.erase (it);
        resized();
        // The erase has invalidated the iterator, so the loop must not go on.
        return;
    }
}

void CollapsingRowUI::resized()
{
    if (getWidth() == 0 || getHeight() == 0 || rows.empty())
        return;

    auto rowHeight = getHeight();
    // A strip wider than its parent gives up 8 pixels of row height: at a height of 200 the rows
    // get 192.
    if (auto* parent = getParentComponent(); parent != nullptr && parent->getWidth() < getWidth())
        rowHeight -= 8;

    std::vector<int> widths;
    for (auto& row : rows)
        widths.push_back (row->getWidth());

    const auto strip = RackLayout::rowStrip (widths, rowHeight, getHeight());
    // Moving the rows calls childBoundsChanged; without the flag each move would save a
    // half-finished layout and start resized again.
    const juce::ScopedValueSetter<bool> busy (rebuilding, true);

    for (size_t i = 0; i < rows.size(); ++i)
        rows[i]->setBounds (strip.rows[i]);

    addButton.setBounds (strip.addButton);
    // A new width calls resized again from inside this call; the nesting ends once the total
    // equals the current width.
    setSize (strip.totalWidth, getHeight());
}

void CollapsingRowUI::paint (juce::Graphics& g)
{
    // Passes the shifted colours set on this component down to the rows at each paint, so rows
    // added later pick them up as well.
    for (auto& row : rows)
        for (const auto id : ColorShiftingComponent::getShiftedColourIds())
            if (isColourSpecified (id))
                row->setColour (id, findColour (id));

    if (addButton.isVisible())
    {
        g.setColour (findColour (Palette::controlColourId));
        g.drawRoundedRectangle (
            addButton.getBounds().toFloat().withY (2.0f).withHeight ((float) getHeight() - 4.0f).expanded (10.0f, 0.0f),
            4.0f, 1.0f);
    }
}

void CollapsingRowUI::childBoundsChanged (juce::Component* child)
{
    if (rebuilding || child == &addButton)
        return;

    // Reached when a row changes its own bounds: the new layout is stored, then the other rows
    // close up or make room.
    saveLayout();
    resized();
}

void CollapsingRowUI::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == referencer.get())
        rebuild();
}

void CollapsingRowUI::buttonClicked (juce::Button* button)
{
    auto* chain = referencer->getHost();
    if (button != &addButton || chain == nullptr)
        return;

    // Just the new row is made, so the existing ones keep their state. When no slot comes back,
    // nothing changes.
    if (auto* slot = chain->addSlot())
    {
        rows.push_back (std::make_unique<EffectRowUI> (*slot));
        addAndMakeVisible (*rows.back());
        resized();
    }
}

std::vector<bool> CollapsingRowUI::pluginRowFlags() const
{
    std::vector<bool> flags;
    // One flag per row, in the order of rows, so the layout functions can use the same index for
    // both.
    for (auto& row : rows)
        flags.push_back (dynamic_cast<PluginRow*> (row.get()) != nullptr);
    return flags;
}

void CollapsingRowUI::mouseDown (const juce::MouseEvent& e)
{
    auto* pressed = e.originalComponent;

    // Presses on controls inside a row arrive here too; the parent test lets through just the row
    // itself.
    if (auto* pluginRow = dynamic_cast<PluginRow*> (pressed);
        pluginRow != nullptr && pluginRow->getParentComponent() == this)
    {
        std::vector<juce::Range<int>> spans;
        int pressedIndex = -1;
        for (size_t i = 0; i < rows.size(); ++i)
        {
            spans.emplace_back (rows[i]->getX(), rows[i]->getRight());
            if (rows[i].get() == pressed)
                pressedIndex = (int) i;
        }
        // Taken from the positions at the press and kept for the whole drag, although the rows
        // swap places meanwhile.
        thresholds = RackLayout::reorderThresholds (spans, pluginRowFlags(), pressedIndex, pluginRow->getX());
    }

    if (pressed != nullptr && pressed->getParentComponent() == this)
        draggedRow = pressed;
}

void CollapsingRowUI::mouseDrag (const juce::MouseEvent& e)
{
    auto* pressed = e.originalComponent;
    const auto draggable = dynamic_cast<DynamicControl*> (pressed) != nullptr;

    // Moving 14 pixels or less still counts as a click. With an empty image JUCE drags a snapshot
    // of the row.
    if (e.getDistanceFromDragStart() > 14 && draggable && !isDragAndDropActive())
        startDragging ("component", pressed, juce::ScaledImage(), true);
}

void CollapsingRowUI::itemDragMove (const SourceDetails& details)
{
    auto* source = dynamic_cast<EffectRowUI*> (details.sourceComponent.get());
    auto* chain = currentChain.get();
    if (source == nullptr || chain == nullptr)
        return;

    draggedRow = source;
    int s = -1;
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].get() == source)
            s = (int) i;
    // A row dragged in from another strip is not found in rows and is ignored.
    if (s < 0)
        return;

    const auto j = RackLayout::reorderTarget (thresholds, pluginRowFlags(), s, details.localPosition.x);
    if (j < 0)
        return;

    std::swap (rows[(size_t) j], rows[(size_t) s]);
    // Rows without a slot stand before the slot rows, and d is their number. With 7 rows and 5
    // slots d is 2, so swapping rows 3 and 4 swaps slots 1 and 2.
    const auto d = (int) rows.size() - chain->getNumSlots();
    chain->swapSlots (j - d, s - d);
    resized();
}

bool CollapsingRowUI::loadKnownPlugin (EffectsHost* chain, const juce::String& identifier)
{
    if (chain == nullptr || identifier.isEmpty())
        return false;

    auto& list = ProcessorServices::getShared()->getKnownPluginList();
    for (const auto& description : list.getTypes())
    {
        if (description.createIdentifierString() == identifier)
        {
            chain->getFirstEmptySlot (description);
            // True says that a listed description was handed to the chain, whatever the chain did
            // with it.
            return true;
        }
    }

    return false;
}

void CollapsingRowUI::itemDropped (const SourceDetails& details)
{
    // A dragged row can be dropped here as well; its description is "component", which matches no
    // plug-in identifier, so nothing is loaded and the swaps made during the drag stand.
    if (loadKnownPlugin (currentChain.get(), details.description.toString()))
        rebuild();
}
