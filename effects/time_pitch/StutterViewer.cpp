/*
 * Paints a recorded ring as a mirrored level outline and overlays the current grain and read
 * position. The timer only requests repaints while the view shows; paint then does all the work
 * from the processor's current values, so nothing is cached between frames. It fills the
 * background first, gives up early when the processor is gone or the view is tiny, then draws the
 * outline, the grain edges, the shading and the read line, each on top of the last. The ring spans
 * the full width in the outline, whereas the grain and read positions are folded into one measure
 * across that same width.
 */
#include "effects/time_pitch/StutterViewer.h"

#include "effects/time_pitch/GlitchMachineProcessor.h"
#include "look/PaintHelpers.h"
#include "look/Palette.h"

#include <cmath>

using namespace juce;

// Opaque promises that every pixel is painted, which is why paint fills the background before its
// early return.
StutterViewer::StutterViewer (GlitchMachineProcessor& p) : processor (&p) { setOpaque (true); }

// Stops the callbacks while showingTimer, which timerCallback uses, still exists.
StutterViewer::~StutterViewer() { stopTimer(); }

float StutterViewer::levelOf (float rms) noexcept
{
    // Written as a negated comparison so that NaN also gives 0, and log2 never sees zero or a
    // negative value.
    if (!(rms > 0.0f))
        return 0.0f;
    // An RMS of 1 gives 9/15 = 0.6, 2^-9 gives 0 and 64 gives 1; quieter values clamp to 0.
    return jmax (0.0f, (std::log2 (rms) + 9.0f) / 15.0f);
}

Array<Rectangle<float>> StutterViewer::shadedStrips (float s, float e, float w, float h)
{
    // With w = 400, s = 300 and e = 100 the grain runs over the right edge and back in, so only
    // 100..300 is shaded; s = 100 and e = 300 shade 0..100 and 300..400.
    if (s > e)
        return {Rectangle<float> (e, 0.0f, s - e, h)};
    return {Rectangle<float> (0.0f, 0.0f, s, h), Rectangle<float> (e, 0.0f, w - e, h)};
}

void StutterViewer::timerCallback()
{
    if (showingTimer.stillShowing())
        repaint();
}

void StutterViewer::paintOutline (Graphics& g, GlitchMachineProcessor& p, float w, float h)
{
    const auto& ring = p.getCaptureRing();
    // The smaller of the two lengths keeps every read below inside the buffer.
    const auto length = jmin (p.getRingLength(), ring.getNumSamples());
    const auto mid = h * 0.5f;
    auto darkened = [] (Colour c, float factor) { return c.withBrightness (jmin (1.0f, c.getBrightness() * factor)); };

    const auto background = findColour (Palette::deepBackgroundColourId);
    const auto c0 = background.withRotatedHue (0.1f).withBrightness (0.7f).withSaturation (0.7f);
    auto base = c0;

    ColourGradient fill (c0, w, mid, c0, 0.0f, mid, false);
    Array<Point<float>> points;
    const auto columns = (int) w;
    // Whole samples per column: 88200 samples over 400 columns give 220. With fewer samples than
    // columns this is 0, the loop is skipped and the outline collapses to the centre line.
    const auto perColumn = length > 0 ? length / jmax (1, columns) : 0;

    for (int x = columns - 2; x >= 1 && perColumn > 0; --x)
    {
        // The product is formed in double because length times x could overflow an int.
        const auto start = (int) ((double) length * x / w);
        const auto rms = ring.getRMSLevel (0, start, jmin (perColumn, length - start));
        // A NaN level ends the scan; the outline is then closed from the columns gathered so far.
        if (std::isnan (rms))
            break;
        const auto b = levelOf (rms);
        points.add ({(float) x, mid * (1.0f - b)});

        // 1 at the middle of the view, falling linearly to 0 at both sides, so colours fade
        // towards the edges.
        const auto edge = jmin (1.0f, 1.0f - std::abs ((float) x - w * 0.5f) * 2.0f / w);
        const auto colour = darkened (base.withBrightness (0.2f + 0.8f * b).withRotatedHue ((1.0f - b) * 0.3f), edge);
        // The gradient starts at the right edge, so its proportion is measured from there: x = 300
        // in a width of 400 is 0.25.
        fill.addColour (jlimit (0.0, 1.0, (double) (w - (float) x) / (double) w), colour);
        base = darkened (base, edge);
    }

    // The outline from the right through the columns to the left, mirrored about the centre.
    Path outline;
    outline.startNewSubPath (w, mid);
    for (const auto& point : points)
        outline.lineTo (point);
    outline.lineTo (0.0f, mid);
    // Walks the points backwards, left to right, with y flipped to h - y, so the path closes
    // without crossing itself.
    for (int i = points.size(); --i >= 0;)
        outline.lineTo (points[i].x, h - points[i].y);
    outline.closeSubPath();

    g.setGradientFill (fill);
    g.fillPath (outline);
    g.fillRect (0.0f, mid, w, 1.0f);

    const auto centre = base.withBrightness (1.0f).withSaturation (0.5f);
    g.setGradientFill (
        ColourGradient (centre, w * 0.5f, mid, darkened (centre.withRotatedHue (0.15f), 0.4f), w * 0.25f, h, true));
    g.strokePath (outline, PathStrokeType (1.5f));
}

