#pragma once

#include "look/PaintHelpers.h" // drawInnerShadow, shared with the widget kit

#include <juce_gui_basics/juce_gui_basics.h>

/** Paint helpers the effect editors share. Each reads its colours from the component it paints for
    (its own colour of an id, else its look-and-feel's), so a colour-shifting view gets its own shifted
    palette. Message thread; no state.
*/

/** A rounded box (colour 10031, corner 4) with the text in capitals centred in it (colour 10032,
    italic sans-serif of height 10, never shortened). */
void drawCaptionBox (juce::Graphics& g, const juce::Component& component, const juce::String& text,
                     juce::Rectangle<float> area);

/** A rounded box filled with the colour and framed twice by a radial gradient between a lighter and a
    darker, slightly hue-turned variant of it. */
void paintFramedGradientBox (juce::Graphics& g, float x, float y, float w, float h, juce::Colour colour);
