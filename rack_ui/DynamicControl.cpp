/*
 * Gives the rack panels a common frame and click behaviour. A press focuses the bound chain; the
 * release fills a CollapseInput, lets RackLayout pick a width and animates to it. Steps of that
 * animation go through resized, which leaves the remembered size alone while animating, so a later
 * click can restore it. paintDynamicControl likewise draws just the card until the animation ends.
 * Both constructors finish in setUp.
 */
#include "rack_ui/DynamicControl.h"

#include "look/Palette.h"
#include "rack_ui/CollapsingRowUI.h"
#include "rack_ui/RackLayout.h"
#include "widgets/DraggingHand.h"

DynamicControl::DynamicControl (const juce::String& name, EffectsHost& chain)
    : referencer (new EffectsReferencer (chain))
{
    setShiftFactors (-0.05f, 1.01f);
    constrainer.setSizeLimits (200, 120, 600, 400);
    setUp (name);
}

DynamicControl::DynamicControl (const juce::String& name) : referencer (new EffectsReferencer())
{
    setShiftFactors (-0.3f, 1.05f);
    constrainer.setSizeLimits (200, 100, 500, 300);
    addKeyListener (this);
    setMouseCursor (draggingHandCursor());
    setUp (name);
}

void DynamicControl::setUp (const juce::String& name)
{
    setName (name);
    setComponentID (name);
    // With true the listener also hears presses on nested children. ChildPresses overrides only
    // mouseDown, so a click on a child focuses the chain without collapsing the panel.
    addMouseListener (&childPresses, true);
    setInterceptsMouseClicks (true, true);
    setWantsKeyboardFocus (true);
    setFocusContainerType (FocusContainerType::focusContainer);
    setRepaintsOnMouseActivity (true);
    resizeCorner.setVisible (true);
    addAndMakeVisible (resizeCorner);
    setBounds (getX(), getY(), 400, 100);
}

DynamicControl::~DynamicControl()
{
    // False leaves the panel where it is; true would jump to the final bounds and so run resized
    // while the panel is being destroyed.
    animator.cancelAllAnimations (false);
    removeMouseListener (&childPresses);
    removeKeyListener (this);
    enableButton.reset();
}

EffectsHost* DynamicControl::getEffectsHost() { return referencer->getHost(); }

void DynamicControl::setEnableParameter (MidiParam* parameter)
{
    enableButton = std::make_unique<KW_Button> (parameter);
    const juce::Colour goldenrod (0xffdaa520);
    // Alpha 0 makes the off state fully transparent; 191 of 255 gives the on state about three
    // quarters opacity.
    enableButton->setColour (juce::TextButton::buttonColourId, goldenrod.withAlpha ((juce::uint8) 0));
    enableButton->setColour (juce::TextButton::buttonOnColourId, goldenrod.withAlpha ((juce::uint8) 191));
    enableButton->setAlwaysOnTop (true);
    enableButton->setName ("enable");
    addAndMakeVisible (*enableButton);
    resized();
}

void DynamicControl::animateToWidth (int width)
{
    animator.animateComponent (this, getBounds().withWidth (width), 1.0f, 100, false, 1.0, 0.1);
}

bool DynamicControl::isInCollapsingRow() const
{
    return dynamic_cast<CollapsingRowUI*> (getParentComponent()) != nullptr;
}

juce::String DynamicControl::getTooltip() { return "Dynamic Control\n select a control to view"; }

void DynamicControl::focusChain()
{
    if (auto* chain = referencer->getHost())
        chain->focus();
}

void DynamicControl::mouseDown (const juce::MouseEvent&) { focusChain(); }

void DynamicControl::mouseUp (const juce::MouseEvent& e)
{
    RackLayout::CollapseInput input;
    input.movedDistance = e.getDistanceFromDragStart();
    input.insideCollapsingRow = isInCollapsingRow();
    input.pressedOnPanelItself = e.originalComponent == this;
    input.animating = isAnimating();
    input.width = getWidth();
    input.releaseX = e.getPosition().x;
    input.rememberedWidth = rememberedWidth;

    // A click during the animation only repaints, since a target would be worked out from a
    // half-way width. Movement of up to 14 pixels still counts as a click here; the parent exists
    // because insideCollapsingRow is true.
    if (input.animating && input.insideCollapsingRow && input.pressedOnPanelItself && input.movedDistance < 15)
    {
        getParentComponent()->repaint (getBounds());
        return;
    }

    const auto target = RackLayout::collapseTarget (input);
    if (target >= 0)
        animateToWidth (target);
}

bool DynamicControl::isRemoveKey (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    return (key.getKeyCode() == juce::KeyPress::deleteKey || key.getKeyCode() == juce::KeyPress::backspaceKey)
           && !mods.isShiftDown() && !mods.isCtrlDown() && !mods.isAltDown();
}

