/*
 * Draws a deck's speed history as a band along a zero line. The timer asks for repaints while the
 * view shows. Each paint copies the history, lets shapeFor build the band in history units, and
 * then stretches it to the view before drawing.
 */
#include "deck_ui/TT_FreqGraph.h"

#include "look/Palette.h"
#include "turntable/Turntable.h"

using namespace juce;

TT_FreqGraph::TT_FreqGraph (Turntable* d) : deck (d) { setInterceptsMouseClicks (false, false); }

TT_FreqGraph::~TT_FreqGraph() { stopTimer(); }

void TT_FreqGraph::timerCallback()
{
    if (showingTimer.stillShowing())
        repaint();
}

TT_FreqGraph::Shape TT_FreqGraph::shapeFor (const std::vector<float>& history)
{
    Shape shape;
    if (history.empty())
        return shape;

    const auto n = (int) history.size();
    float top = -1.5f, bottom = 1.5f;
    for (int i = 0; i < n; ++i)
    {
        // A value that is not finite counts as 0, since it would spoil the path and its area.
        const auto y = std::isfinite (history[(size_t) i]) ? -history[(size_t) i] : 0.0f;
        top = jmin (top, y);
        bottom = jmax (bottom, y);
        if (i == 0)
            shape.path.startNewSubPath (0.0f, y);
        else
            shape.path.lineTo ((float) i, y);
    }
    shape.path.lineTo ((float) (n - 1), 0.0f);
    shape.path.lineTo (0.0f, 0.0f);
    shape.path.closeSubPath();
    // The height is at least 3 and grows with larger values: {1, -2} spans -1.5 to 2. The width is
    // at least 1, so a single value can still be scaled.
    shape.area = Rectangle<float> (0.0f, top, (float) jmax (1, n - 1), bottom - top);
    return shape;
}

Colour TT_FreqGraph::graphColour (Colour control)
{
    return control.withHue (control.getHue() - 0.04f).withBrightness (0.5f);
}

void TT_FreqGraph::paint (Graphics& g)
{
    updateShiftedColours();

    auto* d = deck.get();
    if (d == nullptr)
        return;

    auto shape = shapeFor (d->getSpeedHistory().copy());
    if (shape.path.isEmpty())
        return;

    const auto bounds = getLocalBounds().toFloat();
    shape.path.applyTransform (
        RectanglePlacement (RectanglePlacement::stretchToFit).getTransformToFit (shape.area, bounds));

    const auto colour = graphColour (findColour (Palette::controlColourId));
    const auto h = bounds.getHeight();

    g.setColour (colour);
    g.strokePath (shape.path, PathStrokeType (1.1f));

    // At half height the two fills overlap to an opacity of 0.75 (0.5 over 0.5); towards 0.2 h and
    // 0.8 h one of them fades out, which leaves 0.5.
    g.setGradientFill (
        ColourGradient (colour.withAlpha (0.0f), 0.0f, 0.2f * h, colour.withAlpha (0.5f), 0.0f, 0.5f * h, false));
    g.fillPath (shape.path);
    g.setGradientFill (
        ColourGradient (colour.withAlpha (0.0f), 0.0f, 0.8f * h, colour.withAlpha (0.5f), 0.0f, 0.5f * h, false));
    g.fillPath (shape.path);
}