void StutterViewer::paint (Graphics& g)
{
    updateShiftedColours();
    g.fillAll (findColour (Palette::deepBackgroundColourId));
    const auto w = (float) getWidth(), h = (float) getHeight();
    auto* p = processor.get();
    if (w <= 49.0f || h <= 9.0f || p == nullptr)
        return;

    paintOutline (g, *p, w, h);

    // The grain and the read position within one measure across the full width.
    const auto rate = sharedData->getSampleRate();
    // Falls back to the processor's own rate while the shared one is not yet set.
    const auto measure = (double) p->getSamplesPerMeasure (rate > 0.0 ? rate : p->getSampleRate());
    if (measure > 0.0)
    {
        // Folds a ring position into one measure: a start at 1.25 measures lands at 0.25, pixel
        // 100 of 400. A grain crossing the measure's end therefore gets e < s, which shadedStrips
        // handles.
        const auto s = (float) (std::fmod ((double) p->getGrainStart(), measure) / measure) * w;
        const auto e = (float) (std::fmod ((double) p->getGrainEnd(), measure) / measure) * w;
        if (h - 2.0f > 2.0f)
        {
            g.setColour (findColour (Palette::controlColourId));
            g.fillRect (s, 2.0f, 1.0f, h - 4.0f);
            g.fillRect (e, 2.0f, 1.0f, h - 4.0f);
        }
        g.setColour (Colours::black.withAlpha ((uint8) 0xbf));
        for (const auto& strip : shadedStrips (s, e, w, h))
            g.fillRect (strip);

        const auto tempo = sharedData->getPlayHead().getPositionInfo().getBpm().orFallback (0.0);
        // Without a tempo or a sample rate the read line rests at the left edge.
        const auto phase =
            tempo > 0.0 && rate != 0.0 ? std::fmod ((double) p->getReadPosition(), measure) / measure : 0.0;
        if (h - 2.0f > 2.0f)
        {
            g.setColour (findColour (Palette::accentColourId));
            g.fillRect ((float) (int) (w * (float) phase), 2.0f, 1.0f, h - 4.0f);
        }
    }

    drawScreenGlare (g, *this);
    drawInnerShadow (g, *this);
    g.setColour (findColour (Palette::textColourId).withAlpha ((uint8) 0x99));
    g.setFont (Font (12.0f, Font::italic));
    g.drawText ("Input", 4, 2, 50, 12, Justification::centredLeft, false);
}
