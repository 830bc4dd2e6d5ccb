/*
 * Draws the spectrum as an outline into an image that persists between frames, which is what makes
 * the trail. The timer only moves the brightness level up or down and asks for a repaint. Paint
 * does the rest in a fixed order: read the spectrum into the path, dim the old image, draw the new
 * outline, shift the image and copy it to the screen. Each paint therefore advances the trail,
 * whatever caused it.
 */
#include "effects/filter_modulation/FFTGraphView.h"

#include "look/Palette.h"

#include <cmath>

using namespace juce;

namespace
{
constexpr juce::uint32 activeWithinMs = 100;
// Steps per 50 ms tick on a scale of 0 to 100: full brightness takes 10 ticks, about half a
// second, and fading out takes 20, about a second.
constexpr float riseStep = 10.0f;
constexpr float fallStep = 5.0f;
constexpr int smallestPaint = 50;
constexpr int smallestImage = 20;

// Keeps a shifted hue within 0 to 1, so 1.25 becomes 0.25.
float wrappedHue (float hue) { return hue - std::floor (hue); }
} // namespace

FFTGraphView::FFTGraphView (FFTProcessor* block) : processor (block)
{
    setInterceptsMouseClicks (false, false);
    setWantsKeyboardFocus (false);
    setSize (300, 300);
    buildGradient();
}

FFTGraphView::~FFTGraphView() { stopTimer(); }

int FFTGraphView::bandsForWidth (int width) noexcept { return width > 640 ? 512 : (width > 300 ? 256 : 128); }

void FFTGraphView::timerCallback()
{
    if (!showingTimer.stillShowing() || processor == nullptr)
        return;

    const auto now = Time::getMillisecondCounter();
    if (now - processor->getLastProcessMs() <= activeWithinMs)
    {
        active = true;
        if (level < maxLevel)
            level += riseStep;
    }
    else
    {
        active = false;
        if (level > 0.0f)
            level -= fallStep;
    }

    // The steps above may overshoot, and paint divides the level by maxLevel to get an opacity.
    level = jlimit (0.0f, maxLevel, level);
    repaint();
}

void FFTGraphView::resized()
{
    // The trail survives a resize, stretched to the new size.
    if (getWidth() > smallestImage && getHeight() > smallestImage)
        image = image.rescaled (getWidth(), getHeight(), Graphics::mediumResamplingQuality);

    // The gradient spans the image's width, so it has to follow a rescale.
    buildGradient();
}

void FFTGraphView::buildGradient()
{
    const auto base = findColour (Palette::deepBackgroundColourId);
    const auto purple = Colours::purple;
    const Colour c1 (purple.getHue(), 0.7f, purple.getBrightness(), purple.getFloatAlpha());
    // Contrasts with the background and stays between 0.2 and 1: a dark 0.1 gives 0.76, a medium
    // 0.5 gives 0.28.
    const auto brightness = std::fmod (base.getBrightness() + 0.6f, 1.0f) * 0.8f + 0.2f;
    const Colour c2 (c1.getHue(), c1.getSaturation(), brightness, c1.getFloatAlpha());

    auto stop = [&c2] (float hueShift, float alpha)
    { return Colour (wrappedHue (c2.getHue() + hueShift), c2.getSaturation(), c2.getBrightness(), alpha); };

    // The left end is fully transparent, so the outline fades in over the first fifth. The hue
    // then runs on to 0.95 of a turn at the right.
    gradient = ColourGradient (stop (0.0f, 0.0f), 0.0f, 0.0f, stop (0.95f, c2.getFloatAlpha()),
                               (float) image.getWidth(), 0.0f, false);
    for (int i = 1; i <= 4; ++i)
        gradient.addColour (0.2 * i, stop (0.2f * (float) i, c2.getFloatAlpha()));
}

void FFTGraphView::updatePath()
{
    if (processor == nullptr || image.getWidth() < smallestImage || image.getHeight() < smallestImage)
        return;

    const int bands = bandsForWidth (getWidth());
    const float* values = processor->getMelSpectrum (bands);
    const auto h = (float) image.getHeight();

    // The two points at the left fix the vertical extent, so a quiet spectrum stays low.
    path.clear();
    path.startNewSubPath (0.0f, 0.0f);
    path.startNewSubPath (0.0f, h);

    // Leaves only the two starting points, which draw nothing, so the old trail fades without a
    // new outline.
    if (!processor->isSignalPresent())
        return;

    float largest = 0.0f;
    for (int i = 0; i < bands; ++i)
    {
        // A value of 0 lies on the bottom edge, 2 halfway up and 4 at the top. Larger values go
        // beyond the top and are brought back by the scaling below.
        path.lineTo ((float) i, (1.0f - 0.25f * values[i]) * h);
        largest = jmax (largest, values[i]);
    }
    // Returns to the baseline, so that the filled shape closes along the bottom.
    path.lineTo ((float) bands, h);

    const auto bounds = path.getBounds();
    // Bounds without width or height would divide by zero in the scaling.
    if (largest > 0.0f && bounds.getWidth() > 0.0f && bounds.getHeight() > 0.0f)
        path.applyTransform (AffineTransform::translation (-bounds.getX(), -bounds.getY())
                                 .scaled ((float) image.getWidth() / bounds.getWidth(), h / bounds.getHeight()));
}

void FFTGraphView::paint (Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    if (w < smallestPaint || h < smallestPaint)
        return;

    updatePath();
    // At the default 0.85 about a fifth of an outline's opacity is left after ten frames.
    image.multiplyAllAlphas (fade);

    const auto a = level / maxLevel;
    {
        // The inner scope ends this context before the image is changed directly further down.
        Graphics trail (image);
        trail.setGradientFill (gradient);
        if (a > 0.0f)
        {
            if (!path.isEmpty())
            {
                // Set after the gradient, because choosing a fill resets the opacity. The area
                // gets an eighth of the outline's: 0.0625 against 0.5 at half level.
                trail.setOpacity (a * 0.125f);
                trail.fillPath (path);
            }
            trail.setOpacity (a);
            trail.strokePath (path, PathStrokeType (1.2f, PathStrokeType::curved, PathStrokeType::butt));
        }
    }

    // Works on the whole image, so the older colours turn grey too.
    if (!active)
        image.desaturate();

    // The trail drifts up and to the right.
    const int dx = jmax (2, w / 200);
    // Negative is upwards, and the cast drops the fraction: a height of 300 gives -4.5 and so -4.
    const int dy = (int) (-1.5f - (float) jmax (2, h / 100));
    image.moveImageSection (dx, dy, 0, 0, image.getWidth(), image.getHeight());

    g.drawImage (image, getLocalBounds().toFloat());
}
