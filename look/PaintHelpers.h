#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Painters that give buttons, combo boxes, scopes and panels the program's common shape, outline,
    arrows and glare, and one text helper for table headers.

    Each painter reads its colours from the component it paints (its own colour for an id, else its
    look-and-feel's, never a parent's), so a colour-shifting view gets its own shifted palette. They
    are called from StyleSheet's widget drawing and from the paint routines of the program's own
    widgets and views. Message thread only; they keep no state.
*/

/** The small hue turn, (x + y) / 15000 of the component's position in its parent, by which equal
    widgets side by side come out slightly different. */
inline float getPositionTint (const juce::Component& c) { return (float) (c.getX() + c.getY()) / 15000.0f; }

/** The component's own colour for an id: set on itself, else its look-and-feel's; never a parent's. */
inline juce::Colour getOwnColour (const juce::Component& c, int colourId) { return c.findColour (colourId, false); }

/** The text with its first character upper-cased, the rest unchanged. */
juce::String capitaliseFirstLetter (const juce::String& text);

/** The filled and outlined body of a button. Components narrower or lower than 10 pixels get
    nothing. Reads the component properties "square" (square corners when true) and "alwaysOn"
    (drawn on whenever the property is present, whatever its value). */
void drawButtonShape (juce::Graphics& g, juce::Component& c, bool highlighted, bool down, bool on);

/** The double arrow of a combo box, in the right-hand square of the component. */
void drawUpDownArrows (juce::Graphics& g, juce::Component& c);

/** The 1-pixel outline of a control, brighter under the mouse and with the keyboard focus.
    Components narrower or lower than 8 pixels get nothing. */
void drawControlOutline (juce::Graphics& g, juce::Component& c);

/** A soft light spot that moves from the component's middle towards the centre of the monitor
    showing it, further the further the component lies from that centre. */
void drawScreenGlare (juce::Graphics& g, juce::Component& c);

/** A 6-pixel shadow (palette colour 10001) along the inside of all four edges, in the order right,
    left, top, bottom; a component narrower or lower than 6 pixels gets strips as wide or high as
    itself. */
void drawInnerShadow (juce::Graphics& g, const juce::Component& component);

/** A raised panel: the area inset by 1 pixel filled as a rounded rectangle (corner 4) in the colour,
    then outlined twice (line 1.5, inset by 1.5 and by 0.75) with a radial gradient from the colour
    brightened towards its top left to the colour darkened towards its bottom right. Drag images,
    news items and the save panel draw it. */
void drawPanel (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour);

/** A soft light (palette colour 10006) that leans towards the mouse over the component's bounds
    reduced by 6 pixels: stronger (up to 0.6) the nearer the mouse, faint (0.07) when it is far or
    elsewhere. Tiles and slots draw it over their content. */
void drawMouseHighlight (juce::Graphics& g, juce::Component& c);
