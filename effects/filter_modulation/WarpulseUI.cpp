/*
 * Builds the editor from views of the follower, the filter and the filter's LFO, plus one slider
 * per parameter. Sliders start hidden, and resized shows those that layoutFor has a place for. The
 * mode switch follows its parameter through a change listener that defers to an asynchronous
 * update, which recolours the button in showMode.
 */
#include "effects/filter_modulation/WarpulseUI.h"

#include "effects/filter_modulation/WarpulseProcessor.h"
#include "look/Palette.h"

using namespace juce;

namespace
{
using W = WarpulseProcessor;

// Hands the shape graph the effect's own parameters, the same ones the A, D, S and R bars are
// built on, so both edit one set.
ADSR_Controls controlsOf (W& p)
{
    ADSR_Controls c;
    c.attack = &p.getParam (W::attackParam);
    c.decay = &p.getParam (W::decayParam);
    c.sustain = &p.getParam (W::sustainParam);
    c.release = &p.getParam (W::releaseParam);
    c.attackSlope = &p.getParam (W::attackSlopeParam);
    c.releaseSlope = &p.getParam (W::releaseSlopeParam);
    return c; // the follower has no decay slope
}
} // namespace

// Works out all bounds from the size alone, each from the edges of those before it, so the order
// of the steps matters. At 400 x 250 the upper left part is 166 high, the modulation column starts
// at x = 152 with cells of 66 x 50, and the chart runs from x = 237 to 381, leaving a gap of 4
// before the mix bar at 385.
WarpulseUI::Layout WarpulseUI::layoutFor (int w, int h) noexcept
{
    Layout l;
    const auto g = (int) (2.0 * h / 3.0), c = (int) (w / 6.0), d = (int) (h / 5.0);

    l.envelopeGraph = {15, 0, (int) (w / 3.0), g};
    l.threshold = {0, 0, 15, g};
    const auto a = l.envelopeGraph.getRight() + 4;
    for (int i = 0; i < 5; ++i)
        l.modulation[(size_t) i] = {a, i * d, c, d};

    l.modeButton = {0, l.envelopeGraph.getBottom() + 4, l.envelopeGraph.getWidth() + 15, 15};
    // The shape graph takes the height left above the 15 pixel bars: at 250 high it runs from 185
    // to 235.
    const auto shapeTop = l.modeButton.getBottom();
    l.shapeGraph = {0, shapeTop, l.envelopeGraph.getRight(), h - 15 - shapeTop};
    const auto q = (float) l.shapeGraph.getWidth() / 4.0f;
    for (int i = 0; i < 4; ++i)
        l.adsr[(size_t) i] = {(int) ((float) i * q), l.shapeGraph.getBottom(), (int) q, 15};

    const auto t = l.modulation[1].getRight() + 4;
    l.res = {t, 0, 15, g - 15};
    const auto b = t + 15;
    l.chart = {b, 0, w - b - 19, g - 15};
    l.base = {b, l.chart.getBottom(), l.chart.getWidth(), 15};
    const auto waveTop = l.base.getBottom() + 4;
    // The 30 pixels kept free hold two rows of 15: the rate, then skew and phase side by side.
    l.wave = {b, waveTop, l.chart.getWidth(), h - waveTop - 30};
    l.lfoFreq = {b, l.wave.getBottom(), l.wave.getWidth(), 15};
    l.lfoAmp = {b - 15, l.wave.getY(), 15, l.wave.getHeight()};
    const auto half = l.wave.getWidth() / 2;
    l.skew = {b, l.lfoFreq.getBottom(), half, 15};
    l.phase = {b + half, l.lfoFreq.getBottom(), half, 15};
    l.mix = {w - 15, 0, 15, h};
    return l;
}

