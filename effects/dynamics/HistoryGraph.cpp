/*
 * Turns the points waiting in the compressor's history rings into new columns at the right edge of
 * a stored picture. The timer only asks for a repaint; paint runs update, which copies the points
 * into the view's own rings, moves writeIndex on and has drawColumns scroll the picture and add
 * the new part. writeIndex is the slot after the newest value, and both the drawing and the
 * read-out count back from it, so it must move before either runs. Resizing changes the picture,
 * its Graphics and the ring length together.
 */
#include "effects/dynamics/HistoryGraph.h"

#include "effects/dynamics/CompressorProcessor.h"
#include "effects/dynamics/DynamicsMaths.h"
#include "look/IconSet.h"
#include "look/PaintHelpers.h"
#include "look/Palette.h"
#include "parameters/MidiParam.h"
#include "widgets/DraggingHand.h"

#include <array>
#include <cmath>

using namespace juce;

namespace
{
using C = CompressorProcessor;

using DynamicsMaths::isUpward;

Colour timesBrightness (Colour c, float factor) { return c.withBrightness (jmin (1.0f, c.getBrightness() * factor)); }

/** The history's vertical gradient: five stops at 0, N - 0.05, N, N + 0.05 and 1. */
struct BandGradient
{
    std::array<Colour, 5> colours;
    std::array<float, 5> positions;

    // The colours at 0 and 1 come from the gradient's constructor, so the loop adds only the three
    // middle stops. They are limited because N can lie close to an edge: with N = 0.02 the stop at
    // -0.03 goes to 0.
    ColourGradient make (float height) const
    {
        ColourGradient gradient (colours[0], 0.0f, 0.0f, colours[4], 0.0f, height, false);
        for (size_t i = 1; i < 4; ++i)
            gradient.addColour (jlimit (0.0, 1.0, (double) positions[i]), colours[i]);
        return gradient;
    }
};

float valueAt (const std::vector<float>& ring, int index) noexcept
{
    return index >= 0 && index < (int) ring.size() ? ring[(size_t) index] : 0.0f;
}

// Stretches the path until its own bounds fill the area, without keeping its proportions, so
// points added only to widen the bounds set the scale. Empty bounds are skipped, as the scale
// would divide by zero.
void fitInto (Path& path, Rectangle<float> area)
{
    if (!path.getBounds().isEmpty() && !area.isEmpty())
        path.applyTransform (path.getTransformToScaleToFit (area, false));
}

Path closedToBottom (const Path& line, float height)
{
    auto area = line;
    const auto bounds = line.getBounds();
    area.lineTo (bounds.getRight(), height);
    area.lineTo (bounds.getX(), height);
    area.closeSubPath();
    return area;
}
} // namespace

//==============================================================================
HistoryGraph::ZoomButton::ZoomButton (CompressorProcessor& c) : compressor (&c) {}

// The integer division drops the units before the drag is added: from 205, 5 pixels right and 3 up
// give (20 + 5 + 3) x 10 = 280.
float HistoryGraph::ZoomButton::rateForDrag (int startRate, Point<int> offset) noexcept
{
    return (float) jlimit (100, 2000, (startRate / 10 + offset.x - offset.y) * 10);
}

// Keeps the rate at the press, because mouseDrag measures its offset from there; adding that to
// the current rate would count earlier movement again.
void HistoryGraph::ZoomButton::mouseDown (const MouseEvent&)
{
    if (auto* c = compressor.get())
        dragStart = (int) c->getDetector().getHistoryRate();
}

void HistoryGraph::ZoomButton::mouseDrag (const MouseEvent& e)
{
    if (auto* c = compressor.get())
        c->getDetector().setHistoryRate (rateForDrag (dragStart, e.getOffsetFromDragStart()));
    repaint();
}

