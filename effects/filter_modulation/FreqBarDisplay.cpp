/*
 * Turns a parameter's plain value into a horizontal bar: the timer asks for repaints, and paint
 * maps the value through barUnits and barEnd and draws from the centre to that x.
 */
#include "effects/filter_modulation/FreqBarDisplay.h"

#include "look/Palette.h"

#include <cmath>

using namespace juce;

FreqBarDisplay::FreqBarDisplay (MidiParam* parameter) : param (parameter)
{
    setInterceptsMouseClicks (false, false);
    setOpaque (false);
}

FreqBarDisplay::~FreqBarDisplay() { stopTimer(); }

// The pieces meet at 1 (giving 0) and at 0 (giving -1), so the bar moves without a jump. 5 gives
// 1, 10 gives 1.5 and -4 gives -2.
float FreqBarDisplay::barUnits (float v) noexcept
{
    if (std::isnan (v))
        return v;
    if (v > 1.0f)
        return std::sqrt ((v - 1.0f) / 4.0f);
    if (v < 0.0f)
        return -1.0f - std::sqrt (std::abs (v) / 4.0f);
    return v - 1.0f;
}

// The sixth is an integer division: a width of 100 has units of 16 pixels, so a value of 5 ends at
// 66.
float FreqBarDisplay::barEnd (float value, int width) noexcept
{
    return (float) width / 2.0f + (float) (width / 6) * barUnits (value);
}

void FreqBarDisplay::timerCallback()
{
    if (showingTimer.stillShowing())
        repaint();
}

void FreqBarDisplay::paint (Graphics& g)
{
    auto* parameter = static_cast<MidiParam*> (param.get());
    if (parameter == nullptr)
        return;

    const auto v = parameter->getPlainValue();
    const auto end = barEnd (v, getWidth());
    // Keeps NaN and infinite ends away from drawLine.
    if (!std::isfinite (end))
        return;

    const auto base = findColour (Palette::accentColourId);
    g.setColour (base.withRotatedHue (v / 100.0f));
    const auto y = (float) getHeight() / 2.0f;
    g.drawLine ((float) getWidth() / 2.0f, y, end, y, 10.0f);
}
