/*
 * Lays out the tremolo's editor from its size and fills it with sliders and the LFO's wave view.
 * Sliders are made in parameter order, so the processor's first four parameters must match
 * SliderIndex.
 */
#include "effects/filter_modulation/TremoloUI.h"

#include "effects/filter_modulation/TremoloProcessor.h"
#include "look/Palette.h"

using namespace juce;

TremoloUI::Layout TremoloUI::layoutFor (int w, int h) noexcept
{
    Layout l;
    l.skew = {20, 0, w / 2 - 25, 20};
    l.mix = {w / 2 + 25, 0, w / 2 - 25, 20};
    l.depth = {0, 25, 20, h - 45};
    const auto r = l.depth.getRight();
    l.wave = {r, 25, w - r - 5, h - 45};
    l.freq = {r, l.wave.getBottom(), l.wave.getWidth(), 20};
    return l;
}

TremoloUI::TremoloUI (TremoloProcessor& p)
{
    setTooltip ("Tremolo\nThe level rises and falls with the LFO; set to measures, it pulses with the beat.");

    for (int i = 0; i < numSliders && i < p.getNumParams(); ++i)
    {
        sliders.push_back (std::make_unique<KW_Slider> (p.getParamAt (i)));
        addAndMakeVisible (*sliders.back());
        sliders.back()->showNameLabel();
    }

    waveGraph = p.getLfo().createWaveGraph();
    addAndMakeVisible (*waveGraph);
    // Comes last because it triggers resized, which uses the wave view and the sliders.
    setSize (initialWidth, initialHeight);
}

TremoloUI::~TremoloUI() = default;

void TremoloUI::paint (Graphics& g)
{
    updateShiftedColours();
    g.fillAll (findColour (Palette::backgroundColourId));
}

void TremoloUI::resized()
{
    const auto l = layoutFor (getWidth(), getHeight());
    waveGraph->setBounds (l.wave);
    // Follows SliderIndex, not the field order of Layout, since sliders[i] belongs to parameter i.
    // The loop runs over the sliders made, which may be fewer than the bounds.
    const std::array<Rectangle<int>, numSliders> bounds{l.mix, l.depth, l.freq, l.skew};
    for (size_t i = 0; i < sliders.size(); ++i)
        sliders[i]->setBounds (bounds[i]);
}
