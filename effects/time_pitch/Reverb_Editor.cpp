/*
 * Builds and arranges the reverb's controls: sliders made from the processor's parameters and the
 * inner filter's editor. The constructor creates them, and resized applies the rectangles that
 * layoutFor computes from the size alone.
 */
#include "effects/time_pitch/Reverb_Editor.h"

#include "effects/time_pitch/ReverbProcessor.h"
#include "look/Palette.h"

using namespace juce;

Reverb_Editor::Reverb_Editor (ReverbProcessor& p) : filterEditor (p.getFilter())
{
    filterEditor.setCompact (true);
    // "Freeze" is the last parameter, so stopping before it leaves it out and keeps each slider's
    // index equal to its parameter's index.
    for (int i = 0; i < ReverbProcessor::freezeParam; ++i)
    {
        auto slider = std::make_unique<KW_Slider> (p.getParamAt (i));
        addAndMakeVisible (*slider);
        sliders.push_back (std::move (slider));
    }
    addAndMakeVisible (filterEditor);
    // Comes last because setting the size calls resized, which places the sliders made above.
    setSize (initialWidth, initialHeight);
}

Reverb_Editor::~Reverb_Editor() = default;

// At 400 x 200 the knobs are 100 wide, the filter's editor starts at 204 and is 168 wide, and the
// "Mix" strip runs from 376 to 396, which leaves a 4-pixel margin.
Reverb_Editor::Layout Reverb_Editor::layoutFor (int width, int height)
{
    Layout layout;
    layout.sliders.resize (ReverbProcessor::freezeParam);
    const auto w = jmax (0, width), h = jmax (0, height), s = h / 2;

    layout.sliders[ReverbProcessor::sizeParam] = {0, 0, s, s};
    layout.sliders[ReverbProcessor::widthParam] = {0, s, s, s};
    layout.sliders[ReverbProcessor::dampingParam] = {s, 0, s, s};
    layout.sliders[ReverbProcessor::preDelayParam] = {s, s, s, s};
    const auto x = layout.sliders[ReverbProcessor::dampingParam].getRight() + 4;
    layout.filterEditor = {x, 0, jmax (0, w - x - 28), h};
    layout.sliders[ReverbProcessor::mixParam] = {layout.filterEditor.getRight() + 4, 0, 20, h};
    return layout;
}

void Reverb_Editor::resized()
{
    const auto layout = layoutFor (getWidth(), getHeight());
    for (size_t i = 0; i < sliders.size(); ++i)
    {
        sliders[i]->setBounds (layout.sliders[i]);
        sliders[i]->showNameLabel();
    }
    filterEditor.setBounds (layout.filterEditor);
}

void Reverb_Editor::paint (Graphics& g)
{
    updateShiftedColours();
    g.fillAll (findColour (Palette::backgroundColourId));
}
