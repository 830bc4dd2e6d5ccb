/*
 * Plots a deck's decoded speeds as a line that fills the window. The timer asks for repaints while
 * the window shows, and paint() then fetches a copy of the deck's values, lets rebuildTrace turn
 * them into a path in value units, and scales that path to the window.
 */
#include "deck_ui/TurntableDebugView.h"

#include "look/PaintHelpers.h"
#include "look/Palette.h"
#include "turntable/Turntable.h"

#include <algorithm>
#include <cmath>

using namespace juce;

TurntableDebugView::TurntableDebugView (Turntable* d) : deck (d)
{
    setAlwaysOnTop (true);
    setOpaque (true);
    setBounds (10, 10, 700, 300);
    setVisible (true);
}

TurntableDebugView::~TurntableDebugView() { stopTimer(); }

void TurntableDebugView::timerCallback()
{
    if (showingTimer.stillShowing())
        repaint();
}

bool TurntableDebugView::rebuildTrace (const std::vector<float>& values)
{
    if (values.empty())
        return false;

    float low = values.front(), high = values.front();
    for (auto v : values)
        if (std::isfinite (v))
        {
            low = jmin (low, v);
            high = jmax (high, v);
        }
    // Values from 1.00 to 1.05 span too little and leave the old trace. Written as a negation, the
    // test also turns away a NaN span.
    if (!(high - low >= 0.1f))
        return false;

    trace.clear();
    for (size_t i = 0; i < values.size(); ++i)
    {
        const auto v = std::isfinite (values[i]) ? values[i] : 0.0f;
        if (i == 0)
            trace.startNewSubPath (0.0f, v);
        else
            trace.lineTo ((float) i, v);
    }
    // Widening to -1..1 keeps small wobbles from being blown up to full height.
    low = jmin (low, -1.0f);
    high = jmax (high, 1.0f);
    traceArea = Rectangle<float> (0.0f, low, (float) jmax<size_t> (1, values.size() - 1), high - low);
    return true;
}

void TurntableDebugView::paint (Graphics& g)
{
    updateShiftedColours();
    g.fillAll (findColour (Palette::panelColourId));
    drawPanel (g, getLocalBounds().toFloat(), findColour (Palette::panelColourId));

    // The result is ignored: after a flat input or without a deck, the last trace is drawn again.
    if (auto* d = deck.get())
        rebuildTrace (d->getVinylAdaptor().getDecodedTrace().copy());

    if (trace.isEmpty())
        return;

    // A copy is scaled, so trace keeps its own units and fits any later window size.
    auto shown = trace;
    shown.applyTransform (RectanglePlacement (RectanglePlacement::stretchToFit)
                              .getTransformToFit (traceArea, getLocalBounds().toFloat()));
    g.setColour (Colour (0xFF008000));
    g.strokePath (shown, PathStrokeType (1.2f));
}
