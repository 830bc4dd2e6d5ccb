/*
 * Compares the deck's platter phase with the host's bar phase and draws the result as a bar from
 * the middle. Each paint() reads both phases afresh, passes them through hostBarPhase() and
 * barFraction(), and stores nothing; the timer only requests repaints.
 */
#include "deck_ui/PhaseMonitor.h"

#include "look/PaintHelpers.h"
#include "look/Palette.h"
#include "turntable/Turntable.h"

#include <cmath>

using namespace juce;

PhaseMonitor::PhaseMonitor (Turntable* d) : deck (d) { setOpaque (true); }

PhaseMonitor::~PhaseMonitor() { stopTimer(); }

double PhaseMonitor::hostBarPhase (const AudioPlayHead::PositionInfo& position)
{
    if (const auto bpm = position.getBpm(); bpm.hasValue() && *bpm == 0.0)
        return 0.0;

    const auto signature = position.getTimeSignature();
    const auto numerator = jlimit (2, 20, signature.hasValue() ? signature->numerator : 4);
    const auto ppq = position.getPpqPosition().orFallback (0.0);
    // Position 9 with numerator 4 leaves 1, giving 0.25. fmod keeps the sign, so positions before
    // zero come out negative and return 0 below.
    const auto d = std::fmod (ppq, (double) numerator) / (double) numerator;
    if (d < 0.0 || d >= 1.0 || std::abs (d) <= 1.0e-8)
        return 0.0;
    return d;
}

float PhaseMonitor::barFraction (float deckPhase, double hostPhase) noexcept
{
    const auto d = (float) hostPhase;
    // Adding 1 wraps the difference across the bar line: deck 0.1 and host 0.9 give 0.2. Equal
    // phases give 1.0, which the next line turns into the middle.
    const auto f = deckPhase > d ? deckPhase - d : deckPhase - d + 1.0f;
    return (f < 0.01f || f > 0.99f) ? 0.5f : f;
}

void PhaseMonitor::timerCallback()
{
    if (showingTimer.stillShowing())
        repaint();
}

void PhaseMonitor::paint (Graphics& g)
{
    updateShiftedColours();
    const auto w = getWidth(), h = getHeight();
    g.fillAll (findColour (Palette::panelColourId));

    auto* d = deck.get();
    const auto host = hostBarPhase (services->getPlayHead().getPositionInfo());
    const auto f = d != nullptr ? barFraction (d->getPlatterPhase(), host) : 0.5f;
    const auto hue = (float) (w / 2 + getX()) / 15000.0f;

    const auto text = findColour (Palette::textColourId);
    const auto bar = text.withBrightness (0.45f - 0.2f * (f - 0.5f)).withRotatedHue (5.0f * hue * (f - 0.5f));
    // Fractions below 0.5 extend left of the middle and larger ones right: at width 300, 0.8 ends
    // at 240.
    const auto middle = (float) (w / 2), end = (float) w * f;
    if (end != middle)
    {
        g.setGradientFill (ColourGradient (bar.withMultipliedBrightness (0.5f), middle, 0.0f, bar, end, 0.0f, false));
        g.drawLine (middle, (float) (h / 2), end, (float) (h / 2), (float) (h / 2));
    }

    g.setColour (findColour (Palette::controlColourId).withRotatedHue (hue));
    if (h - 4 > 4)
        for (const auto x : {w / 4, w / 2, 3 * w / 4})
            g.fillRect (x, 4, 1, h - 8);

    drawControlOutline (g, *this);
}
