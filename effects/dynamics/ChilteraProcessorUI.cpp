/*
 * Lays the equaliser's editor beside a narrow column of two switches and two sliders, with one
 * slider made for every parameter so that parameter indices also serve as slider indices.
 */
#include "effects/dynamics/ChilteraProcessorUI.h"

#include "effects/dynamics/ChilteraProcessor.h"
#include "look/Palette.h"
#include "parameters/MidiParam.h"

using namespace juce;

using Ch = ChilteraProcessor;

// The 58 pixels kept at the right are a gap of 4, the 50 pixel column and a margin of 4. At 670 by
// 280 the column starts at x 616, the switches end at y 48, and Q and mix are each 110 high, at y
// 52 and 166.
ChilteraProcessorUI::Layout ChilteraProcessorUI::layoutFor (int w, int h)
{
    Layout l;
    l.equaliser = {0, 4, w - 58, h - 4};
    const auto a = l.equaliser.getRight() + 4;
    l.limit = {a, 4, 50, 22};
    l.filter = {a, l.limit.getBottom(), 50, 22};
    const auto t = l.filter.getBottom() + 4;
    const auto g = (h - t - 8) / 2;
    l.q = {a, t, w - a - 4, g};
    l.mix = {a, t + g + 4, w - a - 4, g};
    return l;
}

ChilteraProcessorUI::ChilteraProcessorUI (ChilteraProcessor& p)
    : limitButton (&p.getParam (Ch::limitParam)), filterButton (&p.getParam (Ch::filterParam))
{
    addAndMakeVisible (limitButton);
    addAndMakeVisible (filterButton);

    std::vector<MidiParam*> bands;
    for (int i = 0; i < Ch::numParams; ++i)
    {
        auto slider = std::make_unique<KW_Slider> (&p.getParam ((Ch::ParamIndex) i));
        slider->setSliderStyle (KW_Slider::automaticStyle);
        slider->setForceRotary (true);
        // Only the Q and the mix have a place; the equaliser's editor shows the bands.
        addChildComponent (*slider);
        slider->setVisible (i == Ch::qParam || i == Ch::mixParam);
        sliders.push_back (std::move (slider));
        // Gathered in band order for the equaliser's editor, which gets the effect's own parameter
        // objects.
        if (i >= Ch::firstBandParam)
            bands.push_back (&p.getParam ((Ch::ParamIndex) i));
    }
    for (auto index : {Ch::qParam, Ch::mixParam})
        sliders[(size_t) index]->showNameLabel();

    // Must be made before setSize, which runs resized, where the pointer is used without a check.
    equaliserEditor = std::make_unique<InnerEditorPanel> (p.getEqualiser(), std::move (bands));
    addAndMakeVisible (*equaliserEditor);
    setSize (initialWidth, initialHeight);
}

ChilteraProcessorUI::~ChilteraProcessorUI() = default;

void ChilteraProcessorUI::resized()
{
    const auto l = layoutFor (getWidth(), getHeight());
    equaliserEditor->setBounds (l.equaliser);
    limitButton.setBounds (l.limit);
    filterButton.setBounds (l.filter);
    sliders[Ch::qParam]->setBounds (l.q);
    sliders[Ch::mixParam]->setBounds (l.mix);
}

void ChilteraProcessorUI::paint (Graphics& g)
{
    updateShiftedColours();
    g.fillAll (findColour (Palette::backgroundColourId));
}
