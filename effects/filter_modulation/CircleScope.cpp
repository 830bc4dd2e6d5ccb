/*
 * Each timer tick reads new samples, moves the random walk on, turns and fades the trail picture
 * and strokes the samples onto it; paint then only stretches that picture into the component and
 * adds the pad's marker. The angle, the colour, the last point and the trail's transform carry
 * over between frames, which is what joins one stroke to the next. The mouse writes the two
 * parameters, and both the drawing and the colour walk read them back from there.
 */
#include "effects/filter_modulation/CircleScope.h"

#include "effects/filter_modulation/RingModProcessor.h"
#include "look/PaintHelpers.h"
#include "look/Palette.h"
#include "plugin_base/ProcessorServices.h"

#include <cmath>

using namespace juce;

void CircleScope::Motion::drift (Random& r, float ny) noexcept
{
    fade = jlimit (0.6f, 0.9f, fade + (0.5f - r.nextFloat()) * 0.01f);
    hueDrift = jlimit (-0.025f, 0.025f, hueDrift + (0.5f - r.nextFloat()) * 0.015f);
    // The pad's height tilts the walk: at the top a step lies between -0.0375 and 0.0625, so the
    // colour tends to gain saturation; at the bottom it tends to lose it.
    saturation = jlimit (0.0f, 1.0f, saturation + ((ny - 0.5f) * 0.25f + 0.5f - r.nextFloat()) * 0.1f);
    zoom = jlimit (-0.02f, 0.1f, zoom + 0.005f - r.nextFloat() * 0.01f);
    rotation = jlimit (-0.04f, 0.04f, rotation + 0.005f - r.nextFloat() * 0.01f);
}

void CircleScope::Motion::turnAngle (Random& r) noexcept
{
    angleStep = jlimit (-0.005f, 0.005f, angleStep + 0.0005f - r.nextFloat() * 0.001f);
    // Close to 0 the points would line up along one direction, so the step jumps to the other side
    // at ten times its size: 0.00008 becomes -0.0008 and the spiral reverses.
    if (std::abs (angleStep) <= 0.0001f)
        angleStep *= -10.0f;
}

CircleScope::CircleScope (RingModProcessor* p) : sharedData (ProcessorServices::getShared()), processor (p)
{
    // Holds because paint fills the whole area first.
    setOpaque (true);
}

CircleScope::~CircleScope() { stopTimer(); }

void CircleScope::setXYParams (MidiParam* x, MidiParam* y) noexcept
{
    xParam = x;
    yParam = y;
    repaint();
}

// In a 200 x 100 pad a press at (50, 25) gives (0.25, 0.75). A drag outside is held at the edge,
// and an empty pad gives (0, 0) instead of dividing by 0.
Point<float> CircleScope::padValues (Point<float> position, int width, int height) noexcept
{
    if (width <= 0 || height <= 0)
        return {};
    return {jlimit (0.0f, 1.0f, position.x / (float) width), jlimit (0.0f, 1.0f, 1.0f - position.y / (float) height)};
}

// Callers must have checked that there is an x parameter; only y is tested here.
void CircleScope::setPad (Point<float> position)
{
    const auto v = padValues (position, getWidth(), getHeight());
    xParam->setValueNotifying (v.x, true, 0.0);
    if (yParam != nullptr)
        yParam->setValueNotifying (v.y, true, 0.0);
    repaint();
}

void CircleScope::mouseDown (const MouseEvent& e)
{
    if (xParam == nullptr)
        return;
    // Gestures open before the first value is set and close in mouseUp, so press, drag and release
    // form one gesture.
    xParam->beginGesture();
    if (yParam != nullptr)
        yParam->beginGesture();
    setPad (e.position);
}

void CircleScope::mouseDrag (const MouseEvent& e)
{
    if (xParam != nullptr)
        setPad (e.position);
}

void CircleScope::mouseUp (const MouseEvent&)
{
    if (xParam == nullptr)
        return;
    xParam->endGesture();
    if (yParam != nullptr)
        yParam->endGesture();
}

void CircleScope::timerCallback()
{
    if (!showingTimer.stillShowing())
        return;
    updateTrail();
    repaint();
}

