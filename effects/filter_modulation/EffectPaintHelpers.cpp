/*
 * Draws two pieces of editor decoration straight onto the graphics context it is handed. The
 * caption box looks its colours up through the component it is drawn for, while the framed box
 * derives both frame colours from the one colour passed in. Neither keeps anything between calls,
 * but both leave their last colour or gradient set on the context.
 */
#include "effects/filter_modulation/EffectPaintHelpers.h"

#include "look/PaintHelpers.h"

namespace
{
constexpr int captionBoxColourId = 10031;
constexpr int captionTextColourId = 10032;

// Scales the brightness, capped at 1, and turns the hue by a fraction of the full circle. At
// factor 1.35 a brightness of 0.8 would reach 1.08 and stays at 1.
juce::Colour brighterTurned (juce::Colour colour, float factor, float hueTurn)
{
    const auto brightness = juce::jmin (1.0f, colour.getBrightness() * factor);
    return colour.withBrightness (brightness).withRotatedHue (hueTurn).withAlpha (colour.getAlpha());
}
} // namespace

void drawCaptionBox (juce::Graphics& g, const juce::Component& component, const juce::String& text,
                     juce::Rectangle<float> area)
{
    g.setColour (getOwnColour (component, captionBoxColourId));
    g.fillRoundedRectangle (area, 4.0f);

    g.setFont (juce::Font (juce::Font::getDefaultSansSerifFontName(), 10.0f, juce::Font::italic));
    g.setColour (getOwnColour (component, captionTextColourId));
    g.drawText (text.toUpperCase(), area, juce::Justification::centred, false);
}

void paintFramedGradientBox (juce::Graphics& g, float x, float y, float w, float h, juce::Colour colour)
{
    g.setColour (colour);
    g.fillRoundedRectangle (x + 1.0f, y + 1.0f, juce::jmax (w - 2.0f, 0.0f), juce::jmax (h - 2.0f, 0.0f), 4.0f);

    const auto light = brighterTurned (colour, 1.35f, x / 15000.0f);
    const auto dark = brighterTurned (colour, 0.75f, (x + w) / 15000.0f);

    g.setGradientFill (juce::ColourGradient (light, 0.2f * w, 0.2f * h, dark, 0.9f * w, 0.9f * h, true));
    g.drawRoundedRectangle (x + 1.5f, y + 1.5f, juce::jmax (w - 3.0f, 0.0f), juce::jmax (h - 3.0f, 0.0f), 4.0f, 1.5f);

    g.setGradientFill (juce::ColourGradient (dark, 0.2f * w, 0.2f * h, light, 0.9f * w, 0.9f * h, true));
    // Same gradient with its ends swapped. This 1.5 wide stroke covers 0 to 1.5 from the edge and
    // the earlier one 0.75 to 2.25, so it overlaps the inner frame.
    g.drawRoundedRectangle (x + 0.75f, y + 0.75f, juce::jmax (w - 1.5f, 0.0f), juce::jmax (h - 1.5f, 0.0f), 4.0f, 1.5f);
}
