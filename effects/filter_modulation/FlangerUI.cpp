/*
 * Builds the flanger's editor and places its parts. The constructor takes the wave view from the
 * LFO, ties both pads to flanger parameters and makes a slider for each parameter. On a size
 * change, resized asks layoutFor for the rectangles and hands them out.
 */
#include "effects/filter_modulation/FlangerUI.h"

#include "effects/filter_modulation/FlangerProcessor.h"
#include "look/Palette.h"

using namespace juce;

namespace
{
using F = FlangerProcessor;
}

// Works from left to right, so later rectangles lean on earlier ones. At 400 x 250 the wave view
// is {20, 25, 175, 205}, the spread bar starts at 205 and the scope runs from 225 to 400.
FlangerUI::Layout FlangerUI::layoutFor (int w, int h) noexcept
{
    Layout l;
    l.warp = {20, 0, w / 2 - 25, 20};
    l.mix = {w / 2 + 25, 0, w / 2 - 25, 20};
    l.depth = {0, 25, 20, h - 45};
    const auto r = l.depth.getRight();
    l.wave = {r, 25, w / 2 - r - 5, h - 45};
    l.freq = {l.wave.getX(), l.wave.getBottom(), l.wave.getWidth(), 20};
    l.spread = {l.wave.getRight() + 10, 25, 20, h - 45};
    const auto s = l.spread.getRight();
    l.scope = {s, 25, w - s, h - 45};
    l.feedback = {l.scope.getX(), l.scope.getBottom(), l.scope.getWidth(), 20};
    return l;
}

FlangerUI::FlangerUI (FlangerProcessor& p) : scope (&p.getScopeFifo (0), &p.getScopeFifo (1))
{
    setTooltip ("Flanger\nA flanger creates a subtle audio doubling effect.  We use stereo spreading and feedback to "
                "heighten the effect.");

    waveGraph = p.getLfo().createWaveGraph();
    waveGraph->setParameters (&p.getParam (F::freqParam), &p.getParam (F::depthParam));
    addAndMakeVisible (*waveGraph);
    scope.setXYParams (&p.getParam (F::feedbackParam), &p.getParam (F::spreadParam));
    addAndMakeVisible (scope);

    // Creation follows the ParamIndex order, which resized and getSlider rely on when they index
    // this vector.
    for (int i = 0; i < F::numParams; ++i)
    {
        sliders.push_back (std::make_unique<KW_Slider> (&p.getParam ((F::ParamIndex) i)));
        addAndMakeVisible (*sliders.back());
        sliders.back()->showNameLabel();
    }
    // Comes last, because the size change runs resized, which dereferences the graph and the
    // sliders.
    setSize (initialWidth, initialHeight);
}

FlangerUI::~FlangerUI() = default;

void FlangerUI::paint (Graphics& g)
{
    updateShiftedColours();
    g.fillAll (findColour (Palette::backgroundColourId));
}

void FlangerUI::resized()
{
    const auto l = layoutFor (getWidth(), getHeight());
    waveGraph->setBounds (l.wave);
    scope.setBounds (l.scope);
    sliders[F::mixParam]->setBounds (l.mix);
    sliders[F::depthParam]->setBounds (l.depth);
    sliders[F::feedbackParam]->setBounds (l.feedback);
    sliders[F::freqParam]->setBounds (l.freq);
    sliders[F::warpParam]->setBounds (l.warp);
    sliders[F::spreadParam]->setBounds (l.spread);
}
