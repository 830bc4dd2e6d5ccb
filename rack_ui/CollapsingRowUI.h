#pragma once

#include "effect_chain/EffectsReferencer.h"
#include "widgets/ColorShiftingComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

/** The rows of one effect chain side by side (the owner's default rows: mixer, transport, controls
    containers, one effect row per slot), followed by an "add" button that appends a slot.

    It follows whatever chain its referencer points at, rebuilding its rows when the referencer moves
    to another chain or the chain's slot count changes, and keeps the rows' widths and shown modules
    in the chain's "UIState". Effect rows are reordered by dragging them sideways, which reorders the
    chain's slots through the chain's own swap; a known plug-in's identifier dropped on it loads that
    plug-in into the chain's first empty slot. A row drag that ends away from any drop target changes
    nothing.

    Message thread only.
*/
class CollapsingRowUI : public ColorShiftingComponent,
                        public juce::ChangeBroadcaster,
                        public juce::ChangeListener,
                        public juce::Button::Listener,
                        public juce::DragAndDropTarget,
                        public juce::DragAndDropContainer,
                        public juce::ValueTree::Listener
{
public:
    explicit CollapsingRowUI (EffectsReferencer& referencer);
    ~CollapsingRowUI() override;

    /** Rebuilds the rows when the referencer's chain or its slot count changed. */
    void rebuild();

    /** Takes the row out and deletes it (a row asked to go with Delete or Backspace). */
    void removeRow (juce::Component* row);

    juce::Array<juce::Component*> getRows() const;
    EffectsHost* getChain() const noexcept { return currentChain.get(); }
    juce::DrawableButton& getAddButton() noexcept { return addButton; }
    EffectsReferencer& getReferencer() noexcept { return *referencer; }

    void resized() override;
    void paint (juce::Graphics&) override;
    void childBoundsChanged (juce::Component*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void buttonClicked (juce::Button*) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;

    bool isInterestedInDragSource (const SourceDetails&) override { return true; }
    void itemDragEnter (const SourceDetails&) override { repaint(); }
    void itemDragExit (const SourceDetails&) override { repaint(); }
    void itemDragMove (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;

    /** Loads the known plug-in whose identifier string is the text into the chain's first empty
        slot; false (nothing loaded) for any other text or without a chain. */
    static bool loadKnownPlugin (EffectsHost* chain, const juce::String& identifier);

private:
    void saveLayout();
    std::vector<bool> pluginRowFlags() const;

    juce::Component::SafePointer<juce::Component> draggedRow;
    juce::ValueTree uiState;
    juce::DrawableButton addButton{"add", juce::DrawableButton::ImageFitted};
    EffectsReferencer::Ptr referencer;
    juce::WeakReference<EffectsHost> currentChain;
    std::vector<std::unique_ptr<juce::Component>> rows;
    int slotCount = 0;
    std::vector<int> thresholds; // the edges other rows had when the current drag's press began
    bool rebuilding = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CollapsingRowUI)
};