void HistoryGraph::ZoomButton::paint (Graphics& g)
{
    auto* c = compressor.get();
    auto* icons = dynamic_cast<IconSet*> (&getLookAndFeel());
    auto* icon = icons != nullptr ? icons->getIcon (IconPosition::zoom) : nullptr;
    if (c == nullptr || icon == nullptr)
        return;

    // d is half the icon's side. On a 22 pixel button the icon is 11 pixels wide at 100 points per
    // second and about 20.6 at 2000. One corner value serves for x and y, so the button has to be
    // square.
    const auto a = (c->getDetector().getHistoryRate() - 100.0f) / 2000.0f;
    const auto d = (0.23f * a + 0.25f) * (float) getWidth();
    const auto corner = (float) getWidth() / 2.0f - d;
    icon->drawWithin (g, Rectangle<float> (corner, corner, 2.0f * d, 2.0f * d), RectanglePlacement::stretchToFit, 1.0f);
}

//==============================================================================
HistoryGraph::HistoryGraph (CompressorProcessor& c) : compressor (&c), zoom (c)
{
    pictureGraphics = std::make_unique<Graphics> (picture);
    pictureGraphics->fillAll (findColour (Palette::backgroundColourId));
    addAndMakeVisible (zoom);
    setMouseCursor (draggingHandCursor());
    setOpaque (true);
}

HistoryGraph::~HistoryGraph() { stopTimer(); }

float HistoryGraph::getInputAt (int index) const noexcept { return valueAt (inputHistory, index); }
float HistoryGraph::getGainAt (int index) const noexcept { return valueAt (gainHistory, index); }

// A strip from 100 to 250 in a view 300 high puts -40 dB at 250 - 60 / 120 x 150 = 175, which
// gives 0.583.
float HistoryGraph::thresholdPosition (float stripTop, float stripBottom, float thresholdDb, int viewHeight) noexcept
{
    if (viewHeight <= 0)
        return 0.0f;
    return (stripBottom - (thresholdDb + 100.0f) / 120.0f * (stripBottom - stripTop)) / (float) viewHeight;
}

void HistoryGraph::timerCallback()
{
    if (showingTimer.stillShowing())
        repaint();
}

void HistoryGraph::resized()
{
    const auto w = getWidth(), h = getHeight();
    if (w < 30 || h < 30)
        return;

    // The Graphics draws into the image it was made for, so it is dropped before that image is
    // replaced and made again for the new one.
    pictureGraphics.reset();
    picture = picture.rescaled (w, h);
    pictureGraphics = std::make_unique<Graphics> (picture);

    // One history value per pixel column. The write index wraps into the new length, so a view
    // that shrank never reads or writes past the end of its rings.
    historyLength = w;
    for (auto* ring : {&inputHistory, &outputHistory, &gainHistory})
        ring->resize ((size_t) historyLength, 0.0f);
    writeIndex %= historyLength;

    zoom.setBounds (w - 25, 3, 22, 22);
}

// The full height maps to the normalised value, 1 at the top: y = 50 of 200 gives 0.75. The limit
// is needed because a drag can leave the view.
void HistoryGraph::mouseDrag (const MouseEvent& e)
{
    if (auto* c = compressor.get(); c != nullptr && getHeight() > 0)
        c->getParam (C::thresholdParam)
            .setValueNotifying (jlimit (0.0f, 1.0f, 1.0f - e.position.y / (float) getHeight()), true, 0.0);
}

int HistoryGraph::update()
{
    auto* c = compressor.get();
    if (c == nullptr)
        return 0;

    auto& detector = c->getDetector();
    auto& inputRing = detector.getInputHistory (0);
    if (inputRing.getNumReady() < minimumPoints)
        return 0;

    const auto start = writeIndex % historyLength;
    const auto fromInput = inputRing.readInto (inputHistory.data(), historyLength, start);
    const auto fromGain = detector.getGainHistory (0).readInto (gainHistory.data(), historyLength, start);
    const auto fromOutput = detector.getOutputHistory (0).readInto (outputHistory.data(), historyLength, start);

    // A ring that gave more than the others has its surplus overwritten by the next update.
    const auto count = jmin (fromInput, fromGain, fromOutput);
    writeIndex = (start + count) % historyLength;

    if (count > 0)
        drawColumns (count, *c);
    return count;
}