WarpulseUI::WarpulseUI (WarpulseProcessor& p)
    : processor (&p), envelopeGraph (&p.getFollower(), &p.getParam (W::thresholdParam)),
      modeButton (&p.getParam (W::modeParam))
{
    addAndMakeVisible (envelopeGraph);

    chart = std::make_unique<BrickWallChart> (&p.getFilter());
    addAndMakeVisible (*chart);
    chart->showFilterType();

    modeButton.setColour (TextButton::buttonOnColourId, Colour (0xff008000));
    modeButton.setTooltip ("Mode\nCause the envelope to track constantly, or trigger full ADSR on crossing threshold");
    addAndMakeVisible (modeButton);

    shapeGraph = std::make_unique<ADSR_GenGraph> (&p.getFollower().getGenerator(), controlsOf (p));
    addAndMakeVisible (*shapeGraph);

    waveGraph = p.getFilter().getLfo().createWaveGraph();
    waveGraph->refreshWaveSelector();
    addAndMakeVisible (*waveGraph);

    // A slider's place in the vector is its parameter's index, which getSlider and resized rely
    // on. The five modulation depths are forced to be rotary. All are added invisible until
    // resized places them.
    for (int i = 0; i < W::numParams; ++i)
    {
        sliders.push_back (std::make_unique<KW_Slider> (&p.getParam ((W::ParamIndex) i)));
        auto& slider = *sliders.back();
        slider.setForceRotary (i >= W::mixModParam && i <= W::lfoAmpModParam);
        addChildComponent (slider);
    }
    const std::array<const char*, 4> adsrNames{"A", "D", "S", "R"};
    // Relies on attack, decay, sustain and release being consecutive in ParamIndex, as the last
    // loop in resized does.
    for (int i = 0; i < 4; ++i)
        sliders[(size_t) (W::attackParam + i)]->setCaption (adsrNames[(size_t) i]);

    auto& mode = p.getParam (W::modeParam);
    // Held weakly, so that the destructor and showMode can tell when the parameter has gone before
    // the editor.
    modeAlive = &mode;
    mode.addChangeListener (this);
    showMode();

    // Last, as it calls resized, which needs every child and slider to exist.
    setSize (initialWidth, initialHeight);
}

WarpulseUI::~WarpulseUI()
{
    // Drops an update still waiting, then detaches from the parameter if it still exists; the
    // parameter would otherwise go on calling a deleted editor.
    cancelPendingUpdate();
    if (auto* mode = dynamic_cast<MidiParam*> (modeAlive.get()))
        mode->removeChangeListener (this);
}

// With the parameter gone the button keeps its last colours.
void WarpulseUI::showMode()
{
    auto* mode = dynamic_cast<MidiParam*> (modeAlive.get());
    if (mode == nullptr)
        return;

    const Colour colour (mode->getPlainValue() != 0.0f ? 0xff008000 : 0xff0000ff);
    modeButton.setColour (TextButton::buttonColourId, colour);
    modeButton.setColour (Palette::controlColourId, colour);
    modeButton.repaint();
}

void WarpulseUI::paint (Graphics& g)
{
    updateShiftedColours();
    g.fillAll (findColour (Palette::backgroundColourId));
}

void WarpulseUI::resized()
{
    const auto l = layoutFor (getWidth(), getHeight());
    envelopeGraph.setBounds (l.envelopeGraph);
    modeButton.setBounds (l.modeButton);
    modeButton.toFront (false);
    shapeGraph->setBounds (l.shapeGraph);
    chart->setBounds (l.chart);
    waveGraph->setBounds (l.wave);

    // The mode and the two slope parameters have no entry here, so their sliders stay hidden: the
    // mode has its button, and the slopes are handed to the shape graph.
    std::vector<std::pair<int, Rectangle<int>>> placed{{W::mixParam, l.mix},         {W::thresholdParam, l.threshold},
                                                       {W::baseParam, l.base},       {W::resParam, l.res},
                                                       {W::lfoFreqParam, l.lfoFreq}, {W::lfoAmpParam, l.lfoAmp},
                                                       {W::skewParam, l.skew},       {W::phaseParam, l.phase}};
    for (int i = 0; i < 5; ++i)
        placed.emplace_back (W::mixModParam + i, l.modulation[(size_t) i]);
    for (int i = 0; i < 4; ++i)
        placed.emplace_back (W::attackParam + i, l.adsr[(size_t) i]);

    for (const auto& [index, bounds] : placed)
    {
        sliders[(size_t) index]->setBounds (bounds);
        sliders[(size_t) index]->setVisible (true);
    }
}
