#pragma once

#include "look/Palette.h"
#include "tests/sampler_ui/GeneratedTrack.h"
#include "tests/support/ViewRender.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace gravik::test
{
/** A plain panel in the look's background colour that holds one view, as the views sit in use (the
    view then takes its shifted colours from it). */
class ViewPanel : public juce::Component
{
public:
    explicit ViewPanel (juce::Component& view) : shown (view)
    {
        addAndMakeVisible (shown);
        setSize (view.getWidth(), view.getHeight());
        shown.setTopLeftPosition (0, 0);
    }

    ~ViewPanel() override { removeChildComponent (&shown); }

    void paint (juce::Graphics& g) override { g.fillAll (findColour (Palette::backgroundColourId)); }

private:
    juce::Component& shown;
};

/** The view rendered inside a panel at its own size (see renderToPng). */
inline juce::Image renderInPanel (juce::Component& view, const juce::String& name)
{
    ViewPanel panel (view);
    return renderToPng (panel, name);
}
} // namespace gravik::test