bool CircleScope::updateTrail()
{
    const auto nx = xParam != nullptr ? xParam->getValue() : 0.5f;
    const auto ny = yParam != nullptr ? yParam->getValue() : 0.5f;
    const auto W = (float) trail.getWidth(), H = (float) trail.getHeight();

    if (sharedData != nullptr)
    {
        const auto& playHead = sharedData->getPlayHead();
        if (driftsNow (playHead.getPositionInfo().getIsPlaying(), playHead.getBeatInBar()))
            motion.drift (random, ny);
    }
    const auto previousColour = colour;
    // The turn adds up over the frames, even on those where the walk rests. At the pad's left edge
    // nx is 0 and the hue stands still.
    colour = colour.withRotatedHue (nx * motion.hueDrift).withSaturation (motion.saturation).withAlpha ((uint8) 255);
    motion.turnAngle (random);

    int m = 0;
    if (auto* p = processor.get())
        m = p->getScopeFifo().read (samples.data(), (int) samples.size());

    Path path;
    const auto previousPoint = lastPoint;
    if (m >= minimumSamples)
    {
        // Caps the stroke at about 150 points: 300 samples are read in steps of 2, 100 samples one
        // by one.
        const auto step = jmax ((float) m / 150.0f, 1.0f);
        const auto radius = jmin (W, H) * 0.25f;
        for (float s = 0.0f; s < (float) m; s += step)
        {
            angle += motion.angleStep;
            const auto index = (size_t) s;
            const auto v = index < samples.size() ? samples[index] : 0.0f;
            const Point<float> raw (W / 2.0f + v * radius * std::cos (angle), H / 2.0f + v * radius * std::sin (angle));
            // Early points lean towards where the last frame's transform took them, so the new stroke
            // joins the turning trail.
            const auto pull = 1.0f - s / (float) m;
            // The transform here is still the last frame's, as it is replaced further down. The
            // first point takes it fully, one halfway through takes half of it.
            const auto point = raw + (raw.transformedBy (trailTransform) - raw) * pull;
            if (s == 0.0f)
                path.startNewSubPath (point);
            else
                path.lineTo (point);
            lastPoint = point;
        }
    }

    // Fade, turn and zoom what is there.
    trail.multiplyAllAlphas (motion.fade);
    // A rotation of 0.03 is 2.7 degrees a frame. Both parts work about the centre, so the trail
    // does not wander off.
    trailTransform = AffineTransform::rotation (motion.rotation * MathConstants<float>::halfPi, W / 2.0f, H / 2.0f)
                         .scaled (1.0f + motion.zoom, 1.0f + motion.zoom, W / 2.0f, H / 2.0f);
    // The trail cannot be drawn onto itself, so it goes through a copy. Both pictures are cleared
    // first, since drawing blends and old strokes would show through.
    scratch.clear (scratch.getBounds());
    {
        Graphics copy (scratch);
        copy.drawImageAt (trail, 0, 0);
    }
    trail.clear (trail.getBounds());
    Graphics g (trail);
    g.setImageResamplingQuality (Graphics::highResamplingQuality);
    g.drawImageTransformed (scratch, trailTransform);

    // Nothing to stroke, but the result still tells whether enough samples came.
    if (path.getBounds().isEmpty())
        return m >= minimumSamples;

    // The drifting colour keeps its hue and saturation, but is lifted so a stroke always shows on the
    // dark trail.
    auto visible = [] (Colour c) { return c.withBrightness (jmax (0.8f, c.getBrightness())); };
    // The stroke starts at the strength the previous one has after this frame's fade.
    const auto faded = visible (previousColour).withAlpha (jmin (1.0f, previousColour.getFloatAlpha() * motion.fade));
    g.setGradientFill (ColourGradient (faded, previousPoint, visible (colour), lastPoint, true));
    g.strokePath (path, PathStrokeType (1.7f, PathStrokeType::curved, PathStrokeType::rounded));
    g.setGradientFill (ColourGradient (Colour (0xffe0f0ff), W / 2.0f, H / 2.0f, visible (colour).withRotatedHue (0.2f),
                                       W / 4.0f, H / 4.0f, true));
    g.strokePath (path, PathStrokeType (1.2f, PathStrokeType::mitered, PathStrokeType::butt));
    return true;
}

void CircleScope::paint (Graphics& g)
{
    updateShiftedColours();
    const auto w = getWidth(), h = getHeight();
    g.fillAll (findColour (Palette::deepBackgroundColourId));
    if (w < 20 || h < 20)
        return;

    const Rectangle<int> inner (1, 1, w - 2, h - 2);
    g.drawImage (trail, inner.toFloat());

    if (xParam != nullptr && w >= 10 && h >= 10)
    {
        Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (inner);
        // Without a y parameter the marker sits on the bottom edge.
        const auto nx = xParam->getValue(), ny = yParam != nullptr ? yParam->getValue() : 0.0f;
        const auto marker = Rectangle<float> (10.0f, 10.0f).withCentre ({(float) w * nx, (float) h - (float) h * ny});
        const auto accent = findColour (Palette::accentColourId);
        g.setColour (accent.withAlpha ((uint8) 0x99));
        g.fillEllipse (marker);
        g.setColour (accent);
        g.drawEllipse (marker, 1.3f);
    }

    drawScreenGlare (g, *this);
}
