#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Frames a group of controls in the set-up panels: a fading line down the left and along the top of
    the box from the first to the last control (4 pixels out), with the title in italics just above
    it, in the colour the graphics context holds. */
void drawSectionFrame (juce::Graphics& g, const juce::String& title, const juce::Component& first,
                       const juce::Component& last);

/** The box drawSectionFrame outlines: first's top left to last's bottom right, 4 pixels out. */
juce::Rectangle<int> sectionFrameBox (const juce::Component& first, const juce::Component& last);
