/*
 * Builds the vibrato's editor on the processor's own parameters and borrows the flanger's layout
 * function to place everything. The constructor makes the LFO's wave view, ties the scope to
 * "Feedback" and "Spread" and adds a slider per parameter; resized then positions them by
 * parameter index.
 */
#include "effects/filter_modulation/VibratoUI.h"

#include "effects/filter_modulation/FlangerUI.h"
#include "effects/filter_modulation/VibratoProcessor.h"
#include "look/Palette.h"

using namespace juce;

namespace
{
using V = VibratoProcessor;
}

VibratoUI::VibratoUI (VibratoProcessor& p) : scope (&p.getScopeFifo (0), &p.getScopeFifo (1))
{
    // The pad drives the LFO's own rate and amount: the vibrato's "Depth" is a delay swing, not the
    // wave's height.
    waveGraph = p.getLfo().createWaveGraph();
    addAndMakeVisible (*waveGraph);
    scope.setXYParams (&p.getParam (V::feedbackParam), &p.getParam (V::spreadParam));
    addAndMakeVisible (scope);

    // Added in ParamIndex order, because getSlider and resized use the parameter's index to find
    // its slider.
    for (int i = 0; i < V::numParams; ++i)
    {
        sliders.push_back (std::make_unique<KW_Slider> (&p.getParam ((V::ParamIndex) i)));
        addAndMakeVisible (*sliders.back());
        sliders.back()->showNameLabel();
    }
    // Last, since the size change calls resized, which dereferences the wave view and the sliders.
    setSize (initialWidth, initialHeight);
}

VibratoUI::~VibratoUI() = default;

void VibratoUI::paint (Graphics& g)
{
    updateShiftedColours();
    g.fillAll (findColour (Palette::backgroundColourId));
}

void VibratoUI::resized()
{
    const auto l = FlangerUI::layoutFor (getWidth(), getHeight());
    waveGraph->setBounds (l.wave);
    scope.setBounds (l.scope);
    sliders[V::mixParam]->setBounds (l.mix);
    sliders[V::depthParam]->setBounds (l.depth);
    sliders[V::feedbackParam]->setBounds (l.feedback);
    sliders[V::freqParam]->setBounds (l.freq);
    sliders[V::skewParam]->setBounds (l.warp);
    sliders[V::spreadParam]->setBounds (l.spread);
}
