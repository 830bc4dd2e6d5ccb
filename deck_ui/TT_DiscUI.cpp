#include "deck_ui/TT_DiscUI.h"

#include "deck_ui/PlatterGeometry.h"
#include "look/Palette.h"
#include "turntable/Turntable.h"

#include <cmath>

using namespace juce;

TT_DiscUI::TT_DiscUI (Turntable* d) : deck (d), scratcher (d) { setShiftFactors (0.1f, 1.2f); }

TT_DiscUI::~TT_DiscUI()
{
    stopTimer();
    scratcher.setDeck (nullptr);
}

void TT_DiscUI::setDeck (Turntable* newDeck)
{
    deck = newDeck;
    scratcher.setDeck (newDeck);
    repaint();
}

Turntable* TT_DiscUI::liveDeck()
{
    auto* d = deck.get();
    if (d == nullptr && scratcher.getDeck() != nullptr)
        scratcher.setDeck (nullptr);
    return d;
}

void TT_DiscUI::timerCallback()
{
    if (showingTimer.stillShowing())
        repaint();
}

void TT_DiscUI::paint (Graphics& g)
{
    updateShiftedColours();

    const auto w = getWidth(), h = getHeight();
    auto* d = liveDeck();
    const auto phase = d != nullptr ? d->getPlatterPhase() : 0.0f;
    const auto control = findColour (Palette::controlColourId);
    const auto disc = PlatterGeometry::discBounds (w, h);

    g.setColour (findColour (Palette::backgroundColourId));
    g.fillEllipse (disc);
    g.setColour (control);
    g.drawEllipse (disc, 2.0f);

    if (d != nullptr)
        paintRing (g, *d, phase);

    const auto centre = Point<float> ((float) (w / 2), (float) (h / 2));
    g.setColour (control.withSaturation (jmin (1.0f, control.getSaturation() * 1.2f)).withAlpha ((uint8) 0xCC));
    g.drawLine (Line<float> (centre, PlatterGeometry::markerEnd (w, h, phase)), 4.0f);

    g.setColour (control);
    g.fillEllipse ((float) ((w - 4) / 2), (float) ((h - 4) / 2), 4.0f, 4.0f);
}

void TT_DiscUI::paintRing (Graphics& g, Turntable& d, float phase)
{
    const auto w = getWidth(), h = getHeight();
    const auto n = PlatterGeometry::numSpokes (w);
    if (n <= 0)
        return;

    strip = d.getWaveformStrip (n, stripBars);
    if ((int) strip.size() < n)
        return;

    const auto cx = (float) (w / 2), cy = (float) (h / 2);
    const auto q = PlatterGeometry::ringRadius (w, h);
    Path spokes, rim;
    rim.preallocateSpace (3 * n + 3);
    spokes.preallocateSpace (6 * n);
    Point<float> marker (cx, cy);

    for (int k = 0; k < n; ++k)
    {
        const auto a = PlatterGeometry::spokeAngle (n, k, phase);
        const auto v = strip[(size_t) jlimit (0, n - 1, PlatterGeometry::stripIndex (n, k))];
        const auto c = std::cos (a), s = std::sin (a);
        const auto inner = q - q * v, outer = q * v + q + 1.0f;
        const Point<float> far (cx + outer * c, cy + outer * s);

        spokes.startNewSubPath (cx + inner * c, cy + inner * s);
        spokes.lineTo (far);

        if (k == 0)
            rim.startNewSubPath (far);
        else
            rim.lineTo (far);

        if (k == n / 2)
            marker = far;
    }

    const auto a = findColour (Palette::controlColourId).withRotatedHue (0.2f);
    ColourGradient fill (a, marker, a.withAlpha ((uint8) 0x1A), {cx, cy}, true);
    const PathStrokeType thin (1.0f, PathStrokeType::mitered, PathStrokeType::butt);

    auto strokeIfDrawn = [&] (const Path& path)
    {
        const auto bounds = path.getBounds();
        if (bounds.getWidth() > 0.0f && bounds.getHeight() > 0.0f)
        {
            g.setGradientFill (fill);
            g.strokePath (path, thin);
        }
    };

    strokeIfDrawn (spokes);

    const auto b = a.withRotatedHue (0.1f).withSaturation (jmin (1.0f, a.getSaturation() * 1.2f));
    fill = ColourGradient (b, marker, a.withAlpha ((uint8) 0x1A), {cx, cy}, true);
    strokeIfDrawn (rim);
}

//==============================================================================
double TT_DiscUI::dragTarget (const MouseEvent& e)
{
    auto* d = liveDeck();
    const auto sensitivity = d != nullptr ? d->getParameter (Turntable::sensitivityIndex).getPlainValue() : 0.0f;
    const auto offset = e.position - e.mouseDownPosition;
    return PlatterGeometry::scratchTarget (sensitivity, offset.x, offset.y);
}

void TT_DiscUI::mouseDown (const MouseEvent& e)
{
    auto* d = liveDeck();
    if (d == nullptr || e.originalComponent != this)
        return;

    scratcher.startScratch (dragTarget (e));
    d->focusEffects();
}

void TT_DiscUI::mouseDrag (const MouseEvent& e)
{
    if (liveDeck() != nullptr && scratcher.isActive())
        scratcher.moveTo (dragTarget (e));
}

void TT_DiscUI::mouseUp (const MouseEvent&)
{
    if (liveDeck() != nullptr && scratcher.isActive())
        scratcher.stopScratch();
}
