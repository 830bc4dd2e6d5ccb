#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The title strip over a section of an effect editor ("Distortion", "Equalizer", "Compressor"...):
    a rounded strip (corner 4) in palette colour 10031 with the title upper-cased in an italic font
    10 pixels high, in palette colour 10032, centred. Colours come from the view (its own, else its
    look-and-feel's). Message thread only. */
void drawSectionTitle (juce::Graphics& g, const juce::Component& view, const juce::String& title,
                       juce::Rectangle<int> area);
