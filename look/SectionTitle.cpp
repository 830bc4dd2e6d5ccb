/*
 * Paints a rounded strip first and its title over it, or nothing at all when the area is empty.
 */
#include "look/SectionTitle.h"

#include "look/Palette.h"

using namespace juce;

void drawSectionTitle (Graphics& g, const Component& view, const String& title, Rectangle<int> area)
{
    if (area.isEmpty())
        return;

    g.setColour (view.findColour (Palette::accentVariantColourId));
    g.fillRoundedRectangle (area.toFloat(), 4.0f);

    g.setColour (view.findColour (Palette::accentFarColourId));
    g.setFont (Font (10.0f, Font::italic));
    // Too long a title ends in an ellipsis.
    g.drawText (title.toUpperCase(), area, Justification::centred, true);
}
