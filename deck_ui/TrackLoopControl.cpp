/*
 * Draws a strip of loop lengths and turns mouse input on it into parameter changes. The strip's
 * own state is base, while the loop length and the running flag live in the two bound parameters.
 * Static functions derive the cells from base and the strip's width, and painting and mouse
 * handling share them, so both work on one geometry. A press on an arrow changes base, and a press
 * on a cell goes through setPlain to the parameters until mouseUp switches the loop off.
 */
#include "deck_ui/TrackLoopControl.h"

#include "look/Palette.h"

#include <cmath>

using namespace juce;

TrackLoopControl::TrackLoopControl (MidiParam* lengthParameter, MidiParam* onParameter)
{
    length.bind (lengthParameter);
    on.bind (onParameter);
    setRepaintsOnMouseActivity (true);
    setOpaque (true);
}

TrackLoopControl::~TrackLoopControl()
{
    length.unbind();
    on.unbind();
}

int TrackLoopControl::numCells (int width) noexcept
{
    // The arrows' 20 pixels go first, and cellWidth spreads what is left over the whole cells: a
    // width of 100 gives 80 / 30 = 2 cells of 40 pixels. Eleven cells starting at 1/64 end exactly
    // at 16.
    const auto fitting = (width - 20) / 30;
    return fitting < 1 ? 0 : jmin (fitting, 11);
}

float TrackLoopControl::cellWidth (int width) noexcept
{
    const auto n = numCells (width);
    return n > 0 ? (float) (width - 20) / (float) n : 0.0f;
}

float TrackLoopControl::cellLength (float b, int cell) noexcept { return b * std::pow (2.0f, (float) cell); }

float TrackLoopControl::lengthAt (float b, int width, float x) noexcept
{
    const auto c = cellWidth (width);
    // Truncation towards zero puts an x between 9 and 10, just outside the arrow, on the first
    // cell. With base 1/64 and width 200, x = 75 gives 65 / 30 = 2.17, cut to 2, so 1/16. The test
    // on c avoids a division by zero in a strip without cells.
    return c > 0.0f ? std::pow (2.0f, std::trunc ((x - 10.0f) / c)) * b : b;
}

String TrackLoopControl::label (float value)
{
    // Powers of two are exact in a float, so == is enough for these values.
    for (int k = 6; k >= 1; --k)
        if (value == 1.0f / (float) (1 << k))
            return "1/" + String (1 << k);
    for (int k = 0; k <= 4; ++k)
        if (value == (float) (1 << k))
            return String (1 << k);
    return {};
}

float TrackLoopControl::baseAfterPress (float b, int width, float x) noexcept
{
    if (x <= 9.0f)
        return b > shortestBase ? b / 2.0f : b;

    if (x > (float) (width - 10))
    {
        const auto n = numCells (width);
        // At width 200 six cells show, so base can double up to 1/2, where the last cell is 1/2 x
        // 32 = 16.
        return n > 0 && cellLength (b, n - 1) < longestLength ? b * 2.0f : b;
    }

    return b;
}

// The tolerance scales with the cell and neighbouring cells differ by a factor of two, so at most
// one cell can match.
bool TrackLoopControl::isCurrentLength (float cell, float current) noexcept
{
    // The length passes through its parameter's skewed range, which keeps it only to float precision.
    return std::abs (cell - current) <= cell * 1.0e-4f;
}

void TrackLoopControl::setPlain (MidiParam* parameter, float value)
{
    if (parameter != nullptr)
        parameter->setPlainValue (value);
}

void TrackLoopControl::mouseDown (const MouseEvent& e)
{
    const auto w = getWidth();
    const auto x = e.position.x;

    if (x <= 9.0f || x > (float) (w - 10))
    {
        base = baseAfterPress (base, w, x);
        repaint();
        return;
    }

    if (numCells (w) == 0)
        return;

    setPlain (on.get(), 1.0f);
    setPlain (length.get(), lengthAt (base, w, x));
}

void TrackLoopControl::mouseDrag (const MouseEvent& e)
{
    const auto x = e.position.x;
    const auto w = getWidth();
    // A drag that began on an arrow only shifted the cells.
    if (e.mouseDownPosition.x <= 9.0f || e.mouseDownPosition.x > (float) (w - 10) || numCells (w) == 0)
        return;

    // A drag begun on a cell goes on setting lengths over the arrows and past the edges, because
    // the test above looks at where it began.
    setPlain (length.get(), lengthAt (base, w, x));
    repaint();
}

void TrackLoopControl::mouseUp (const MouseEvent&) { setPlain (on.get(), 0.0f); }

void TrackLoopControl::paint (Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    if (w < 30 || h < 30)
        return;

    g.fillAll (findColour (Palette::backgroundColourId));
    const auto text = findColour (Palette::textColourId);
    const auto accent = findColour (Palette::accentColourId);
    const auto middle = (float) h / 2.0f;

    Path arrows;
    arrows.addArrow ({10.0f, middle, 0.0f, middle}, 0.0f, 10.0f, 10.0f);
    arrows.addArrow ({(float) w - 10.0f, middle, (float) w, middle}, 0.0f, 10.0f, 10.0f);
    g.setColour (text);
    g.fillPath (arrows);

    const bool over = isMouseOver (true);
    if (over)
    {
        const auto mouseX = getMouseXYRelative().x;
        g.setColour (text.withAlpha ((uint8) 0x4C));
        if (mouseX <= 10)
            g.fillRect (0, 0, 10, h);
        else if (mouseX > w - 10)
            g.fillRect (w - 10, 0, 10, h);
    }

    const auto n = numCells (w);
    const auto c = cellWidth (w);
    // Cell lengths are positive, so the -1 used without a length parameter marks no cell.
    const auto current = length.get() != nullptr ? length->getPlainValue() : -1.0f;
    const bool running = on.get() != nullptr && on->getPlainValue() != 0.0f;
    g.setFont (Font (11.0f));

    for (int i = 0; i < n; ++i)
    {
        const auto value = cellLength (base, i);
        const auto box =
            Rectangle<float> ((float) (int) (10.0f + (float) i * c), 4.0f, (float) (int) c, (float) (h - 8));
        auto labelColour = text;

        if (isCurrentLength (value, current))
        {
            const auto mark = running ? accent.withBrightness (0.1f) : text.withAlpha ((uint8) 0x4C);
            g.setColour (mark);
            // The mark is filled while the mouse is over the strip or the loop runs, and a bare
            // outline otherwise.
            if (over || running)
                g.fillRoundedRectangle (box, 6.0f);
            else
                g.drawRoundedRectangle (box, 6.0f, 1.0f);

            if (running)
            {
                g.setColour (accent);
                g.drawRoundedRectangle (box, 6.0f, 1.0f);
                labelColour = accent;
            }
        }

        g.setColour (labelColour);
        g.drawText (label (value), Rectangle<float> (10.0f + (float) i * c, 0.0f, c, (float) h), Justification::centred,
                    false);
    }

    g.setColour (findColour (Palette::contrastColourId));
    g.drawRect (getLocalBounds(), 1);
}
