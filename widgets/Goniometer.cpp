/*
 * Plots pairs of left and right samples as a moving trace on a picture kept from frame to frame,
 * and lets the mouse set two parameters over it. A timer tick asks for a repaint and then runs
 * updateTrail, which reads equal amounts from both rings, fades the picture, plots the new trace
 * and draws a turned, zoomed copy of the result back on top. paint only copies that finished
 * picture to the screen and adds the marker and the frame effects. The trail and the graphics
 * context opened on it are shared state: whenever the trail image is replaced, the context has to
 * be made anew.
 */
#include "widgets/Goniometer.h"

#include "dsp/SampleFifo.h"
#include "look/PaintHelpers.h"
#include "look/Palette.h"
#include "parameters/MidiParam.h"
#include "plugin_base/ProcessorServices.h"

#include <cmath>
#include <cstring>

using namespace juce;

namespace
{
/** The loudness of a sample pair on a 0..1 scale: -100 dB and below give 0, 0 dB gives 1. */
float loudnessOf (float left, float right) noexcept
{
    // Each channel counts half, so 0.1 on one channel alone gives s = 0.05, about -26 dB, and a
    // result near 0.74. Zero is caught below because its logarithm is not finite.
    const float s = std::abs (left * 0.5f) + std::abs (right * 0.5f);
    const float db = s > 0.0f ? jmax (-100.0f, 20.0f * std::log10 (s)) : -100.0f;
    return jlimit (0.0f, 1.0f, (db + 100.0f) / 100.0f);
}

/** A step of a random walk: value + step - 2 step r, clamped. */
float walk (float value, double step, float low, float high)
{
    // With r from 0 to just under 1 the value moves by at most one step either way: step 0.01 and
    // r 0.25 add 0.005. The limits keep a long run of equal signs from drifting out of range.
    const double r = jmin (0.9999999, (double) Random::getSystemRandom().nextFloat());
    return (float) jlimit ((double) low, (double) high, (double) value + step - 2.0 * step * r);
}
} // namespace

Goniometer::Goniometer (SampleFifo* left, SampleFifo* right)
    : sharedData (ProcessorServices::getShared()), leftRing (left), rightRing (right)
{
    // An opaque component has to cover its whole area, which the fillAll in paint does. The
    // context is made here as well because resized returns early for small or unchanged sizes, and
    // updateTrail uses it without a null check.
    setShiftFactors (0.5f, 1.4f);
    setOpaque (true);
    remakeTrailGraphics();
}

Goniometer::~Goniometer()
{
    // No timer callback may reach the view once its parts start to go, and the context is released
    // before the image it draws into.
    stopTimer();
    trailGraphics.reset();
}

void Goniometer::setXYParams (MidiParam* x, MidiParam* y) noexcept
{
    // The y parameter may be null, which leaves a pad that works from left to right only. Don't
    // swap the parameters while the mouse is held: mouseUp ends the gesture on those set at that
    // moment.
    paramX = x;
    paramY = y;
}

void Goniometer::remakeTrailGraphics()
{
    // The old context is closed before another one is opened on the same image.
    trailGraphics.reset();
    trailGraphics = std::make_unique<Graphics> (trail);
    // The trail is redrawn onto itself every frame and fades anyway: the fast resampling keeps a
    // frame of the full picture to a few milliseconds.
    trailGraphics->setImageResamplingQuality (Graphics::lowResamplingQuality);
}

void Goniometer::resized()
{
    // Below 100 pixels either way the trail keeps its former size, and paint draws it unscaled
    // from the top left corner. The default 400 x 400 trail thus survives a layout of 300 x 80.
    if (getWidth() < 100 || getHeight() < 100 || (getWidth() == trail.getWidth() && getHeight() == trail.getHeight()))
        return;

    // The context stays tied to the image it was opened on, so it goes before the trail is
    // replaced and comes back afterwards. Rescaling, rather than starting empty, carries the
    // visible trace over to the new size.
    trailGraphics.reset();
    trail = trail.rescaled (getWidth(), getHeight());
    remakeTrailGraphics();
}

