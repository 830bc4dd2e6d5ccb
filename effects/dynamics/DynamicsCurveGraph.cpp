/*
 * Draws a compressor's static curve with live level readings over it, and turns a drag into
 * Threshold and Ratio changes. A timer tick asks for a repaint, and paint has the compressor
 * refresh its curve, shades it, fades the trail and adds a dot before laying trail, envelope bar
 * and labels on top. The mouse methods share gestureOpen, which pairs the begin and end calls on
 * both parameters.
 */
#include "effects/dynamics/DynamicsCurveGraph.h"

#include "effects/dynamics/CompressorProcessor.h"
#include "effects/dynamics/DynamicsMaths.h"
#include "look/PaintHelpers.h"
#include "look/Palette.h"
#include "parameters/MidiParam.h"
#include "widgets/DraggingHand.h"

#include <cmath>

using namespace juce;

namespace
{
using C = CompressorProcessor;

using DynamicsMaths::toDb;

using DynamicsMaths::isUpward;

/** The lowest Threshold setting as a positive number of dB (48 for the compressor's own range). */
float thresholdFloorDb (const CompressorProcessor& compressor)
{
    // This becomes a divisor in trailPoint and envelopeBarHeight, so a range that starts at 0 dB
    // or above falls back to 48.
    const auto floor = -compressor.getParam (C::thresholdParam).getCurrentRangeStart();
    return floor > 0.0f ? floor : 48.0f;
}
} // namespace

DynamicsCurveGraph::DynamicsCurveGraph (CompressorProcessor& c) : compressor (&c)
{
    // The opaque fill hides the curve at first, which then shows through as addTrailDot fades the
    // image.
    trailGraphics = std::make_unique<Graphics> (trail);
    trailGraphics->fillAll (findColour (Palette::deepBackgroundColourId));
    setMouseCursor (draggingHandCursor());
    setOpaque (true);
}

DynamicsCurveGraph::~DynamicsCurveGraph()
{
    stopTimer();
    // A view deleted in mid-drag gets no mouseUp, so open gestures are ended here.
    if (gestureOpen)
        if (auto* c = compressor.get())
            for (auto index : {C::thresholdParam, C::ratioParam})
                c->getParam (index).endGesture();
}

// The threshold is returned in x and the ratio in y, although the threshold comes from the
// vertical position. In a 200 by 100 view the point (50, 25) gives 0.75 and 0.25.
Point<float> DynamicsCurveGraph::dragValues (Point<float> position, int width, int height) noexcept
{
    const auto threshold = height > 0 ? 1.0f - position.y / (float) height : 0.0f;
    const auto ratio = width > 0 ? position.x / (float) width : 0.0f;
    return {jlimit (0.0f, 1.0f, threshold), jlimit (0.0f, 1.0f, ratio)};
}

// With a floor of 48, an input of -24 dB and an output of -12 dB land at half the width and a
// quarter of the height from the top. Nothing is clamped, so a silent input, read as -100 dB,
// falls left of the picture.
Point<float> DynamicsCurveGraph::trailPoint (float inputDb, float outputDb, float floorDb, int width,
                                             int height) noexcept
{
    return {(inputDb + floorDb) / floorDb * (float) width, (1.0f - (outputDb + floorDb) / floorDb) * (float) height};
}

float DynamicsCurveGraph::envelopeBarHeight (float envelopeDb, float floorDb, int height) noexcept
{
    // The bar never leaves the view, whatever the envelope reads.
    const auto e = jlimit (0.0f, 1.0f, (envelopeDb + floorDb) / floorDb);
    return (float) (height - 10) * (1.0f - e) + 5.0f;
}

//==============================================================================
void DynamicsCurveGraph::timerCallback()
{
    if (showingTimer.stillShowing())
        repaint();
}

void DynamicsCurveGraph::setFromMouse (const MouseEvent& e)
{
    auto* c = compressor.get();
    if (c == nullptr)
        return;

    const auto values = dragValues (e.position, getWidth(), getHeight());
    c->getParam (C::thresholdParam).setValueNotifying (values.x, true, 0.0);
    c->getParam (C::ratioParam).setValueNotifying (values.y, true, 0.0);
}

void DynamicsCurveGraph::mouseDown (const MouseEvent& e)
{
    // A second press before the release opens nothing, so a single mouseUp still balances the
    // calls.
    if (auto* c = compressor.get(); c != nullptr && !gestureOpen)
    {
        c->getParam (C::thresholdParam).beginGesture();
        c->getParam (C::ratioParam).beginGesture();
        gestureOpen = true;
    }
    setFromMouse (e);
}

void DynamicsCurveGraph::mouseDrag (const MouseEvent& e) { setFromMouse (e); }

void DynamicsCurveGraph::mouseUp (const MouseEvent&)
{
    auto* c = compressor.get();
    if (c == nullptr || !gestureOpen)
        return;

    c->getParam (C::thresholdParam).endGesture();
    c->getParam (C::ratioParam).endGesture();
    gestureOpen = false;
}

void DynamicsCurveGraph::resized()
{
    // Below 30 pixels the trail keeps its former size; trailPoint works in the trail's own size
    // and paint stretches the image to the view.
    if (getWidth() < 30 || getHeight() < 30)
        return;

    // The faded dots stay, stretched to the new size.
    trailGraphics.reset();
    // The old context draws into the old image, so it is released before the image is replaced.
    trail = trail.rescaled (getWidth(), getHeight());
    trailGraphics = std::make_unique<Graphics> (trail);
}

