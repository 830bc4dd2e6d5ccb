#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The picture that follows the mouse while a browser row or table cell is dragged: a 200 x 20
    panel in the component's colour 10001 with the label in its text colour, framed in its control
    colour. Message thread. */
juce::Image createDragImage (const juce::Component& source, const juce::String& label);

/** The first non-empty of the item's "path", "download_link" and "preview_link": what a dragged row
    tells the place it is dropped on. */
juce::String dragDescriptionOf (const juce::ValueTree& item);
