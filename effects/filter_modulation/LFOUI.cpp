/*
 * Puts the LFO's wave view over a row of knobs; the constructor creates both from the processor
 * before its closing setSize, since that runs resized, which needs them to exist.
 */
#include "effects/filter_modulation/LFOUI.h"

#include "effects/filter_modulation/WaveGenProcessor.h"
#include "look/Palette.h"

using namespace juce;

Rectangle<int> LFOUI::sliderBounds (int i, int n, int w, int h) noexcept
{
    if (n <= 0)
        return {};
    // Multiplying before dividing keeps the columns spread over the whole width: with w = 300 and
    // n = 7, slider 6 starts at 257 rather than 6 x 42 = 252.
    return {i * w / n, h / 2, w / n, h / 2};
}

LFOUI::LFOUI (WaveGenProcessor& p)
{
    waveGraph = p.createWaveGraph();
    waveGraph->getWaveSelector().setVisible (true);
    addAndMakeVisible (*waveGraph);

    for (int i = 0; i < WaveGenProcessor::numParams; ++i)
    {
        sliders.push_back (std::make_unique<KW_Slider> (&p.getParam ((WaveGenProcessor::ParamIndex) i)));
        addAndMakeVisible (*sliders.back());
    }
    setSize (initialWidth, initialHeight);
}

LFOUI::~LFOUI() = default;

void LFOUI::paint (Graphics& g)
{
    updateShiftedColours();
    g.fillAll (findColour (Palette::backgroundColourId));
}

void LFOUI::resized()
{
    waveGraph->setBounds (waveBounds (getWidth(), getHeight()));
    for (int i = 0; i < (int) sliders.size(); ++i)
        sliders[(size_t) i]->setBounds (sliderBounds (i, (int) sliders.size(), getWidth(), getHeight()));
}
