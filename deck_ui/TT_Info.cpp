/*
 * Paints three fixed label rows; rowTop builds on rowHeight, and paint uses both so that
 * background and text line up.
 */
#include "deck_ui/TT_Info.h"

#include "look/Palette.h"
#include "turntable/Turntable.h"

using namespace juce;

TT_Info::TT_Info (Turntable* d) : deck (d) {}

int TT_Info::rowHeight (int height) noexcept { return jmin (height / 3 - 2, 17); }

int TT_Info::rowTop (int height, int row) noexcept
{
    const auto r = rowHeight (height);
    // At height 60 a row is 17 high: 30 - 25.5 is cut to 4, so the rows start at 4, 23 and 42.
    return (int) ((float) (height / 2) - 1.5f * (float) r) + row * (r + 2);
}

void TT_Info::paint (Graphics& g)
{
    updateShiftedColours();

    const auto w = getWidth(), h = getHeight();
    const auto r = rowHeight (h);
    const auto background = findColour (Palette::backgroundColourId);
    const auto text = findColour (Palette::textColourId);
    // Under a height of 15, r - 2 falls below 1, so the font size is held at 1.
    g.setFont (Font ((float) jmax (1, r - 2)));

    const String texts[] = {"-", "-", "- " + String (0) + ":" + String (0) + ":" + String (0)};
    for (int row = 0; row < 3; ++row)
    {
        const auto top = rowTop (h, row);
        g.setColour (background);
        g.fillRect (0, top, w, r);
        g.setColour (text);
        const auto left = row < 2 ? 2 : 0;
        g.drawText (texts[row], Rectangle<int> (left, top + 1, w / 2, r), Justification::centred, true);
    }
}
