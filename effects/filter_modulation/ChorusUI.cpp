/*
 * Places the LFO's wave view over a row of sliders. The constructor makes a slider for every
 * parameter, so getSlider can index by ParamIndex, but resized shows just four and the "Stereo"
 * slider stays hidden.
 */
#include "effects/filter_modulation/ChorusUI.h"

#include "effects/filter_modulation/ChorusProcessor.h"
#include "look/Palette.h"

using namespace juce;

namespace
{
using C = ChorusProcessor;
}

ChorusUI::Layout ChorusUI::layoutFor (int w, int h) noexcept
{
    Layout l;
    l.wave = {0, 0, w, h / 2};
    // At 250 x 150 this gives b = 71 and q = 62: the knobs start 4 pixels above the wave view's
    // lower edge.
    const auto b = (int) ((float) h / 2.0f - 4.0f), q = w / 4;
    for (int i = 0; i < 4; ++i)
        l.knobs[(size_t) i] = {i * q, b, q, b};
    return l;
}

ChorusUI::ChorusUI (ChorusProcessor& p)
{
    waveGraph = p.getLfo().createWaveGraph();
    addAndMakeVisible (*waveGraph);

    for (int i = 0; i < C::numParams; ++i)
    {
        sliders.push_back (std::make_unique<KW_Slider> (&p.getParam ((C::ParamIndex) i)));
        sliders.back()->setSliderStyle (KW_Slider::automaticStyle);
        addChildComponent (*sliders.back());
    }
    // Comes last: it calls resized, which needs the graph and the sliders.
    setSize (initialWidth, initialHeight);
}

ChorusUI::~ChorusUI() = default;

void ChorusUI::paint (Graphics& g)
{
    updateShiftedColours();
    g.fillAll (findColour (Palette::backgroundColourId));
}

void ChorusUI::resized()
{
    const auto l = layoutFor (getWidth(), getHeight());
    waveGraph->setBounds (l.wave);
    const std::array<int, 4> shown{C::mixParam, C::freqParam, C::delayParam, C::depthParam};
    for (size_t i = 0; i < shown.size(); ++i)
    {
        auto& slider = *sliders[(size_t) shown[i]];
        slider.setBounds (l.knobs[i]);
        slider.setVisible (true);
    }
}
