/*
 * Shows the gain parameter as a single 60 pixel knob, which resized centres by placing its corner
 * 30 pixels up and left of the middle.
 */
#include "effects/dynamics/GainUI.h"

#include "effects/dynamics/GainProcessor.h"
#include "look/Palette.h"

using namespace juce;

GainUI::GainUI (GainProcessor& p) : slider (&p.getGainParam())
{
    slider.setSliderStyle (KW_Slider::automaticStyle);
    slider.showNameLabel();
    addAndMakeVisible (slider);
    setSize (initialWidth, initialHeight);
}

void GainUI::resized() { slider.setBounds (getWidth() / 2 - 30, getHeight() / 2 - 30, 60, 60); }

void GainUI::paint (Graphics& g)
{
    updateShiftedColours();
    g.fillAll (findColour (Palette::backgroundColourId));
}
