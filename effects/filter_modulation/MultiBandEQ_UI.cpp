/*
 * Draws the equaliser's response curve and lays out the spectrum view and four gain sliders. On
 * each paint the processor's atomic curve points are copied into a vector, turned into a path
 * scaled to the editor's upper half, and stroked before the spectrum view paints itself above it.
 * The positions of the views come from one table of fractions, so the layout follows any editor
 * size. The bevel around the spectrum depends on where the view sits on its monitor.
 */
#include "effects/filter_modulation/MultiBandEQ_UI.h"

#include "look/PaintHelpers.h"
#include "look/Palette.h"
#include "parameters/MidiParam.h"
#include "widgets/DraggingHand.h"

#include <cmath>

using namespace juce;

namespace
{
/** Lit edges on a view: a 2-pixel bevel whose sides facing away from the monitor's centre are lighter
    and those facing it darker, as though lit from the middle of the screen. */
void drawLitEdges (Graphics& g, Component& c)
{
    const auto base = c.findColour (Palette::panelColourId, false);
    const auto w = (float) c.getWidth(), h = (float) c.getHeight();
    constexpr float t = 2.0f;

    float theta = 0.0f, m = 0.0f;
    Point<float> offset;
    // A view that is not attached to anything has no meaningful screen position; m then stays 0
    // and all four edges get the same brightness.
    if (c.isOnDesktop() || c.getPeer() != nullptr || c.getParentComponent() != nullptr)
    {
        const auto screen = c.getScreenBounds().toFloat();
        if (const auto* display = Desktop::getInstance().getDisplays().getDisplayForRect (c.getScreenBounds()))
        {
            const auto area = display->userArea.toFloat();
            const auto dx = screen.getCentreX() - area.getCentreX();
            const auto dy = area.getCentreY() - screen.getCentreY();
            // dy counts upwards, so theta is measured clockwise from straight up: a view to the
            // right of the centre gives pi / 2, the angle listed for the right edge below.
            theta = std::atan2 (dx, dy);
            // Contrast grows with the distance from the centre and stops at 0.5 from 200 pixels
            // on.
            m = 0.5f * jlimit (0.0f, 1.0f, screen.getCentre().getDistanceFrom (area.getCentre()) / 200.0f);
            // One pixel of shift per view width or height of distance; subtracted below, it slides
            // the bevel towards the centre.
            if (screen.getWidth() > 0.0f && screen.getHeight() > 0.0f)
                offset = {dx / screen.getWidth(), -dy / screen.getHeight()};
        }
    }

    Path top, bottom, left, right;
    // Each edge is a mitred strip from 2 pixels outside to 2 pixels inside. The coordinates start
    // at (0, 0) of the graphics context, which fits the spectrum view because it lies at the
    // editor's origin.
    top.addQuadrilateral (-t, -t, w + t, -t, w - t, t, t, t);
    bottom.addQuadrilateral (-t, h + t, w + t, h + t, w - t, h - t, t, h - t);
    left.addQuadrilateral (-t, -t, -t, h + t, t, h - t, t, t);
    right.addQuadrilateral (w + t, h + t, w + t, -t, w - t, t, w - t, h - t);

    const std::pair<Path*, float> edges[] = {{&top, 0.0f},
                                             {&right, MathConstants<float>::halfPi},
                                             {&bottom, MathConstants<float>::pi},
                                             {&left, -MathConstants<float>::halfPi}};
    for (const auto& [edge, angle] : edges)
    {
        edge->applyTransform (AffineTransform::translation (-offset.x, -offset.y));
        // For a view 100 pixels right of the centre m is 0.25: the right edge gets 1.25 times the
        // base brightness, the left 0.75, and top and bottom stay as they are.
        g.setColour (base.withBrightness (jmin (1.0f, base.getBrightness() * (1.0f + m * std::cos (theta - angle)))));
        g.fillPath (*edge);
    }
}

// The index here is the child number that boundsOf takes. In the initial 450 x 150 editor the
// spectrum gets 450 x 90, and mid hi starts at x = 225, y = 90.
const Rectangle<float> childFractions[] = {{0.0f, 0.0f, 1.0f, 0.6f},    // spectrum
                                           {0.0f, 0.6f, 0.25f, 0.4f},   // low
                                           {0.25f, 0.6f, 0.25f, 0.4f},  // mid
                                           {0.5f, 0.6f, 0.25f, 0.4f},   // mid hi
                                           {0.75f, 0.6f, 0.25f, 0.4f}}; // hi
} // namespace

