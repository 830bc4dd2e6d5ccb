/*
 * Draws one bar of a deck's audio as a mirrored outline with slice lines and a moving position
 * line. Timer ticks only request a repaint; paint() itself calls captureIfNewBar(), which replaces
 * the stored strip when the bar number changes, and then draws from that strip.
 */
#include "deck_ui/LoopWaveform.h"

#include "look/PaintHelpers.h"
#include "look/Palette.h"
#include "turntable/Turntable.h"

#include <cmath>

using namespace juce;

LoopWaveform::LoopWaveform (Turntable* d) : deck (d) { setOpaque (true); }

LoopWaveform::~LoopWaveform() { stopTimer(); }

// Position 9.5 with numerator 4 gives bar 2. Truncation goes towards zero, so -3 also gives bar 0,
// and a numerator of 0 avoids the division.
int LoopWaveform::barNumber (double ppq, int numerator) noexcept
{
    return numerator > 0 ? (int) (ppq / (double) numerator) : 0;
}

bool LoopWaveform::captureIfNewBar()
{
    auto* d = deck.get();
    if (d == nullptr || getWidth() <= 0)
        return false;

    const auto& head = services->getPlayHead();
    const auto bar = barNumber (getPpqOrZero (head.getPositionInfo()), head.getTimeSigNumerator());
    // Any different bar number counts, so a jump backwards captures too. While the slice trigger
    // is on, lastBar stays untouched, and the capture follows at the first call after it is
    // released.
    if (bar == lastBar || d->getParameter (Turntable::sliceTriggerIndex).getPlainValue() != 0.0f)
        return false;

    lastBar = bar;
    strip = d->getWaveformStrip (2 * getWidth(), 2.0f);
    return true;
}

void LoopWaveform::timerCallback()
{
    if (showingTimer.stillShowing())
        repaint();
}

void LoopWaveform::paint (Graphics& g)
{
    updateShiftedColours();
    const auto w = getWidth(), h = getHeight();
    g.fillAll (findColour (Palette::backgroundColourId));

    captureIfNewBar();

    const auto panel = findColour (Palette::panelColourId);
    g.setColour (panel);
    if (h - 5 > 5)
        for (int k = 1; k < 8; ++k)
            g.fillRect ((int) ((float) w * (float) k / 8.0f), 5, 1, h - 10);

    auto* d = deck.get();
    if (d == nullptr || (int) strip.size() < w || w <= 0)
        return;

    Path path;
    path.startNewSubPath (0.0f, 0.0f);
    for (int i = 0; i < w; ++i)
    {
        // Only the second half of the strip is drawn. After the view is widened from 100 to 150
        // pixels the old strip still has 200 values, so indices 200 to 299 read as zero until the
        // next capture.
        const auto index = (size_t) (w + i);
        const auto v = index < strip.size() ? strip[index] : 0.0f;
        path.lineTo ((float) i, (float) h / 2.0f * v);
    }
    path.lineTo ((float) w, 0.0f);
    auto mirror = path;
    mirror.applyTransform (AffineTransform::verticalFlip (0.0f));
    path.addPath (mirror);

    const auto bounds = path.getBounds();
    // Stretches the outline to the full width and to the height less 10 pixels at top and bottom,
    // so quiet and loud bars look equally tall. A flat outline would make the divisor almost zero,
    // so it is just moved to mid-height.
    if (bounds.getHeight() > 0.01f && bounds.getWidth() > 0.0f)
        path.applyTransform (AffineTransform::translation (-bounds.getX(), -bounds.getY())
                                 .scaled ((float) w / bounds.getWidth(), ((float) h - 20.0f) / bounds.getHeight())
                                 .translated (0.0f, 10.0f));
    else
        path.applyTransform (AffineTransform::translation (0.0f, (float) h / 2.0f));

    g.setColour (panel);
    g.fillPath (path);
    g.setColour (findColour (Palette::controlColourId));
    g.strokePath (path, PathStrokeType (1.0f));

    g.setColour (findColour (Palette::accentColourId));
    if (h - 4 > 4)
        g.fillRect ((int) ((float) w * d->getPlatterPhase()), 4, 1, h - 8);

    drawControlOutline (g, *this);
}
