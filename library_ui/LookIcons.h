#pragma once

#include "look/IconPosition.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>

/** A copy of the look's icon at a position (the component's look-and-feel, when it is the
    program's); null when the look has none. Message thread. */
std::unique_ptr<juce::DrawablePath> copyLookIcon (const juce::Component& c, IconPosition position);

/** Draws the look's icon into the area with the placement and opacity given; with a fill colour the
    icon is filled in it and outlined (0.75 px) in the outline colour. Nothing when the look has no
    such icon. */
void drawLookIcon (juce::Graphics& g, const juce::Component& c, IconPosition position, juce::Rectangle<float> area,
                   juce::RectanglePlacement placement, float opacity, std::optional<juce::Colour> fill = std::nullopt,
                   juce::Colour outline = {});