//==============================================================================
void DynamicsCurveGraph::paint (Graphics& g)
{
    updateShiftedColours();
    g.fillAll (findColour (Palette::deepBackgroundColourId));

    auto* c = compressor.get();
    if (c == nullptr)
    {
        drawInnerShadow (g, *this);
        return;
    }

    // The compressor rebuilds its curve only when a setting changed since.
    c->updateCurve();
    const auto curve = c->getCurvePath();
    const auto floorDb = thresholdFloorDb (*c);

    paintCurve (g, curve, c->getCompressorMode());
    addTrailDot (*c, floorDb);
    g.drawImage (trail, getLocalBounds().toFloat());
    paintEnvelopeBar (g, *c, floorDb);

    g.setFont (Font (9.0f));
    g.setColour (findColour (Palette::textColourId).withAlpha ((uint8) 128));
    const auto w = getWidth(), h = getHeight();
    g.drawText ("0", 5, 5, 10, 10, Justification::centredLeft, false);
    // Right of the envelope bar, which reaches the bottom in silence and would hide it.
    g.drawText ("-60 dB", 28, h - 15, 30, 10, Justification::centredLeft, false);
    g.drawText ("0", w - 12, h - 15, 10, 10, Justification::centredLeft, false);

    drawInnerShadow (g, *this);
}

void DynamicsCurveGraph::paintCurve (Graphics& g, const Path& curve, int mode)
{
    const auto w = getWidth(), h = getHeight();
    // A flat curve has empty bounds, and scaling it to the view would divide by its zero height.
    if (curve.getBounds().isEmpty())
        return;

    if (w >= 20)
    {
        auto line = curve;
        line.applyTransform (curve.getTransformToScaleToFit (
            Rectangle<float> (8.0f, 8.0f, (float) w - 16.0f, (float) h - 16.0f), false));

        const auto background = findColour (Palette::deepBackgroundColourId);
        // Moving the brightness by half its range, with wrap-around, keeps the line apart from the
        // background: 0.1 becomes 0.6 and 0.8 becomes 0.3.
        const auto c0 = background.withBrightness (std::fmod (background.getBrightness() + 0.5f, 1.0f));
        const auto c1 = c0.withRotatedHue (0.2f).withAlpha ((uint8) 51);
        ColourGradient glow (c0, (float) w * 0.5f, (float) h * 0.5f, c1, 0.0f, 0.0f, true);
        glow.addColour (0.7, c0.withAlpha ((uint8) 204));
        g.setGradientFill (glow);
        g.strokePath (line, PathStrokeType (1.3f));
        drawScreenGlare (g, *this);
    }

    // A glow band through the middle of the view that ends sharply on the side the curve works on.
    auto region = curve;
    region.applyTransform (curve.getTransformToScaleToFit (getLocalBounds().toFloat(), false));
    const bool upward = isUpward (mode);
    // For a curve running left to right, the outline continues round the bottom in the upward
    // modes and encloses the area below it; otherwise it goes round the top and encloses the area
    // above.
    region.lineTo ((float) w, 0.0f);
    if (upward)
    {
        region.lineTo ((float) w, (float) h);
        region.lineTo (0.0f, (float) h);
    }
    else
    {
        region.lineTo (0.0f, 0.0f);
        region.lineTo (0.0f, (float) h);
    }
    region.closeSubPath();

    // In a 200 by 100 view, m is 50 and big is 100, so the band runs from (87.5, 25) to (112.5,
    // 75), with its peak at the centre.
    const auto halfW = w / 2, halfH = h / 2;
    const auto m = (float) jmin (halfW, halfH), big = (float) jmax (halfW, halfH);
    const auto accent = findColour (Palette::controlColourId);
    ColourGradient band (Colours::transparentBlack, (float) halfW - m / 4.0f, (float) halfH - big / 4.0f,
                         Colours::transparentBlack, (float) halfW + m / 4.0f, (float) halfH + big / 4.0f, false);
    band.addColour (0.5, accent.withAlpha ((uint8) 64));
    // This stop, 0.005 from the peak, makes the sharp edge: past the peak for upward modes, before
    // it for the others.
    band.addColour (upward ? 0.505 : 0.495, Colours::transparentBlack);
    g.setGradientFill (band);
    g.fillPath (region);
}

void DynamicsCurveGraph::addTrailDot (const CompressorProcessor& c, float floorDb)
{
    // Fading before the new dot is drawn leaves the newest at full strength; after ten more paints
    // about a fifth of it remains.
    trail.multiplyAllAlphas (0.85f);

    const auto point = trailPoint (toDb (c.getDetectorInputLevel()), toDb (c.getOutputLevel()), floorDb,
                                   trail.getWidth(), trail.getHeight());
    const auto hue = (point.x + point.y) / 300.0f;
    const auto accent = findColour (Palette::accentColourId).withRotatedHue (hue);
    const auto dot = Rectangle<float> (7.0f, 7.0f).withCentre (point);

    trailGraphics->setColour (accent.withAlpha ((uint8) 128));
    trailGraphics->fillEllipse (dot);
    trailGraphics->setColour (accent);
    trailGraphics->drawEllipse (dot, 1.0f);
}

void DynamicsCurveGraph::paintEnvelopeBar (Graphics& g, const CompressorProcessor& c, float floorDb)
{
    const auto envelopeDb = toDb (c.getEnvelope (0));
    const auto e = jlimit (0.0f, 1.0f, (envelopeDb + floorDb) / floorDb);
    const auto colour = findColour (Palette::accentColourId).withRotatedHue (0.15f * e);

    // The gradient spans the view's height, not the bar's, so a short bar shows its faint end and
    // a long one reaches the full colour.
    g.setGradientFill (
        ColourGradient (colour.withMultipliedAlpha (0.1f), 0.0f, 0.0f, colour, 0.0f, (float) getHeight(), false));
    g.fillRoundedRectangle (12.0f, 5.0f, 12.0f, envelopeBarHeight (envelopeDb, floorDb, getHeight()), 10.0f);
}
