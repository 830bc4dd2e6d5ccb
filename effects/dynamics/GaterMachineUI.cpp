/*
 * Lays out the step chances in the upper half and the envelope knobs below, with each control
 * bound directly to the processor's own chances or parameters.
 */
#include "effects/dynamics/GaterMachineUI.h"

#include "effects/dynamics/GaterProcessor.h"
#include "look/Palette.h"

using namespace juce;

GaterMachineUI::GaterMachineUI (GaterProcessor& p) : sequenceEditor (p.getChances())
{
    addAndMakeVisible (sequenceEditor);
    // The knobs are stored in ParamIndex order, because resized and getSlider use those values as
    // positions in the vector.
    for (int i = 0; i < GaterProcessor::numParams; ++i)
    {
        auto slider = std::make_unique<KW_Slider> (&p.getParam ((GaterProcessor::ParamIndex) i));
        slider->setSliderStyle (KW_Slider::automaticStyle);
        slider->showNameLabel();
        addAndMakeVisible (*slider);
        sliders.push_back (std::move (slider));
    }

    setTooltip ("Gater Machine\nA simple Gater effect, used to stutter short portions of the audio");
    // The size is set last: it calls resized at once, which already needs both knobs.
    setSize (initialWidth, initialHeight);
}

void GaterMachineUI::resized()
{
    const auto w = getWidth(), h = getHeight();
    sequenceEditor.setBounds (0, 0, w, h / 2);
    const auto s = h - sequenceEditor.getBottom();
    sliders[GaterProcessor::attackParam]->setBounds (0, sequenceEditor.getBottom() + 5, s, s);
    sliders[GaterProcessor::releaseParam]->setBounds (s, sequenceEditor.getBottom() + 5, s, s);
}

void GaterMachineUI::paint (Graphics& g)
{
    updateShiftedColours();
    g.fillAll (findColour (Palette::backgroundColourId));
}
