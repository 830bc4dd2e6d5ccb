/*
 * Draws the deck's current speed as a coloured bar behind a slider bound to the deck's play speed
 * parameter. The timer asks for repaints while the view shows. Each paint reads the speed afresh
 * and lets barEnd place the bar's end, so no speed is stored between paints.
 */
#include "deck_ui/PlaySpeedControl.h"

#include "turntable/Turntable.h"

using namespace juce;

namespace
{
MidiParam* playSpeedParameter (Turntable* deck)
{
    return deck != nullptr ? &deck->getParameter (Turntable::playSpeedIndex) : nullptr;
}
} // namespace

PlaySpeedControl::PlaySpeedControl (Turntable* d) : KW_Slider (playSpeedParameter (d)), deck (d) {}

PlaySpeedControl::~PlaySpeedControl() { stopTimer(); }

int PlaySpeedControl::barEnd (float speed, int height) noexcept
{
    // In a view 220 high, speed 1 ends at 110, speed 2 at 210 and speed 0 at 10.
    return (int) (0.5f * (speed - 1.0f) * (float) (height - 20) + (float) (height / 2));
}

void PlaySpeedControl::setLinkedParamValue (KW_Slider& slider, float plainValue)
{
    if (auto* parameter = slider.getMidiParam())
        parameter->setDefaultValue (plainValue, false);
}

void PlaySpeedControl::updateFromParam (KW_Slider& slider, const var& plainValue)
{
    if (auto* parameter = slider.getMidiParam())
    {
        const auto& range = parameter->getNormalisableRange();
        parameter->setValueNotifying (range.convertTo0to1 (range.snapToLegalValue ((float) (double) plainValue)), true,
                                      0.0);
    }
}

void PlaySpeedControl::timerCallback()
{
    if (showingTimer.stillShowing())
        repaint();
}

void PlaySpeedControl::paint (Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    auto* d = deck.get();
    const auto speed = d != nullptr ? d->getCurrentSpeed() : 0.0f;
    const auto c = (speed - 1.0f) * 0.1f;

    const auto p1 = Colour (0xFFEE82EE).withRotatedHue (c);
    const auto p2 = p1.withBrightness (jlimit (0.3f, 1.0f, c + 0.5f));
    const auto p0 = p2.withAlpha ((uint8) 0);
    const auto middle = (float) (h / 2);
    const auto end = (float) barEnd (speed, h);

    // At normal speed the gradient's two points would coincide, and a width of 5 or less leaves
    // the line no thickness.
    if (end != middle && w > 5)
    {
        g.setGradientFill (ColourGradient (p0, 0.0f, middle, p2, 0.0f, end, false));
        g.drawLine ((float) w / 2.0f, middle, (float) w / 2.0f, end, (float) (w - 5));
    }

    // The slider paints last, so it lies over the bar.
    KW_Slider::paint (g);
}
