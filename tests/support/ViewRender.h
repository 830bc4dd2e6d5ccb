#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace gravik::test
{
/** The build tree's "renders" folder, where view tests leave their pictures for people to look at. */
juce::File renderFolder();

/** The number of distinct colours in the image, counting no further than the limit. */
int countColours (const juce::Image& image, int limit = 64);

/** Paints the component with its children at its current size, writes it as "<name>.png" into
    renderFolder() and returns the picture. Adds a test failure when the picture cannot be written or
    is of one colour (a view that drew nothing of its own). */
juce::Image renderToPng (juce::Component& component, const juce::String& name);
} // namespace gravik::test
