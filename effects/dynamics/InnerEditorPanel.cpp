/*
 * Fills its area with the stage's own editor if createEffectUI gives one, and otherwise with a
 * slider per parameter. The constructor makes that choice once, and resized and paint follow it by
 * testing stageEditor; with an editor present the controls are ignored and no bars exist.
 */
#include "effects/dynamics/InnerEditorPanel.h"

#include "look/PaintHelpers.h"
#include "look/Palette.h"
#include "parameters/MidiParam.h"
#include "plugin_base/InternalPlugin.h"

using namespace juce;

InnerEditorPanel::InnerEditorPanel (InternalPlugin& stage, std::vector<MidiParam*> controls)
    : stageEditor (stage.createEffectUI())
{
    if (stageEditor != nullptr)
    {
        addAndMakeVisible (*stageEditor);
        return;
    }

    for (auto* parameter : controls)
    {
        auto bar = std::make_unique<KW_Slider> (parameter);
        bar->setSliderStyle (KW_Slider::automaticStyle);
        addAndMakeVisible (*bar);
        bars.push_back (std::move (bar));
    }
}

InnerEditorPanel::~InnerEditorPanel() = default;

// Computes both edges from the full width, so rounding never adds up: 100 pixels for 3 bars give
// edges 0, 33, 66 and 100, and bars 31, 31 and 32 wide after a pixel is left free on each side.
Rectangle<int> InnerEditorPanel::barBounds (int i, int n, int width, int height) noexcept
{
    if (n <= 0)
        return {};
    const auto left = i * width / n, right = (i + 1) * width / n;
    return {left + 1, 2, jmax (0, right - left - 2), jmax (0, height - 4)};
}

void InnerEditorPanel::resized()
{
    if (stageEditor != nullptr)
    {
        stageEditor->setBounds (getLocalBounds());
        return;
    }

    const auto n = (int) bars.size();
    for (int i = 0; i < n; ++i)
    {
        auto& bar = *bars[(size_t) i];
        bar.setBounds (barBounds (i, n, getWidth(), getHeight()));
        // Names fit on bars of some width only; narrow bars show the value while they move.
        if (bar.getWidth() >= 24)
            bar.showNameLabel();
    }
}

void InnerEditorPanel::paint (Graphics& g)
{
    updateShiftedColours();
    if (stageEditor == nullptr)
    {
        g.fillAll (findColour (Palette::deepBackgroundColourId));
        drawInnerShadow (g, *this);
    }
}
