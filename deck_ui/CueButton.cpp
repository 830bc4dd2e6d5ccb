/*
 * Draws a KW_Button and, while its cue is set, lays a tint and an outline over it; only a changed
 * state asks for a repaint.
 */
#include "deck_ui/CueButton.h"

using namespace juce;

CueButton::CueButton (MidiParam* parameter) : KW_Button (parameter)
{
    getMidiParam(); // a missing parameter gets the button's own
}

void CueButton::setCueSet (bool set)
{
    if (set != isSet)
    {
        isSet = set;
        repaint();
    }
}

void CueButton::paint (Graphics& g)
{
    KW_Button::paint (g);
    if (!isSet)
        return;

    const auto colour = findColour (TextButton::buttonColourId).withBrightness (0.5f).withSaturation (0.6f);
    // Alpha 0x66 is 40 percent, so the button's face shows through.
    g.setColour (colour.withAlpha ((uint8) 0x66));
    g.fillAll();
    g.setColour (colour);
    g.drawRect (getLocalBounds(), 1);
}
