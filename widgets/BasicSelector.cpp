#include "widgets/BasicSelector.h"

#include "look/Palette.h"

using namespace juce;

void BasicSelector::mouseDown (const MouseEvent& e)
{
    selectedIndex = rowAt (e.getPosition().y);
    sendChangeMessage();
}

void BasicSelector::paint (Graphics& g)
{
    const int n = items.size();
    if (n == 0)
        return;

    const float w = (float) getWidth(), h = (float) getHeight();
    const auto text = findColour (Palette::textColourId);
    const auto control = findColour (Palette::controlColourId);
    const auto accent = findColour (Palette::accentColourId);
    constexpr float dim = 5.0f / 7.0f;
    const auto dimmed = Colour ((uint8) (text.getRed() * dim), (uint8) (text.getGreen() * dim),
                                (uint8) (text.getBlue() * dim), text.getAlpha());

    for (int i = 0; i < n; ++i)
    {
        const float t = (float) (rowHeight * i), b = t + (float) rowHeight;

        // The right edge below the last row.
        g.setColour (text);
        g.drawLine (w, (float) (rowHeight * n), w, h, 1.0f);

        if (i == selectedIndex)
        {
            g.drawLine (0.0f, t, 0.0f, b, 1.0f);
            g.drawLine (0.0f, t, w, t, 1.0f);
            g.drawLine (0.0f, b, w, b, 1.0f);
            g.setColour (accent);
        }
        else
        {
            g.setColour (control);
            g.drawLine (0.0f, t, 0.0f, b, 1.0f);
            g.drawLine (0.0f, t, w - 2.0f, t, 1.0f);
            g.drawLine (0.0f, b - 1.0f, w - 2.0f, b - 1.0f, 1.0f);
            g.setColour (text);
            g.drawLine (w, t, w, b, 1.0f);
            g.setColour (dimmed);
        }

        g.drawText (items[i], Rectangle<int> (5, (int) b - 16, 50, 15), Justification::centredLeft, false);
    }
}
