/*
 * Paints a deck's platter and turns mouse drags on it into scratching. The deck reference and the
 * scratcher have to point at the same deck: setDeck changes both, and liveDeck, which paint and
 * the mouse handlers go through, detaches the scratcher once the deck is gone. paint draws from
 * back to front and hands the waveform to paintRing, which keeps its buffers as members. A press
 * starts a scratch, and drag and release act only while one is active.
 */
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

Turntable* TT_DiscUI::getDeck() const noexcept { return deck.get(); }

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
    // The loop below may read up to index n - 1, so a shorter strip cannot be drawn.
    if ((int) strip.size() < n)
        return;

    // The ring is 4 x width spokes from q - q v to q v + q + 1. Around the ring they stand closer than
    // a pixel apart, so together they cover a band; the band is filled as one shape between the
    // spokes' inner and outer ends, which draws the same ring at a fraction of the cost of stroking
    // every spoke.
    const auto cx = (float) (w / 2), cy = (float) (h / 2);
    const auto q = PlatterGeometry::ringRadius (w, h);
    Path band, rim;
    band.preallocateSpace (6 * n + 6);
    rim.preallocateSpace (3 * n + 3);
    // There are at most n corners, so the writes at corners stay inside; n is above 0 here, so
    // inner.front() exists too.
    inner.resize ((size_t) n);
    Point<float> marker (cx, cy);

    // Neighbouring spokes that show the same strip value end on one arc: only the first and the last
    // of each run need a corner.
    size_t corners = 0;
    for (int k = 0; k < n; ++k)
    {
        const auto index = PlatterGeometry::stripIndex (n, k);
        const bool first = k == 0 || index != PlatterGeometry::stripIndex (n, k - 1);
        const bool last = k == n - 1 || index != PlatterGeometry::stripIndex (n, k + 1);
        // At n = 400, spokes 0 to 3 all show strip value 150, so 0 and 3 become corners and 1 and
        // 2 are skipped. Spoke n / 2 passes in any case, because it sets the marker for the
        // gradients.
        if (!first && !last && k != n / 2)
            continue;

        const auto a = PlatterGeometry::spokeAngle (n, k, phase);
        const auto v = strip[(size_t) jlimit (0, n - 1, index)];
        const auto c = std::cos (a), s = std::sin (a);
        // A value of 0 gives a band 1 pixel wide at q; a value of 1 reaches from the centre to 2 q
        // + 1.
        const auto near = q - q * v, outer = q * v + q + 1.0f;
        const Point<float> far (cx + outer * c, cy + outer * s);

        if (k == n / 2)
            marker = far;
        if (!first && !last)
            continue;

        inner[corners++] = {cx + near * c, cy + near * s};
        if (k == 0)
        {
            rim.startNewSubPath (far);
            band.startNewSubPath (far);
        }
        else
        {
            rim.lineTo (far);
            band.lineTo (far);
        }
    }

    band.closeSubPath();
    band.startNewSubPath (inner.front());
    for (size_t k = 1; k < corners; ++k)
        band.lineTo (inner[k]);
    band.closeSubPath();
    // Both outlines run the same way round, so non-zero winding would fill the middle as well; the
    // even-odd rule leaves it open.
    band.setUsingNonZeroWinding (false);

    const auto a = findColour (Palette::controlColourId).withRotatedHue (0.2f);
    const auto faint = a.withAlpha ((uint8) 0x1A);
    const auto b = a.withRotatedHue (0.1f).withSaturation (jmin (1.0f, a.getSaturation() * 1.2f));

    if (const auto bounds = band.getBounds(); bounds.getWidth() > 0.0f && bounds.getHeight() > 0.0f)
    {
        // The radial gradient is centred on the outer end of spoke n / 2 and has faded by the
        // distance of the platter's centre, so the opposite side of the ring stays faint.
        g.setGradientFill (ColourGradient (a, marker, faint, {cx, cy}, true));
        g.fillPath (band);
    }

    if (const auto bounds = rim.getBounds(); bounds.getWidth() > 0.0f && bounds.getHeight() > 0.0f)
    {
        g.setGradientFill (ColourGradient (b, marker, faint, {cx, cy}, true));
        g.strokePath (rim, PathStrokeType (1.0f, PathStrokeType::mitered, PathStrokeType::butt));
    }
}

//==============================================================================
double TT_DiscUI::dragTarget (const MouseEvent& e)
{
    auto* d = liveDeck();
    const auto sensitivity = d != nullptr ? d->getParameter (Turntable::sensitivityIndex).getPlainValue() : 0.0f;
    // The offset is measured from the press, not from the last event, so the target covers the
    // whole drag. With a sensitivity of 1, 30 pixels right and 10 down give 2 x (30 - 10) = 40.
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
