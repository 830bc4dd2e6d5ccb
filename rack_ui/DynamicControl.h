#pragma once

#include "effect_chain/EffectsReferencer.h"
#include "widgets/ColorShiftingComponent.h"
#include "widgets/KW_Button.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class MidiParam;

/** The panel the rack views are built from: a card with its title and the bound chain's owner
    label, a resize corner, an optional "enable" button, and, inside a collapsing row, a click on its
    left 20 pixels collapses it to a 20-pixel strip (a click on the strip expands it again).

    It carries its own referencer, bound to a chain (the controls container) or to none (every other
    panel). A press makes the bound chain's owner the focused item. Delete or Backspace removes a
    panel that nobody else owns.

    Message thread only.
*/
class DynamicControl : public ColorShiftingComponent,
                       public juce::ChangeBroadcaster,
                       public juce::TooltipClient,
                       public juce::KeyListener
{
public:
    /** Bound to the chain; limits 200 x 120 to 600 x 400. */
    DynamicControl (const juce::String& name, EffectsHost& chain);
    /** Bound to no chain; limits 200 x 100 to 500 x 300; removes itself on Delete or Backspace. */
    explicit DynamicControl (const juce::String& name);
    ~DynamicControl() override;

    /** The chain the panel shows; null when it shows none. */
    virtual EffectsHost* getEffectsHost();

    /** A goldenrod "enable" button for the parameter at the top left, replacing any other. */
    void setEnableParameter (MidiParam* parameter);
    KW_Button* getEnableButton() const noexcept { return enableButton.get(); }

    EffectsReferencer& getReferencer() noexcept { return *referencer; }
    juce::ComponentBoundsConstrainer& getConstrainer() noexcept { return constrainer; }
    juce::ResizableCornerComponent& getResizeCorner() noexcept { return resizeCorner; }
    juce::ComponentAnimator& getAnimator() noexcept { return animator; }

    int getRememberedWidth() const noexcept { return rememberedWidth; }
    int getRememberedHeight() const noexcept { return rememberedHeight; }
    void setRememberedWidth (int width) noexcept { rememberedWidth = width; }

    /** True while the animator moves this panel. */
    bool isAnimating() const { return animator.isAnimating (const_cast<DynamicControl*> (this)); }

    /** Starts the 100 ms collapse or expand animation to the width (height and position kept). */
    void animateToWidth (int width);

    /** True when the panel's parent is a collapsing row. */
    bool isInCollapsingRow() const;

    juce::String getTooltip() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override {}
    void paint (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress&, juce::Component* originatingComponent) override;

    /** True for Delete or Backspace without Shift, Ctrl or Alt. */
    static bool isRemoveKey (const juce::KeyPress& key);

protected:
    /** The card and, unless animating, the title and chain label. */
    void paintDynamicControl (juce::Graphics&);
    void paintBackground (juce::Graphics&);

    /** Takes the panel out of its parent and deletes it once the current event is over. */
    void removeAndDeleteSoon();

    EffectsReferencer::Ptr referencer;

private:
    /** Presses on children focus the chain as presses on the panel do. */
    struct ChildPresses : juce::MouseListener
    {
        explicit ChildPresses (DynamicControl& p) : panel (p) {}
        void mouseDown (const juce::MouseEvent& e) override
        {
            if (e.eventComponent != &panel)
                panel.focusChain();
        }
        DynamicControl& panel;
    };

    void setUp (const juce::String& name);
    void focusChain();

    int rememberedWidth = 400, rememberedHeight = 100;
    juce::ComponentAnimator animator;
    juce::ComponentBoundsConstrainer constrainer;
    juce::ResizableCornerComponent resizeCorner{this, &constrainer};
    std::unique_ptr<KW_Button> enableButton;
    ChildPresses childPresses{*this};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DynamicControl)
};
