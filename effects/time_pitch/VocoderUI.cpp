/*
 * Makes a slider for each parameter but shows only the pitch knob. resized does the placing and
 * also runs on each change message, so it must stay repeatable.
 */
#include "effects/time_pitch/VocoderUI.h"

#include "effects/time_pitch/Vocoder.h"
#include "look/PaintHelpers.h"
#include "look/Palette.h"

using namespace juce;

VocoderUI::VocoderUI (Vocoder& p) : processor (&p)
{
    for (int i = 0; i < p.getNumParams(); ++i)
    {
        auto slider = std::make_unique<KW_Slider> (p.getParamAt (i));
        // Added hidden; a slider that resized never places stays invisible.
        addChildComponent (*slider);
        sliders.push_back (std::move (slider));
    }
    p.addChangeListener (this);
    // Comes last because it triggers resized, which needs the sliders.
    setSize (initialWidth, initialHeight);
}

VocoderUI::~VocoderUI()
{
    if (auto* p = processor.get())
        p->removeChangeListener (this);
}

void VocoderUI::resized()
{
    if ((int) sliders.size() <= Vocoder::pitchShiftParam)
        return;
    auto& knob = *sliders[(size_t) Vocoder::pitchShiftParam];
    knob.setBounds (pitchKnobBounds());
    knob.setVisible (true);
    knob.showNameLabel();
}

void VocoderUI::paint (Graphics& g)
{
    updateShiftedColours();
    g.fillAll (findColour (Palette::backgroundColourId));
    drawInnerShadow (g, *this);
}
