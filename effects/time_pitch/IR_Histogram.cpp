/*
 * Paints an empty panel's frame as a one-pixel rectangle over a filled background. paint asks
 * frameColours for the two gradient colours, which follow the mouse and the keyboard focus, and
 * the timer repaints while the panel shows.
 */
#include "effects/time_pitch/IR_Histogram.h"

#include "look/Palette.h"

using namespace juce;

IR_Histogram::IR_Histogram (ConvolutionProcessor&) { setOpaque (true); }

IR_Histogram::~IR_Histogram() { stopTimer(); }

// Hover and focus multiply, and brightness stops at 1. A control brightness of 0.8 gives a 0.4 for
// the first colour, 0.48 hovered and 0.672 when focused too. The second colour's hue turns with
// the width, by 0.1 of a circle at 1500 pixels.
std::pair<Colour, Colour> IR_Histogram::frameColours (Colour control, int width, bool hovered, bool focused) noexcept
{
    auto brighter = [] (Colour c, float factor) { return c.withBrightness (jmin (1.0f, c.getBrightness() * factor)); };
    auto a = brighter (control, 0.5f);
    auto b = control.withRotatedHue ((float) width / 15000.0f);
    if (hovered)
    {
        a = brighter (a, 1.2f);
        b = brighter (b, 1.25f);
    }
    if (focused)
    {
        b = brighter (b, 1.5f);
        a = brighter (a, 1.4f);
    }
    return {a, b};
}

void IR_Histogram::paint (Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    g.fillAll (findColour (Palette::deepBackgroundColourId));
    if (w < 8 || h < 8)
        return;

    const auto [a, b] =
        frameColours (findColour (Palette::controlColourId), w, isMouseOverOrDragging (true), hasKeyboardFocus (true));
    g.setGradientFill (ColourGradient (a, 0.0f, 0.0f, b, (float) w, 2.0f * (float) h / 3.0f, true));
    g.drawRect (Rectangle<float> (0.5f, 0.5f, (float) w - 1.0f, (float) h - 1.0f), 1.0f);
}

void IR_Histogram::timerCallback()
{
    if (showingTimer.stillShowing())
        repaint();
}
