/*
 * Binds three sliders and a button to the deck's scratch parameters and turns a press on the
 * scratch fader into a held touch. The parameters are looked up once, at construction; afterwards
 * mouseDown and mouseUp write the touch parameter through setTouch, which goes by the deck
 * reference. Bounds come from layoutFor and are applied in resized.
 */
#include "deck_ui/tt_ScratchControl.h"

#include "deck_ui/ParameterLookup.h"
#include "turntable/Turntable.h"

#include <cmath>

using namespace juce;

namespace
{

Rectangle<int> fractionOf (int w, int h, float x, float y, float width, float height)
{
    // nearbyint follows the current rounding mode, by default halves to even. For the touch button
    // at 150 by 200, the left edge 0.2675 x 150 = 40.125 becomes 40.
    auto round = [] (float v) { return (int) std::nearbyint (v); };
    return {round (x * (float) w), round (y * (float) h), round (width * (float) w), round (height * (float) h)};
}
} // namespace

tt_ScratchControl::tt_ScratchControl (Turntable* d)
    : deck (d), scratchSlider (parameterAt (d, Turntable::scratchIndex)),
      touchButton (parameterAt (d, Turntable::touchIndex)), frictionSlider (parameterAt (d, Turntable::frictionIndex)),
      sensitivitySlider (parameterAt (d, Turntable::sensitivityIndex))
{
    DeckModule::setUp (*this, "Scratch", d);

    scratchSlider.setName ("Scratch");
    scratchSlider.showNameLabel();
    addAndMakeVisible (scratchSlider);
    touchButton.getMidiParam();
    touchButton.setColour (0x1000103, Colour (0xFF0000FF));
    addAndMakeVisible (touchButton);
    addAndMakeVisible (frictionSlider);
    addAndMakeVisible (sensitivitySlider);

    setSize (150, 200);
}

tt_ScratchControl::~tt_ScratchControl() = default;

tt_ScratchControl::Layout tt_ScratchControl::layoutFor (int w, int h) noexcept
{
    Layout layout;
    layout.scratch = {0, 0, 20, h};
    layout.friction = fractionOf (w, h, 0.3375f, 0.001f, 0.35f, 0.35f);
    layout.sensitivity = fractionOf (w, h, 0.3375f, 0.4f, 0.35f, 0.35f);
    layout.touch = fractionOf (w, h, 0.2675f, 0.775f, 0.5f, 0.2f);
    return layout;
}

void tt_ScratchControl::resized()
{
    const auto layout = layoutFor (getWidth(), getHeight());
    scratchSlider.setBounds (layout.scratch);
    frictionSlider.setBounds (layout.friction);
    sensitivitySlider.setBounds (layout.sensitivity);
    touchButton.setBounds (layout.touch);
}

void tt_ScratchControl::setTouch (float value)
{
    // Once the deck is gone this does nothing, so a late mouse release does no harm.
    if (auto* d = deck.get())
        d->getParameter (Turntable::touchIndex).setPlainValue (value);
}

void tt_ScratchControl::mouseDown (const MouseEvent& e)
{
    // Holding the scratch fader holds the platter, as a hand on the record would.
    if (e.eventComponent == &scratchSlider)
        setTouch (1.0f);
}

void tt_ScratchControl::mouseUp (const MouseEvent& e)
{
    // JUCE sends the release to the component that took the press, so touch is cleared even if the
    // pointer has left the fader by then.
    if (e.eventComponent == &scratchSlider)
        setTouch (0.0f);
}
