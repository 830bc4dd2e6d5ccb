/*
 * Ties a panel to one slot, listening to it from construction to destruction, and gives
 * instruments a background of their own while other slots get the common look.
 */
#include "rack_ui/PluginRow.h"

#include "look/PaintHelpers.h"
#include "look/Palette.h"

PluginRow::PluginRow (const juce::String& name, PluginReferencer& s) : DynamicControl (name), slot (&s)
{
    setName (name);
    setInterceptsMouseClicks (true, true);
    setMouseClickGrabsKeyboardFocus (true);
    setWantsKeyboardFocus (true);
    setFocusContainerType (FocusContainerType::focusContainer);
    setBounds (getX(), getY(), 20, 150);
    setShiftFactors (-0.02f, 1.0f);
    slot->addChangeListener (this);
}

PluginRow::~PluginRow() { slot->removeChangeListener (this); }

EffectsHost* PluginRow::getEffectsHost() { return slot->getEffect().getChain(); }

void PluginRow::paint (juce::Graphics& g)
{
    if (isAnimating())
        return;

    // There may be no processor, so it is tested before its description is read; a slot without
    // one falls through to the common look.
    auto* processor = slot->getEffect().getProcessor();
    if (processor != nullptr && processor->getPluginDescription().isInstrument)
    {
        updateShiftedColours();
        drawPanel (g, getLocalBounds().toFloat(), findColour (Palette::panelColourId));
        return;
    }

    paintDynamicControl (g);
}