void HistoryGraph::drawColumns (int g, const CompressorProcessor& c)
{
    auto& ig = *pictureGraphics;
    const auto W = picture.getWidth(), H = picture.getHeight();
    const auto viewW = getWidth(), viewH = getHeight();
    const auto fw = (float) W, fh = (float) H;
    const bool upward = isUpward (c.getCompressorMode());

    // Moves the picture left by g pixels. The last g columns keep their old pixels until the
    // background fill below covers them.
    picture.moveImageSection (0, 0, g, 0, W - g, H);

    Path input, output, gain;
    // These points draw nothing; they hold the bounds open from 0 to 100, so fitInto scales a
    // quiet batch like a loud one. Lying at x = W, they also make each path g + 1 wide, the width
    // of its target strip, so fitting leaves x unchanged.
    for (auto* path : {&input, &output})
    {
        path->startNewSubPath (fw, 0.0f);
        path->startNewSubPath (fw, 100.0f);
    }
    gain.startNewSubPath (fw, 0.0f);
    if (upward)
    {
        gain.startNewSubPath (fw, 40.0f);
        gain.startNewSubPath (fw, -40.0f);
    }
    else
    {
        gain.startNewSubPath (fw, 60.0f);
    }

    // Each line starts one column before the new ones, at the previous batch's final value, so
    // that batches join. Those values are kept unscaled because every batch is fitted afresh.
    const auto left = (float) (W - g - 1);
    input.startNewSubPath (left, lastInputY);
    output.startNewSubPath (left, lastOutputY);
    gain.startNewSubPath (left, lastGainY);

    for (int i = 0; i < g; ++i)
    {
        // Counts back g slots from writeIndex: with 400 slots, writeIndex 5 and g 10, k runs from
        // 395 to 399 and then from 0 to 4.
        const auto k = (writeIndex + i + historyLength - g) % historyLength;
        const auto x = (float) (W - g + i);
        lastInputY = -valueAt (inputHistory, k);
        lastGainY = -valueAt (gainHistory, k);
        lastOutputY = -valueAt (outputHistory, k);
        input.lineTo (x, lastInputY);
        gain.lineTo (x, lastGainY);
        output.lineTo (x, lastOutputY);
    }

    // 0 dB a third of the way down, -100 dB at five sixths; the gain strip above.
    const Rectangle<float> levelStrip (left, (float) (H / 3), (float) (g + 1), (float) (H / 2));
    fitInto (input, levelStrip);
    fitInto (output, levelStrip);
    fitInto (gain, {left, 4.0f, (float) (g + 1), (float) (H / 2 - 4)});

    const auto inputArea = closedToBottom (input, fh);
    const auto outputArea = closedToBottom (output, fh);

    const auto inputBounds = input.getBounds();
    const auto threshold = c.getParam (C::thresholdParam).getPlainValue();
    const auto n = thresholdPosition (inputBounds.getY(), inputBounds.getBottom(), threshold, viewH);

    const auto accent = findColour (Palette::controlColourId);
    const auto dark = findColour (Palette::deepBackgroundColourId).interpolatedWith (Colours::black, 0.5f);
    const auto text = findColour (Palette::textColourId).withRotatedHue (0.066f);

    // The colours beside the middle lean further towards the accent the lower the Threshold lies:
    // n = 0.583 mixes in 0.383 above it and 0.783 below. The blue only fills its slot and is
    // replaced before the first gradient is made.
    BandGradient band{{dark, dark.interpolatedWith (accent, jlimit (0.0f, 1.0f, n - 0.2f)), Colours::blue,
                       dark.interpolatedWith (accent, jlimit (0.0f, 1.0f, n + 0.2f)), accent},
                      {0.0f, n - 0.05f, n, n + 0.05f, 1.0f}};
    const auto gradientHeight = (float) viewH;

    band.colours[2] = timesBrightness (accent, 0.2f).withRotatedHue (-0.1f);
    ig.setGradientFill (band.make (gradientHeight));
    const auto strip = jmin (viewW, g);
    ig.fillRect (viewW - strip, 0, strip, viewH);

    // Only the colours change from layer to layer; the stops stay, so the Threshold band keeps its
    // height in all of them.
    const std::array<float, 5> inputShades{0.6f, 0.6f, 0.66f, 0.5f, 0.5f};
    for (size_t i = 0; i < 5; ++i)
        band.colours[i] = timesBrightness (accent, inputShades[i]).withRotatedHue (-0.07f);
    ig.setGradientFill (band.make (gradientHeight));
    ig.fillPath (inputArea);

    const PathStrokeType stroke (0.7f, PathStrokeType::curved);
    ig.setColour (text.withBrightness (0.4f).withRotatedHue (-0.07f));
    ig.strokePath (input, stroke);

    const auto pale = text.interpolatedWith (Colours::white, 0.75f);
    if (upward)
        band.colours = {pale.withAlpha (0.6f), timesBrightness (text, 1.1f).withAlpha (0.5f),
                        timesBrightness (text, 0.9f).withAlpha (0.3f), accent.withAlpha (0.4f),
                        accent.withAlpha (0.4f)};
    else
        band.colours = {pale, timesBrightness (text, 1.1f).withAlpha ((uint8) 178),
                        timesBrightness (text, 0.9f).withAlpha ((uint8) 128), accent.withAlpha ((uint8) 178),
                        accent.withAlpha ((uint8) 178)};
    ig.setGradientFill (band.make (gradientHeight));
    ig.fillPath (outputArea);

    ig.setColour (text.withBrightness (0.8f));
    ig.strokePath (output, stroke);

    ig.setColour (findColour (Palette::accentColourId));
    ig.strokePath (gain, stroke);
}

