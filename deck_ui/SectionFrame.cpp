/*
 * Draws a titled frame whose two lines fade out away from their shared top left corner; the box
 * comes from the bounds of two components, which must share a parent whose coordinates match the
 * graphics context.
 */
#include "deck_ui/SectionFrame.h"

#include "look/Palette.h"

using namespace juce;

Rectangle<int> sectionFrameBox (const Component& first, const Component& last)
{
    const auto x0 = first.getX() - 4, y0 = first.getY() - 4;
    // With first at (10, 10) and last ending at (110, 60), the box starts at (6, 6) and is 108 by
    // 58.
    return {x0, y0, last.getRight() + 4 - x0, last.getBottom() + 4 - y0};
}

void drawSectionFrame (Graphics& g, const String& title, const Component& first, const Component& last)
{
    const auto box = sectionFrameBox (first, last).toFloat();
    const auto from = first.findColour (Palette::textColourId).withAlpha ((uint8) 178);
    const auto to = last.findColour (Palette::textColourId).withAlpha ((uint8) 0);

    g.saveState();
    g.setGradientFill (ColourGradient (from, box.getX(), box.getY(), to, box.getX(), box.getBottom(), false));
    g.fillRect (box.getX(), box.getY(), 1.0f, box.getHeight());
    g.setGradientFill (ColourGradient (from, box.getX(), box.getY(), to, box.getRight(), box.getY(), false));
    g.fillRect (box.getX(), box.getY(), box.getWidth(), 1.0f);
    g.restoreState(); // the title takes the colour the caller set

    g.setFont (Font (Font::getDefaultSansSerifFontName(), 15.0f, Font::italic));
    // The title ends 2 pixels above the box, so it needs 21 free pixels above first.
    g.drawText (title, Rectangle<float> (box.getX(), box.getY() - 17.0f, box.getWidth(), 15.0f),
                Justification::centredLeft, true);
}