MultiBandEQ_UI::MultiBandEQ_UI (MultiBandEQProcessor& p)
    : processor (&p), hiSlider (&p.getParam (MultiBandEQProcessor::hiParam)),
      midSlider (&p.getParam (MultiBandEQProcessor::midParam)),
      midHiSlider (&p.getParam (MultiBandEQProcessor::midHiParam)),
      lowSlider (&p.getParam (MultiBandEQProcessor::lowParam)), spectrumView (&p.getSpectrum())
{
    setName ("Three Band EQ");
    setMouseCursor (draggingHandCursor());
    addAndMakeVisible (spectrumView);
    for (auto* slider : {&lowSlider, &midSlider, &midHiSlider, &hiSlider})
    {
        slider->setSliderStyle (KW_Slider::automaticStyle);
        addAndMakeVisible (*slider);
    }

    // Entering or leaving any part repaints the whole editor.
    addMouseListener (this, true);
    // The change of size calls resized, which places the views added above.
    setSize (initialWidth, initialHeight);
}

MultiBandEQ_UI::~MultiBandEQ_UI() { removeMouseListener (this); }

Rectangle<int> MultiBandEQ_UI::boundsOf (int child, int width, int height) noexcept
{
    const auto& f = childFractions[jlimit (0, 4, child)];
    const auto w = (float) width, h = (float) height;
    return Rectangle<float> (f.getX() * w, f.getY() * h, f.getWidth() * w, f.getHeight() * h).toNearestInt();
}

void MultiBandEQ_UI::resized()
{
    const auto w = getWidth(), h = getHeight();
    spectrumView.setBounds (boundsOf (0, w, h));
    lowSlider.setBounds (boundsOf (1, w, h));
    midSlider.setBounds (boundsOf (2, w, h));
    midHiSlider.setBounds (boundsOf (3, w, h));
    hiSlider.setBounds (boundsOf (4, w, h));
}

Path MultiBandEQ_UI::curveInPixels (const std::vector<float>& curve, int width, int height)
{
    Path path;
    for (size_t i = 0; i < curve.size(); ++i)
    {
        // Pixel y grows downwards, so a louder point gets a smaller y.
        const auto y = 1.0f - curve[i];
        // One non-finite point empties the whole path, and nothing is stroked.
        if (!std::isfinite (y))
            return {};
        if (i == 0)
            path.startNewSubPath (0.0f, y);
        else
            path.lineTo ((float) i, y);
    }
    // These two lone points draw nothing but stretch the bounds to cover 0..1, so a quiet curve
    // stays low instead of being blown up to fill the area.
    path.startNewSubPath (0.0f, 0.0f);
    path.startNewSubPath (0.0f, 1.0f);

    const auto box = path.getBounds();
    // Points are 1 apart in x, so it takes at least three to pass the width test.
    if (box.getHeight() <= 0.01f || box.getWidth() <= 1.0f)
        return {};

    const auto right = (float) (width - 10), bottom = (float) (height / 2);
    // With 450 x 150 the curve spans x 10..440 and y 10..75. For a curve within 0..1, the value
    // 0.5 lands at 0.5 x 65 + 10 = 42.5.
    path.applyTransform (AffineTransform::translation (-box.getX(), -box.getY())
                             .scaled ((right - 10.0f) / box.getWidth(), (bottom - 10.0f) / box.getHeight())
                             .translated (10.0f, 10.0f));
    return path;
}

void MultiBandEQ_UI::paint (Graphics& g)
{
    updateShiftedColours();
    const auto area = spectrumView.getBounds();
    g.setColour (findColour (Palette::deepBackgroundColourId));
    g.fillRect (area);

    if (auto* p = processor.get(); p != nullptr && p->getSampleRate() > 0.0)
    {
        // Points are loaded one at a time, so a painted curve can mix values from before and after
        // a rebuild.
        std::vector<float> curve ((size_t) MultiBandEQProcessor::curvePoints);
        for (int i = 0; i < MultiBandEQProcessor::curvePoints; ++i)
            curve[(size_t) i] = p->getCurvePoint (i);

        g.setColour (Colours::grey);
        g.strokePath (curveInPixels (curve, getWidth(), getHeight()),
                      PathStrokeType (2.0f, PathStrokeType::mitered, PathStrokeType::butt));
    }

    drawScreenGlare (g, spectrumView);
    drawLitEdges (g, spectrumView);
}