// The new points are read before the picture is drawn, so they show in this same pass, and before
// the read-out, which needs the moved writeIndex.
void HistoryGraph::paint (Graphics& g)
{
    updateShiftedColours();
    update();
    g.drawImageAt (picture, 0, 0);

    if (isMouseOver (true))
        paintReadOut (g);
}

void HistoryGraph::paintReadOut (Graphics& g)
{
    const auto mouseX = getMouseXYRelative().x;
    const auto viewH = (float) getHeight();
    // The mouse column as a ring slot: with 400 columns and writeIndex 5, column 399 gives slot 4,
    // the newest, and column 0 slot 5, the oldest. The second modulo is there because % keeps a
    // negative sign.
    const auto j = ((mouseX + writeIndex + historyLength - getWidth()) % historyLength + historyLength) % historyLength;

    g.setFont (Font (12.0f));
    auto readOut = [&] (float value, float y)
    {
        const auto top = (int) y;
        g.fillEllipse (Rectangle<float> (4.0f, 4.0f).withCentre ({(float) mouseX, (float) top}));
        g.drawText (String (value, 1), mouseX + 3, top, 40, 20, Justification::centredLeft, true);
    };
    // Matches the drawn level strip: -40 dB in a view 300 high lies at about 160. Beyond the range
    // the dot stays at the strip's edge while the text shows the true value.
    auto levelY = [viewH] (float v) { return (0.8333f - jlimit (0.0f, 1.0f, (v + 100.0f) / 100.0f) * 0.5f) * viewH; };

    g.setColour (findColour (Palette::textColourId));
    readOut (valueAt (inputHistory, j), levelY (valueAt (inputHistory, j)));
    readOut (valueAt (outputHistory, j), levelY (valueAt (outputHistory, j)));

    const auto gainValue = valueAt (gainHistory, j);
    g.setColour (findColour (Palette::accentColourId));
    readOut (gainValue, (0.5f - jlimit (0.0f, 1.0f, (gainValue + 60.0f) / 60.0f) * 0.5f) * viewH + 4.0f);
}
