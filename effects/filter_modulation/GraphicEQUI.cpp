/*
 * Draws a bar per band under a spectrum view and turns mouse positions into band gains. The bars
 * ignore their own presses and drags; the editor listens to its children instead, so these events
 * reach setBandFromMouse, which finds the band from x and the gain from y and writes the parameter
 * directly. The sliders follow the parameter order, so bar k sits at index k + hiddenSliders.
 */
#include "effects/filter_modulation/GraphicEQUI.h"

#include "effects/filter_modulation/EffectPaintHelpers.h"
#include "look/Palette.h"
#include "parameters/MidiParam.h"

using namespace juce;

namespace
{
constexpr int eqMargin = 4;
constexpr int hiddenSliders = GraphicEQProcessor::firstBandParam; // "Mix" and "Q"
} // namespace

//==============================================================================
GraphicEQUI::EQSlider::EQSlider (MidiParam* parameter) : KW_Slider (parameter) { setSliderStyle (automaticStyle); }

void GraphicEQUI::EQSlider::paint (Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    if (w < 10 || h < 10)
        return;
    if (auto* label = getNameLabel())
        label->setVisible (false);

    auto* parameter = getMidiParam();
    const auto v = parameter != nullptr ? jlimit (0.0f, 1.0f, parameter->getNormalisedValue()) : 0.0f;
    // At h = 100 and v = 0.75 the bar starts at y = 25. At v = 0 the top stops at 98, which leaves
    // a bar one pixel high.
    const auto top = jlimit (0.0f, (float) (h - 2), (1.0f - v) * (float) h);

    auto parentWidth = getParentWidth();
    if (getParentComponent() == nullptr)
        if (const auto* display = Desktop::getInstance().getDisplays().getPrimaryDisplay())
            parentWidth = display->userArea.getWidth();
    // Bars further right turn further in hue, by up to 0.15 of a turn across the parent. getX is
    // relative to the parent, hence its width as the divisor.
    const auto hueShift = parentWidth > 0 ? (float) getX() * 0.15f / (float) parentWidth : 0.0f;

    const auto c1 = findColour (Palette::contrastColourId).withBrightness (0.5f + 0.5f * v);
    const auto c2 = c1.withRotatedHue (0.1f * v + hueShift);
    const Rectangle<float> bar (1.0f, top, (float) w - 2.0f, (float) h - top - 1.0f);

    g.setColour (c2.withAlpha ((uint8) 38));
    g.fillRect (bar);
    g.setColour (c2.withSaturation (0.5f).withAlpha ((uint8) 178));
    g.drawRect (bar, 1.0f);
}

//==============================================================================
GraphicEQUI::GraphicEQUI (GraphicEQProcessor& p) : processor (&p), spectrumView (&p.getSpectrum())
{
    for (int i = 0; i < p.getNumParams(); ++i)
    {
        auto slider = std::make_unique<EQSlider> (p.getParamAt (i));
        // The hidden sliders are still created, which keeps slider and parameter indices equal.
        if (i < hiddenSliders)
            addChildComponent (*slider);
        else
            addAndMakeVisible (*slider);
        sliders.push_back (std::move (slider));
    }

    // In front of the bars; it takes no clicks, so the bars (and through them the editor) get them.
    addAndMakeVisible (spectrumView);
    spectrumView.fade = 0.0f;

    removeMouseListener (this);
    // The true flag brings in the events of nested components; without it, presses on the bars
    // would not arrive here.
    addMouseListener (this, true);
    setSize (initialWidth, initialHeight);
}

GraphicEQUI::~GraphicEQUI() { removeMouseListener (this); }

int GraphicEQUI::bandAt (float x, int width, int bands) noexcept
{
    if (bands <= 0 || width <= 2 * eqMargin)
        return 0;
    // At width 450 with 31 bands, x = 100 gives 96 / 442 x 31 = 6.7, so band 6. The clamp sends a
    // drag past either side to the band at that end.
    const auto k = (int) ((x - (float) eqMargin) / (float) (width - 2 * eqMargin) * (float) bands);
    return jlimit (0, bands - 1, k);
}

float GraphicEQUI::valueAt (float y, int height) noexcept
{
    // y grows downwards, so the top edge gives 1 and y = 30 of 150 gives 0.8.
    return height > 0 ? jlimit (0.0f, 1.0f, 1.0f - y / (float) height) : 0.0f;
}

Rectangle<int> GraphicEQUI::barBounds (int k, int bars, int width, int height) noexcept
{
    if (bars <= 0)
        return {};
    // The step stays fractional so that rounding does not add up: at width 450 with 31 bars it is
    // 14.26, and bar 30 starts at 431 rather than 424.
    const auto step = (double) (width - 2 * eqMargin) / bars;
    return {(int) (k * step + eqMargin), eqMargin, (int) step, jmax (0, height - 2 * eqMargin)};
}

void GraphicEQUI::resized()
{
    spectrumView.setBounds (eqMargin, eqMargin, jmax (0, getWidth() - 2 * eqMargin),
                            jmax (0, getHeight() - 2 * eqMargin));
    const auto bars = (int) sliders.size() - hiddenSliders;
    for (int k = 0; k < bars; ++k)
        sliders[(size_t) (k + hiddenSliders)]->setBounds (barBounds (k, bars, getWidth(), getHeight()));
}

void GraphicEQUI::setBandFromMouse (const MouseEvent& e)
{
    auto* p = processor.get();
    const auto bars = (int) sliders.size() - hiddenSliders;
    if (p == nullptr || bars <= 0)
        return;

    // The height is read where the press landed (a bar starts below the editor's top edge).
    const auto band = bandAt (e.getEventRelativeTo (this).position.x, getWidth(), bars);
    p->getParamAt (band + hiddenSliders)->setValueNotifying (valueAt (e.position.y, getHeight()), true, 0.0);
}

void GraphicEQUI::mouseDown (const MouseEvent& e) { setBandFromMouse (e); }

void GraphicEQUI::mouseDrag (const MouseEvent& e) { setBandFromMouse (e); }

void GraphicEQUI::paint (Graphics& g)
{
    updateShiftedColours();
    paintFramedGradientBox (g, 0.0f, 0.0f, (float) getWidth(), (float) getHeight(),
                            findColour (Palette::deepBackgroundColourId));
}
