/*
 * Draws two mirrored power curves and lets a drag reshape them. A drag passes through mapDrag to
 * setPlain, which writes the curve and offset parameters; paint reads them back and samples curveY
 * for each side. The parameters are the shared state, and the view holds no copy of their values.
 * Each may be absent: drawing then falls back to a centred highlight, offset 0 and power 1, and a
 * drag skips the missing one.
 */
#include "widgets/CrossfaderCurveGraph.h"

#include "look/Palette.h"
#include "widgets/DraggingHand.h"

#include <cmath>

CrossfaderCurveGraph::CrossfaderCurveGraph (MidiParam* crossfadeParam, MidiParam* curveParam, MidiParam* offsetParam)
{
    crossfade.bind (crossfadeParam);
    curve.bind (curveParam);
    offset.bind (offsetParam);
    setMouseCursor (draggingHandCursor());
}

CrossfaderCurveGraph::~CrossfaderCurveGraph() = default;

float CrossfaderCurveGraph::curveY (int side, float x, float w, float h, float f, float p)
{
    // With w = 200, h = 100, f = 50 and p = 2, side 1 at x = 125 has t = 75 / 150 = 0.5 and y =
    // 26; side 2 gives the same at x = 75. The tests below hold t at 0 before the offset, which
    // avoids a negative base for pow, and avoid dividing by zero when the offset fills the width.
    const auto span = w - f;
    float t = 0.0f;
    if (side == 1)
        t = (x <= f || span <= 0.0f) ? 0.0f : (x - f) / span;
    else
        t = (f >= w - x || span <= 0.0f) ? 0.0f : (w - x - f) / span;

    return h * std::pow (t, p) + 1.0f;
}

CrossfaderCurveGraph::DragChange CrossfaderCurveGraph::mapDrag (juce::Point<int> down, juce::Point<int> now)
{
    DragChange change;
    // Distances count from the press, so each event replaces the values instead of adding to them.
    // From (100, 50) to (150, 150) the curve becomes 2 and the offset 0.1. At the threshold of 20
    // pixels the curve starts at 0.4.
    const auto dy = std::abs (now.y - down.y), dx = std::abs (now.x - down.x);
    if (dy >= 20)
        change.curve = juce::jlimit (0.0f, 6.0f, (float) dy / 50.0f);

    change.offset = juce::jlimit (0.0f, 1.0f, (float) dx / 500.0f);
    return change;
}

std::pair<juce::Colour, juce::Colour> CrossfaderCurveGraph::sideColours (juce::Colour accent, bool inverted)
{
    const auto make = [&] (float hueTurn)
    {
        // fmod keeps the sign, so a negative hue needs the lift below: 0.1 - 0.3 = -0.2 becomes
        // 0.8, while 0.9 + 0.3 wraps to 0.2.
        auto hue = std::fmod (accent.getHue() + hueTurn, 1.0f);
        if (hue < 0.0f)
            hue += 1.0f;
        return juce::Colour::fromHSV (hue, juce::jmin (1.0f, accent.getSaturation() * 1.7f), accent.getBrightness(),
                                      accent.getFloatAlpha());
    };

    auto colours = std::make_pair (make (0.3f), make (-0.3f));
    if (inverted)
        std::swap (colours.first, colours.second);
    return colours;
}

float CrossfaderCurveGraph::getHighlightPosition() const
{
    auto* position = crossfade.get();
    if (position == nullptr)
        return 0.5f;

    const auto value = position->getNormalisedValue();
    return position->isInverted() ? 1.0f - value : value;
}

void CrossfaderCurveGraph::setPlain (MidiParam& parameter, float plainValue)
{
    // Snapping works in plain units, so it comes before the conversion to 0..1.
    parameter.setValueNotifying (
        parameter.getNormalisableRange().convertTo0to1 (parameter.getNormalisableRange().snapToLegalValue (plainValue)),
        true, 0.0);
}

void CrossfaderCurveGraph::mouseDrag (const juce::MouseEvent& e)
{
    const auto change = mapDrag (e.getMouseDownPosition().roundToInt(), e.getPosition());
    if (change.curve.has_value())
        if (auto* p = curve.get())
            setPlain (*p, *change.curve);

    if (auto* p = offset.get())
        setPlain (*p, change.offset);

    repaint();
}

void CrossfaderCurveGraph::paint (juce::Graphics& g)
{
    updateShiftedColours();
    const auto w = (float) getWidth(), h = (float) getHeight();
    const bool inverted = crossfade.get() != nullptr && crossfade->isInverted();
    // The offset is stored as a fraction and curveY wants pixels: 0.1 of a 300 pixel wide view is
    // 30.
    const auto f = (offset.get() != nullptr ? offset->getPlainValue() : 0.0f) * w;
    const auto p = curve.get() != nullptr ? curve->getPlainValue() : 1.0f;

    const auto [side1Colour, side2Colour] = sideColours (findColour (Palette::accentColourId), inverted);

    juce::Path side1, side2;
    side1.startNewSubPath (0.0f, 0.0f);
    side2.startNewSubPath (0.0f, h);
    for (int x = 0; x <= getWidth(); x += 2)
    {
        side1.lineTo ((float) x, curveY (1, (float) x, w, h, f, p));
        side2.lineTo ((float) x, curveY (2, (float) x, w, h, f, p));
    }

    g.setColour (side1Colour);
    g.strokePath (side1, juce::PathStrokeType (1.0f));
    g.setColour (side2Colour);
    g.strokePath (side2, juce::PathStrokeType (1.0f));

    const auto faded = [] (juce::Colour c)
    { return c.withAlpha ((juce::uint8) juce::jmin (255, juce::roundToInt (c.getAlpha() * 0.2f))); };
    // The outline was stroked before this corner is added, so the bottom edge gets no line; the
    // corner closes the area under the curve for the fill. Side 2 does the same at the right.
    side1.lineTo (0.0f, h);
    g.setColour (faded (side1Colour));
    g.fillPath (side1);
    side2.lineTo (w, h);
    g.setColour (faded (side2Colour));
    g.fillPath (side2);

    const auto x = (double) getHighlightPosition();
    // Keeps the three stops between the transparent ends and in ascending order near an edge: a
    // position of 0.05 gives 0.01, 0.05 and 0.15.
    const auto stop = [] (double position) { return juce::jlimit (0.01, 0.99, position); };
    juce::ColourGradient highlight (juce::Colours::transparentBlack, 0.0f, 0.0f, juce::Colours::transparentBlack, w,
                                    0.0f, false);
    highlight.addColour (stop (x - 0.1), juce::Colours::transparentBlack);
    highlight.addColour (stop (x), juce::Colours::white.withAlpha ((juce::uint8) 153));
    highlight.addColour (stop (x + 0.1), juce::Colours::transparentBlack);
    g.setGradientFill (highlight);
    g.fillAll();
}