bool DynamicControl::keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent)
{
    if (originatingComponent == this && isRemoveKey (key))
        removeAndDeleteSoon();

    // False is returned even after a removal, so other key listeners and parents still get the
    // key.
    return false;
}

void DynamicControl::removeAndDeleteSoon()
{
    if (auto* row = dynamic_cast<CollapsingRowUI*> (getParentComponent()))
    {
        // The call deletes this panel, so no member may be used after it.
        row->removeRow (this); // the row owns its rows
        return;
    }

    if (auto* parent = getParentComponent())
        parent->removeChildComponent (this);

    // Deletion waits because the caller is still running inside the panel. The SafePointer turns
    // null if the panel goes earlier, and deleting null does nothing. Nobody else may hold an
    // owning pointer, or the panel would be deleted twice.
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<DynamicControl> (this)]
                                     { delete safe.getComponent(); });
}

void DynamicControl::resized()
{
    const auto w = getWidth(), h = getHeight();

    // A strip or a width passed through while animating is not recorded: a panel of 400 that
    // collapses to 20 still remembers 400.
    if (w >= 50 && h >= 50 && !isAnimating())
    {
        rememberedWidth = w;
        rememberedHeight = h;
    }

    resizeCorner.setVisible (w >= 50 && h >= 50);
    resizeCorner.setBounds (w - 12, h - 12, 12, 12);

    if (enableButton != nullptr)
        enableButton->setBounds (2, 2, 16, 16);

    repaint();
}

void DynamicControl::paint (juce::Graphics& g) { paintDynamicControl (g); }

void DynamicControl::paintBackground (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    // The hue shift across the gradient grows with the panel: 400 by 100 gives 500 / 15000, about
    // 0.033 of the colour circle.
    const auto c = (w + h) / 15000.0f;

    auto fillStart = findColour (Palette::panelColourId);
    auto fillEnd = fillStart.withRotatedHue (c);
    auto lineStart = findColour (Palette::contrastColourId);
    auto lineEnd = lineStart.withRotatedHue (c);

    if (isMouseOverOrDragging (true))
    {
        fillStart = fillStart.withBrightness (juce::jmin (1.0f, fillStart.getBrightness() * 1.3f));
        lineStart = lineStart.withBrightness (juce::jmin (1.0f, lineStart.getBrightness() * 1.3f));
    }

    // This multiplies with the hover factor: a start colour of brightness 0.4 reaches 0.78 when
    // both apply.
    if (isOnDesktop())
    {
        fillStart = fillStart.withBrightness (juce::jmin (1.0f, fillStart.getBrightness() * 1.5f));
        lineStart = lineStart.withBrightness (juce::jmin (1.0f, lineStart.getBrightness() * 1.5f));
        lineEnd = lineEnd.withBrightness (juce::jmin (1.0f, lineEnd.getBrightness() * 1.5f));
    }

    g.setGradientFill (juce::ColourGradient (fillStart, 0.0f, 0.0f, fillEnd, w, h, false));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 4.0f);
    g.setGradientFill (juce::ColourGradient (lineStart, 0.0f, 0.0f, lineEnd, w, h, false));
    g.drawRoundedRectangle (1.0f, 1.0f, w - 2.0f, h - 2.0f, 4.0f, 1.0f);
}

namespace
{
void drawSideways (juce::Graphics& g, const juce::String& text, int height)
{
    juce::Graphics::ScopedSaveState state (g);
    // A quarter turn anticlockwise about (10, height - 10) puts the text in the left 20 pixels,
    // reading upwards: at height 100 its box runs from y 98 to y 18.
    g.addTransform (juce::AffineTransform::rotation (-1.57f, 10.0f, (float) height - 10.0f));
    g.drawText (text, 2, height - 20, height - 20, 20, juce::Justification::centred, false);
}
} // namespace

void DynamicControl::paintDynamicControl (juce::Graphics& g)
{
    updateShiftedColours();
    paintBackground (g);

    if (isAnimating())
        return;

    g.setColour (findColour (Palette::translucentTextColourId));
    const auto w = getWidth(), h = getHeight();

    if (w <= RackLayout::collapsedWidth)
    {
        const auto label = getName().isEmpty() ? referencer->getName() : getName();
        g.setFont (juce::Font (12.0f));

        // At 20 pixels or less the sideways box, height - 20 long, would have no length left.
        if (h > 20)
            drawSideways (g, label, h);
        else
            g.drawText (label, 0, 0, w, 20, juce::Justification::centred, false);
        return;
    }

    g.setFont (juce::Font (12.0f, juce::Font::italic));
    g.drawText (getName(), 20, 4, 100, 15, juce::Justification::centredLeft, false);

    if (auto* chain = referencer->getHost())
    {
        g.setFont (juce::Font (12.0f));
        drawSideways (g, chain->getOwnerName(), h);
    }
}
