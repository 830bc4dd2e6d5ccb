/*
 * Lays out the follower's history graph above one row of sliders, one for each parameter in
 * ParamIndex order. Setting the size at the end of construction places them, since the sliders
 * must exist before resized divides the width among them.
 */
#include "effects/filter_modulation/EnvFollowerUI.h"

#include "effects/filter_modulation/EnvFollowerProcessor.h"

using namespace juce;

Rectangle<int> EnvFollowerUI::sliderBounds (int i, int n, int w, int h) noexcept
{
    if (n <= 0)
        return {};
    // Whole-pixel columns: 8 sliders in 405 by 200 are 50 wide and 100 high, and 5 pixels stay
    // free at the right.
    return {i * (w / n), h / 2, w / n, h / 2};
}

// Without a threshold parameter the graph ignores the mouse and cuts its levels at -100 dB.
EnvFollowerUI::EnvFollowerUI (EnvFollowerProcessor& p) : graph (&p, nullptr)
{
    addAndMakeVisible (graph);
    for (int i = 0; i < EnvFollowerProcessor::numParams; ++i)
    {
        sliders.push_back (std::make_unique<KW_Slider> (&p.getParam ((EnvFollowerProcessor::ParamIndex) i)));
        sliders.back()->setSliderStyle (KW_Slider::automaticStyle);
        addAndMakeVisible (*sliders.back());
    }
    // The frame shows the editor at its own size, so it brings one.
    setSize (initialWidth, initialHeight);
}

EnvFollowerUI::~EnvFollowerUI() { removeChildComponent (&graph); }

void EnvFollowerUI::resized()
{
    graph.setBounds (graphBounds (getWidth(), getHeight()));
    for (int i = 0; i < (int) sliders.size(); ++i)
        sliders[(size_t) i]->setBounds (sliderBounds (i, (int) sliders.size(), getWidth(), getHeight()));
}
