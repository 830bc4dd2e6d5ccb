#pragma once

#include "rack_ui/CollapsingRowUI.h"
#include "rack_ui/DynamicControl.h"

/** The editor's "details row": the rack of the focused item (a deck or a sample player) as one
    collapsing row in a horizontally scrolling viewport, the referencer's name written up its left
    edge, and a "lock" toggle that keeps the row on the current item while the focus moves on. A
    known plug-in's identifier dropped on it loads that plug-in into the shown chain. It never
    collapses and no key removes it. Message thread only. */
class PadDetailsRow : public DynamicControl,
                      public juce::ChangeListener,
                      public juce::DragAndDropContainer,
                      public juce::Button::Listener,
                      public juce::DragAndDropTarget
{
public:
    explicit PadDetailsRow (EffectsReferencer& referencer);
    ~PadDetailsRow() override;

    EffectsHost* getEffectsHost() override { return detailsReferencer->getHost(); }

    CollapsingRowUI& getCollapsingRow() noexcept { return *row; }
    juce::DrawableButton& getLockButton() noexcept { return lockButton; }
    juce::Viewport& getViewport() noexcept { return viewport; }

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override {}
    void paint (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress&, juce::Component*) override { return true; }
    void buttonClicked (juce::Button*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override {}
    bool isInterestedInDragSource (const SourceDetails&) override { return true; }
    void itemDropped (const SourceDetails&) override;

private:
    EffectsReferencer::Ptr detailsReferencer;
    juce::Viewport viewport{"prop view viewport"};
    std::unique_ptr<CollapsingRowUI> row;
    juce::DrawableButton lockButton{"lock", juce::DrawableButton::ImageFitted};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PadDetailsRow)
};