void Goniometer::timerCallback()
{
    if (!showingTimer.stillShowing())
        return;

    // A repaint is only requested here and carried out later, so the frame drawn by the next line
    // is already in the picture when paint runs.
    repaint();
    updateTrail();
}

void Goniometer::driftOnFirstBeat()
{
    // updateTrail calls this once per drawn frame, so at 120 beats per minute the first beat, half
    // a second long, gives about ten steps. Without shared data the three values keep their
    // defaults.
    if (sharedData == nullptr || sharedData->getPlayHead().getBeatInBar() != 1)
        return;

    rotation = walk (rotation, 0.01, -0.05f, 0.05f);
    zoom = walk (zoom, 0.01, 0.95f, 1.5f);
    fade = walk (fade, 0.05, 0.5f, 0.99f);
}

bool Goniometer::updateTrail()
{
    if (leftRing == nullptr || rightRing == nullptr)
        return false;

    // Read pairs only: a ring that got ahead keeps its surplus for the next frame.
    const int n = jmin (leftRing->getNumReady(), rightRing->getNumReady());
    // Too few samples are left in the rings rather than dropped, so they count towards the next
    // frame.
    if (n < minimumSamples)
        return false;

    // Both buffers grow together and never shrink, so the size of the left one speaks for both.
    if ((int) leftSamples.size() < n)
    {
        leftSamples.resize ((size_t) n);
        rightSamples.resize ((size_t) n);
    }

    leftRing->read (leftSamples.data(), n);
    rightRing->read (rightSamples.data(), n);

    driftOnFirstBeat();
    // Fading comes before plotting, so only the older traces lose strength and the new one starts
    // undimmed.
    trail.multiplyAllAlphas (fade);

    const int W = trail.getWidth(), H = trail.getHeight();
    const auto text = findColour (Palette::textColourId);
    Path path;

    {
        // The block ends the direct pixel access before the graphics context draws on the same
        // image.
        Image::BitmapData pixels (trail, Image::BitmapData::readWrite);

        for (int i = 0; i < n; ++i)
        {
            const float l = leftSamples[(size_t) i], r = rightSamples[(size_t) i];
            // Non-finite samples would throw the trace off the picture: they count as silence. Beyond
            // four times full scale a point lies off the picture whatever it is, and the pixel
            // position stays a number an int holds.
            const float left = std::isfinite (l) ? jlimit (-4.0f, 4.0f, l) : 0.0f;
            const float right = std::isfinite (r) ? jlimit (-4.0f, 4.0f, r) : 0.0f;
            // Full scale reaches a quarter of the picture from its centre: with W = 400, a sample
            // of 1.0 lands at 300 and one of 2.0 at 400, just outside.
            const int x = W / 2 + (int) ((float) (W / 4) * left);
            const int y = H / 2 + (int) ((float) (H / 4) * right);

            if (i == 0)
                path.startNewSubPath ((float) x, (float) y);
            else
                path.lineTo ((float) x, (float) y);

            const float k = loudnessOf (left, right);

            // Direct pixel writes are not clipped, so the position is checked here; the path may
            // run outside because stroking clips it. Louder pairs turn the hue further and gain
            // saturation: k = 0.25 gives 0.5 * 0.6 + 0.4 = 0.7.
            if (isPositiveAndBelow (x, W) && isPositiveAndBelow (y, H))
                pixels.setPixelColour (
                    x, y, text.withRotatedHue (k * 0.5f).withSaturation (std::sqrt (k) * 0.6f + 0.4f).withAlpha (1.0f));

            // This average moves per sample, not per frame, and carries over between frames: about
            // 250 samples cover 63 % of a jump. Since k lies in 0..1, so does the average, which
            // the colour stop at 0.4 + 0.2 * smoothedLevel relies on.
            smoothedLevel = smoothedLevel * 0.996f + k * 0.004f;
        }
    }

    const auto c = text.withRotatedHue (smoothedLevel * 0.6f + 0.05f)
                       .withBrightness (smoothedLevel * 0.75f + 0.25f)
                       .withSaturation (smoothedLevel);
    const auto rim = c.withRotatedHue (0.1f);
    ColourGradient gradient (c.withAlpha ((uint8) 128), (float) W / 2.0f, (float) H / 2.0f, rim.withAlpha ((uint8) 26),
                             0.0f, 0.0f, true);
    gradient.addColour (0.4 + 0.2 * smoothedLevel, rim.withAlpha ((uint8) 76));
    trailGraphics->setGradientFill (gradient);
    trailGraphics->strokePath (path, PathStrokeType (2.4f, PathStrokeType::mitered, PathStrokeType::butt));

    // The old trace swells (and turns) while it fades: the trail drawn over itself, transformed.
    if (scratch.getWidth() != W || scratch.getHeight() != H)
        scratch = Image (Image::ARGB, W, H, false);

    {
        // The transformed drawing below needs an untouched source, as it would otherwise read
        // pixels it has just written. Rows are copied one by one because a line in memory may be
        // longer than its pixels; both images are ARGB, so their pixels have the same size.
        const Image::BitmapData from (trail, Image::BitmapData::readOnly);
        Image::BitmapData to (scratch, Image::BitmapData::writeOnly);
        for (int row = 0; row < H; ++row)
            std::memcpy (to.getLinePointer (row), from.getLinePointer (row), (size_t) (W * from.pixelStride));
    }

    const float cx = (float) W * 0.5f, cy = (float) H * 0.5f;
    // A rotation of 0.05 means 4.5 degrees per frame. With zoom 1.05, a point 100 pixels from the
    // centre is redrawn at 105, then further out with each frame.
    trailGraphics->drawImageTransformed (
        scratch,
        AffineTransform::rotation (rotation * MathConstants<float>::halfPi, cx, cy).scaled (zoom, zoom, cx, cy));
    return true;
}

