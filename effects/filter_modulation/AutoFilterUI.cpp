/*
 * Lays out and refreshes the auto filter's editor: a response chart, the LFO's wave view and one
 * slider per parameter. The constructor builds these children and registers for the processor's
 * changes, refresh copies names and selections from the processor, and resized applies the
 * rectangles that layoutFor computes. The compact flag feeds both refresh and resized, so changing
 * it requires both to run.
 */
#include "effects/filter_modulation/AutoFilterUI.h"

#include "effects/filter_modulation/AutoFilterProcessor.h"
#include "look/Palette.h"

using namespace juce;

namespace
{
using A = AutoFilterProcessor;
}

// Each view has a vertical bar on its left and horizontal bars below. At 600 by 300 in the full
// layout the chart is 380 by 285 at x 15, and the wave view is 186 by 100 at x 414.
AutoFilterUI::Layout AutoFilterUI::layoutFor (int w, int h, bool compact) noexcept
{
    Layout l;
    if (!compact)
    {
        l.chart = {15, 0, 2 * w / 3 - 20, h - 15};
        l.res = {l.chart.getX() - 15, l.chart.getY(), 15, l.chart.getHeight()};
        l.freq = {l.chart.getX(), l.chart.getBottom(), l.chart.getWidth(), 15};
        // Leaves a gap of 4 and then the 15 pixels that the "LFO Amp" bar occupies to the left of
        // the wave view.
        const auto x0 = l.chart.getRight() + 4 + 15;
        l.wave = {x0, 0, w - x0, h / 3};
        l.lfoAmp = {x0 - 15, 0, 15, l.wave.getHeight()};
        l.lfoFreq = {x0, l.wave.getBottom(), l.wave.getWidth(), 15};
        const auto half = l.wave.getWidth() / 2;
        l.warp = {x0, l.wave.getBottom() + 15, half, 15};
        l.phase = {x0 + half, l.wave.getBottom() + 15, half, 15};
        l.mix = {x0 - 15, l.chart.getBottom(), l.wave.getWidth() + 15, 15};
        return l;
    }

    // The 14 covers the 13 pixel "Freq" bar and a gap of 1, so the wave view starts at three
    // quarters of the height. With h = 200 the chart is 136 high, the wave view starts at 150 and
    // is 37 high, and its bars fill the last 13. Mix and phase keep empty rectangles here.
    l.chart = {13, 0, w - 13, (int) (0.75 * h - 14.0)};
    l.freq = {l.chart.getX(), l.chart.getBottom(), l.chart.getWidth(), 13};
    l.res = {l.chart.getX() - 13, l.chart.getY(), 13, l.chart.getHeight()};
    const auto y1 = l.freq.getBottom() + 1;
    l.wave = {13, y1, w - 13, h - y1 - 13};
    l.lfoAmp = {0, l.wave.getY(), 13, l.wave.getHeight()};
    const auto half = l.wave.getWidth() / 2;
    l.lfoFreq = {l.wave.getX(), l.wave.getBottom(), half, 13};
    l.warp = {l.wave.getX() + half, l.wave.getBottom(), half, 13};
    return l;
}

AutoFilterUI::AutoFilterUI (AutoFilterProcessor& p) : processor (&p), chart (&p)
{
    setName ("tt filter control");
    addAndMakeVisible (chart);
    chart.showFilterType();

    waveGraph = p.getLfo().createWaveGraph();
    addAndMakeVisible (*waveGraph);

    // Sliders are stored in ParamIndex order, which refresh and resized rely on. They are added
    // hidden; resized decides which ones show.
    for (int i = 0; i < A::numParams; ++i)
    {
        sliders.push_back (std::make_unique<KW_Slider> (&p.getParam ((A::ParamIndex) i)));
        addChildComponent (*sliders.back());
    }

    p.addChangeListener (this);
    refresh();
    // Comes last, because setting the size calls resized, which needs the wave view and all the
    // sliders.
    setSize (initialWidth, initialHeight);
}

AutoFilterUI::~AutoFilterUI()
{
    // The processor may already be gone, in which case there is nothing to unregister from.
    if (auto* p = processor.get())
        p->removeChangeListener (this);
}

void AutoFilterUI::setCompact (bool shouldBeCompact)
{
    compact = shouldBeCompact;
    refresh();
    // Called directly, since switching the layout leaves the component's size unchanged and would
    // not trigger it.
    resized();
}

void AutoFilterUI::refresh()
{
    auto* p = processor.get();
    if (p == nullptr)
        return;

    for (int i = 0; i < (int) sliders.size(); ++i)
    {
        auto caption = p->getParam ((A::ParamIndex) i).getName (10);
        // Under the small chart of an embedding editor the LFO's two main controls go by short names.
        if (compact && i == A::lfoFreqParam)
            caption = "Freq";
        else if (compact && i == A::lfoAmpParam)
            caption = "%";
        sliders[(size_t) i]->setCaption (caption);
        sliders[(size_t) i]->showNameLabel();
    }

    // A negative wave type leaves the wave selector as it is.
    if (p->getLfo().getGenerator().getWaveType() >= 0)
        waveGraph->refreshWaveSelector();
    chart.selectCurrentFilterType();
}

void AutoFilterUI::paint (Graphics& g)
{
    // The gaps between the chart, the wave view and the bars show the editor's own background.
    updateShiftedColours();
    g.fillAll (findColour (Palette::backgroundColourId));
}

void AutoFilterUI::resized()
{
    const auto l = layoutFor (getWidth(), getHeight(), compact);
    chart.setBounds (l.chart);
    waveGraph->setBounds (l.wave);

    const std::array<std::pair<int, Rectangle<int>>, 8> placed{{{A::enabledParam, {}},
                                                                {A::mixParam, l.mix},
                                                                {A::freqParam, l.freq},
                                                                {A::resParam, l.res},
                                                                {A::lfoFreqParam, l.lfoFreq},
                                                                {A::lfoAmpParam, l.lfoAmp},
                                                                {A::lfoWarpParam, l.warp},
                                                                {A::lfoPhaseParam, l.phase}}};
    for (const auto& [index, bounds] : placed)
    {
        auto& slider = *sliders[(size_t) index];
        slider.setBounds (bounds);
        // An empty rectangle hides its slider: "Enabled" in both layouts, and "Mix" and "LFO
        // Phase" in the compact one.
        slider.setVisible (!bounds.isEmpty());
    }
}
