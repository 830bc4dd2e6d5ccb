/*
 * Lays out and paints the limiter's editor. The knob panel creates and owns one slider per
 * parameter; the editor then takes the two gain sliders out of the panel as its own children,
 * while the panel still owns them. The graph lies behind everything and the translucent stage
 * panels are drawn over it. Sliders are found by parameter index, so their order in the panel's
 * vector must follow LimiterProcessor::ParamIndex.
 */
#include "effects/dynamics/LimiterUI.h"

#include "effects/dynamics/LimiterProcessor.h"
#include "look/Palette.h"
#include "parameters/MidiParam.h"

using namespace juce;

namespace
{
constexpr int numKnobs = 12;
const std::array<const char*, 3> rowTitles{"Compress", "Expand", "Gate"};
const std::array<const char*, 4> knobCaptions{"Thresh", "Ratio", "Attack", "Release"};

/** A panel of a stage's colour: a rounded fill with a two-tone rim, lighter towards the top left. */
void drawColouredPanel (Graphics& g, Rectangle<float> area, Colour colour)
{
    // Insetting by one pixel on each side would leave nothing to fill at this size.
    if (area.getWidth() <= 2.0f || area.getHeight() <= 2.0f)
        return;

    g.setColour (colour);
    g.fillRoundedRectangle (area.reduced (1.0f), 4.0f);

    // Shifts the hue slightly with the horizontal position: 0 at the left edge of the panel, and
    // 206 / 15000, about 0.014 of a turn, at the right edge of a 206 pixel wide one.
    const auto hueAt = [] (float x) { return x / 15000.0f; };
    const auto light =
        colour.withBrightness (jmin (1.0f, colour.getBrightness() * 1.35f)).withRotatedHue (hueAt (area.getX()));
    const auto dark = colour.withMultipliedBrightness (0.75f).withRotatedHue (hueAt (area.getRight()));
    const auto from = area.getTopLeft() + Point<float> (area.getWidth(), area.getHeight()) * 0.2f;
    const auto to = area.getTopLeft() + Point<float> (area.getWidth(), area.getHeight()) * 0.9f;

    g.setGradientFill (ColourGradient (light, from, dark, to, true));
    g.drawRoundedRectangle (area.reduced (1.5f), 4.0f, 1.5f);
    // The second rim lies further out with the two colours swapped, so it is dark where the inner
    // one is light.
    g.setGradientFill (ColourGradient (dark, from, light, to, true));
    g.drawRoundedRectangle (area.reduced (0.75f), 4.0f, 1.5f);
}
} // namespace

//==============================================================================
LimiterUI::LimiterControls::LimiterControls (LimiterProcessor& l)
{
    // The gains get sliders here too, which keeps the vector index equal to the parameter index.
    for (int i = 0; i < LimiterProcessor::numParams; ++i)
    {
        auto slider = std::make_unique<KW_Slider> (&l.getParam ((LimiterProcessor::ParamIndex) i));
        addAndMakeVisible (*slider);
        if (i >= 1 && i <= numKnobs)
        {
            // Parameter 6, for example, gives (6 - 1) / 4 = 1, the Exp colour, and (6 - 1) % 4 =
            // 1, the caption "Ratio".
            slider->setColour (Palette::controlColourId, LimiterGraph::stageColour ((i - 1) / 4));
            // The row's title names the stage; the full names do not fit under a 40 pixel knob.
            slider->setCaption (knobCaptions[(size_t) ((i - 1) % 4)]);
        }
        sliders.push_back (std::move (slider));
    }
}

Rectangle<int> LimiterUI::LimiterControls::knobBounds (int i, int width, int height) noexcept
{
    // Four columns by three rows. In a panel of 206 by 340, knob 6 is in column 2 of row 1, at x =
    // 2 * 206 / 4 + 10 = 113 and y = 340 / 3 + 25 = 138.
    return {(i % 4) * width / 4 + 10, (i / 4) * height / 3 + 25, 40, 50};
}

void LimiterUI::LimiterControls::resized()
{
    // Skips sliders 0 and 13, the gains, which the editor places itself.
    for (int i = 0; i < numKnobs; ++i)
    {
        auto& slider = *sliders[(size_t) (i + 1)];
        slider.setForceRotary (true);
        slider.setBounds (knobBounds (i, getWidth(), getHeight()));
    }
}

void LimiterUI::LimiterControls::paint (Graphics& g)
{
    updateShiftedColours();
    const auto w = getWidth(), t = getHeight() / 3;

    for (int k = 0; k < 3; ++k)
    {
        g.setColour (Colours::white);
        g.setFont (Font (12.0f));
        g.drawText (rowTitles[(size_t) k], Rectangle<int> (6, k * t + 6, jmax (0, w - 12), jmax (0, t - 12)),
                    Justification::topLeft, true);
        // Painted after the title at an alpha of 76 out of 255, so the title shows through with a
        // tint of the stage's colour.
        drawColouredPanel (g, Rectangle<int> (0, k * t, w, t).toFloat(),
                           LimiterGraph::stageColour (k).withAlpha ((uint8) 76));
    }
}

//==============================================================================
LimiterUI::LimiterUI (LimiterProcessor& l)
    : graph (l), controls (l), preGain (controls.getSlider (LimiterProcessor::pregainParam)),
      postGain (controls.getSlider (LimiterProcessor::postGainParam))
{
    addAndMakeVisible (graph);
    addAndMakeVisible (controls);

    // The gains sit where the signal enters (left of the graph) and leaves (left of the knob rows).
    for (auto* slider : {&preGain, &postGain})
    {
        // Only the parent changes; the panel's vector goes on owning the slider, whose bounds now
        // count from the editor's corner.
        controls.removeChildComponent (slider);
        addAndMakeVisible (*slider);
        slider->setName (slider->getMidiParam() != nullptr ? slider->getMidiParam()->getName (20) : String());
    }

    // Comes last because it triggers resized, which positions the children added above.
    setSize (initialWidth, initialHeight);
}

LimiterUI::~LimiterUI()
{
    // The two gains belong to the knob panel, which goes first.
    removeChildComponent (&preGain);
    removeChildComponent (&postGain);
}

void LimiterUI::resized()
{
    const auto w = getWidth(), h = getHeight();
    // At 650 by 350 the panel starts at x = 433 and is 206 wide, while the graph spans x = 20 to
    // 640 and so continues underneath it.
    controls.setBounds (w * 2 / 3, 10, w / 3 - 10, h - 10);
    graph.setBounds (20, 10, w - 30, h - 20);
    graph.toBack();

    preGain.setBounds (3, 10, 14, h - 20);
    postGain.setBounds (w * 2 / 3 - 18, 10, 14, h - 20);
}

void LimiterUI::paint (Graphics& g)
{
    updateShiftedColours();
    g.fillAll (findColour (Palette::backgroundColourId));
}