void Goniometer::paint (Graphics& g)
{
    updateShiftedColours();
    const float w = (float) getWidth(), h = (float) getHeight();

    g.fillAll (findColour (Palette::deepBackgroundColourId));
    g.drawImageAt (trail, 0, 0);

    // The marker uses the mouse handlers' mapping backwards, with y counted from the bottom:
    // values 0.25 and 0.75 in a 400 x 400 view put it at (100, 100). Without a y parameter it runs
    // along the bottom edge.
    if (paramX != nullptr)
    {
        const float x = paramX->getNormalisedValue();
        const float y = paramY != nullptr ? paramY->getNormalisedValue() : 0.0f;
        g.setColour (findColour (Palette::accentColourId));
        g.drawEllipse (Rectangle<float> (10.0f, 10.0f).withCentre ({w * x, h - h * y}), 1.2f);
    }

    g.setColour (findColour (Palette::controlColourId));
    g.setFont (Font (Font::getDefaultSansSerifFontName(), 12.0f, Font::italic));
    g.drawText ("stereo", Rectangle<float> (7.0f, 7.0f, w, 12.0f), Justification::centredLeft, true);

    drawScreenGlare (g, *this);
    drawInnerShadow (g, *this);
}

void Goniometer::mouseDown (const MouseEvent& e)
{
    if (paramX == nullptr)
        return;

    // A press starts inside the view, so its position needs no limits, unlike a drag, which goes
    // on outside. The size is at least 1 to avoid a division by zero. The gestures opened here
    // stay open through the drag until mouseUp ends them.
    const float w = (float) jmax (1, getWidth()), h = (float) jmax (1, getHeight());
    paramX->beginGesture();
    paramX->setValueNotifying (e.position.x / w, true, 0.0);

    if (paramY != nullptr)
    {
        paramY->beginGesture();
        paramY->setValueNotifying (1.0f - e.position.y / h, true, 0.0);
    }
}

void Goniometer::mouseDrag (const MouseEvent& e)
{
    if (paramX == nullptr)
        return;

    const float w = (float) jmax (1, getWidth()), h = (float) jmax (1, getHeight());
    paramX->setValueNotifying (jlimit (0.0f, 1.0f, e.position.x / w), true, 0.0);

    if (paramY != nullptr)
        paramY->setValueNotifying (jlimit (0.0f, 1.0f, 1.0f - e.position.y / h), true, 0.0);
}

void Goniometer::mouseUp (const MouseEvent&)
{
    if (paramX == nullptr)
        return;

    paramX->endGesture();

    if (paramY != nullptr)
        paramY->endGesture();
}
