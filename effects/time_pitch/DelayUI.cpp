/*
 * Creates one slider per parameter and one chart per tap, then positions them from a single pure
 * layout calculation. The constructor fills both lists before it sets the size, since that runs
 * resized, which reads them. Sliders and layout rectangles share the parameter index, so creation
 * order decides which control lands where. Change messages end in resized too.
 */
#include "effects/time_pitch/DelayUI.h"

#include "effects/time_pitch/DelayProcessor.h"
#include "look/PaintHelpers.h"
#include "look/Palette.h"

using namespace juce;

DelayUI::DelayUI (DelayProcessor& p) : processor (&p)
{
    for (int i = 0; i < p.getNumParams(); ++i)
    {
        auto slider = std::make_unique<KW_Slider> (p.getParamAt (i));
        addAndMakeVisible (*slider);
        sliders.push_back (std::move (slider));
    }

    for (int tap = 0; tap < DelayProcessor::numTaps; ++tap)
    {
        charts[(size_t) tap] = std::make_unique<BrickWallChart> (&p.getTap (tap).getFilter());
        addAndMakeVisible (*charts[(size_t) tap]);
        charts[(size_t) tap]->showFilterType();
    }

    p.addChangeListener (this);
    setSize (initialWidth, initialHeight);
}

DelayUI::~DelayUI()
{
    // The reference gives null once the delay is gone, and then there is no broadcaster left to
    // unregister from.
    if (auto* p = processor.get())
        p->removeChangeListener (this);
}

DelayUI::Layout DelayUI::layoutFor (int width, int height)
{
    Layout layout;
    // Rectangles start empty; those not assigned below (index 0 and each tap's tapOffset) stay so,
    // and resized hides their sliders.
    layout.sliders.resize (DelayProcessor::firstTapParam + DelayProcessor::numTaps * DelayProcessor::paramsPerTap);

    const auto w = jmax (0, width), h = jmax (0, height);
    // 50 pixels are held back for the faders: a width of 550 gives c = 125, so the second tap
    // spans 250 to 500. Below a width of 54, c is 0 and the bars are hidden.
    const auto c = (int) ((unsigned) jmax (0, w - 50) / 4u); // column width
    // At most h / 8, so the four rows never take more than half the height; at 250 they take 80
    // and leave the chart 170.
    const auto m = jmin (h / 8, 20);                         // row height

    for (int tap = 0; tap < DelayProcessor::numTaps; ++tap)
    {
        const auto x0 = tap * 2 * c;
        const auto first = DelayProcessor::firstTapParam + tap * DelayProcessor::paramsPerTap;
        auto place = [&] (DelayProcessor::TapParam which, int x, int y) {
            layout.sliders[(size_t) (first + (int) which)] = {x, y, c, m};
        };

        place (DelayProcessor::tapGain, x0, 0);
        place (DelayProcessor::tapFeedback, x0 + c, 0);
        place (DelayProcessor::tapPan, x0, m);
        place (DelayProcessor::tapTime, x0 + c, m);
        layout.charts[(size_t) tap] = {x0, 2 * m, 2 * c, jmax (0, h - 4 * m)};
        const auto below = layout.charts[(size_t) tap].getBottom();
        place (DelayProcessor::tapFreq, x0, below);
        place (DelayProcessor::tapRes, x0 + c, below);
        place (DelayProcessor::tapLfoFreq, x0, below + m);
        place (DelayProcessor::tapLfoAmount, x0 + c, below + m);
    }

    const auto lastAmount =
        DelayProcessor::firstTapParam + DelayProcessor::paramsPerTap + (int) DelayProcessor::tapLfoAmount;
    const auto faderX = layout.sliders[(size_t) lastAmount].getRight() + 5;
    layout.sliders[DelayProcessor::dryParam] = {faderX, h / 8, 20, 3 * h / 4};
    layout.sliders[DelayProcessor::wetParam] = {faderX + 20, h / 8, 20, 3 * h / 4};
    return layout;
}

void DelayUI::resized()
{
    const auto layout = layoutFor (getWidth(), getHeight());
    for (size_t i = 0; i < sliders.size() && i < layout.sliders.size(); ++i)
    {
        auto& slider = *sliders[i];
        const auto bounds = layout.sliders[i];
        slider.setVisible (!bounds.isEmpty());
        slider.setBounds (bounds);
        if (!bounds.isEmpty())
            slider.showNameLabel();
    }
    for (size_t tap = 0; tap < charts.size(); ++tap)
        charts[tap]->setBounds (layout.charts[tap]);
}

// Lays out again even at an unchanged size, so showNameLabel is repeated on the placed sliders.
void DelayUI::changeListenerCallback (ChangeBroadcaster*) { resized(); }

void DelayUI::paint (Graphics& g)
{
    updateShiftedColours();
    g.fillAll (findColour (Palette::backgroundColourId));
}
