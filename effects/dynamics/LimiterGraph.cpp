/*
 * Draws the level histories of the limiter's three stages in one of two views, chosen at each
 * paint. Both move the waiting points from the same six rings into histories. The band view gives
 * each stage a third of the height and redraws its curves completely. The trail keeps its past as
 * an image: each paint shrinks feedback towards the bottom right corner into frame, adds the new
 * paths and copies the result back to feedback for the next paint. Threshold lines and shading go
 * to the screen last, never into those images.
 */
#include "effects/dynamics/LimiterGraph.h"

#include "effects/dynamics/LimiterProcessor.h"
#include "look/Palette.h"
#include "parameters/MidiParam.h"
#include "widgets/DraggingHand.h"

#include <cmath>

using namespace juce;

namespace
{
// What remains of a point's distance to the right and bottom edges after one step: 0.5% is lost
// across, 0.05% down.
constexpr float driftAcross = 0.995f, driftDown = 0.9995f;

std::unique_ptr<Drawable> barsIcon (Colour colour)
{
    Path bars;
    const std::array<float, 4> tops{10.0f, 4.0f, 6.0f, 12.0f};
    for (size_t i = 0; i < tops.size(); ++i)
    {
        const auto x = 5.0f * (float) (i + 1);
        bars.startNewSubPath (x, 20.0f);
        bars.lineTo (x, tops[i]);
    }

    auto icon = std::make_unique<DrawablePath>();
    icon->setPath (bars);
    icon->setFill (Colours::transparentBlack);
    icon->setStrokeFill (colour);
    icon->setStrokeThickness (2.0f);
    return icon;
}

/** Where a point lands after n steps of the drift towards the right and bottom edges. */
Point<float> drifted (Point<float> p, int n, float width, float height)
{
    // The powers replace a loop of n steps. In a width of 400, a point at x = 0 has 0.995^100 =
    // 0.606 of its distance left after 100 steps, so it lies at about 158; n = 0 leaves it in
    // place.
    const auto across = std::pow (driftAcross, (float) n), down = std::pow (driftDown, (float) n);
    return {width - across * (width - p.x), height - down * (height - p.y)};
}
} // namespace

LimiterGraph::LimiterGraph (LimiterProcessor& l) : limiter (&l)
{
    const Colour gold (0xFFFFD700);
    const auto normal = barsIcon (gold.withMultipliedBrightness (0.5f));
    const auto over = barsIcon (gold);
    // The button keeps its own copies of the drawables, so the two local icons may be destroyed
    // when the constructor ends.
    viewButton.setImages (normal.get(), over.get());
    viewButton.setClickingTogglesState (true);
    viewButton.setTooltip ("Waveform View");
    viewButton.setColour (TextButton::buttonColourId, findColour (Palette::backgroundColourId));
    addAndMakeVisible (viewButton);

    for (auto* image : {&feedback, &frame})
        Graphics (*image).fillAll (Colours::black);

    setMouseCursor (draggingHandCursor());
    setOpaque (true);
}

LimiterGraph::~LimiterGraph() { stopTimer(); }

// The order is a rule for paintBands: ring r belongs to stage r / 2, with the input at even r and
// the output at odd r.
std::array<SampleFifo*, 6> LimiterGraph::ringsInBandOrder (LimiterProcessor& l)
{
    auto& comp = l.getCompStage().getDetector();
    auto& exp = l.getExpStage().getDetector();
    auto& gate = l.getGateStage().getDetector();
    return {&comp.getInputHistory (0), &comp.getOutputHistory (0), &exp.getInputHistory (0),
            &exp.getOutputHistory (0), &gate.getInputHistory (0),  &gate.getOutputHistory (0)};
}

// Puts the gate's pair before the expander's, so in the trail rows 2 and 3 of histories belong to
// the gate and rows 4 and 5 to the expander. The path numbers in paintTrail depend on this.
std::array<SampleFifo*, 6> LimiterGraph::ringsInTrailOrder (LimiterProcessor& l)
{
    const auto bands = ringsInBandOrder (l);
    return {bands[0], bands[1], bands[4], bands[5], bands[2], bands[3]};
}

Colour LimiterGraph::stageColour (int stage) noexcept
{
    static const std::array<Colour, 3> colours{Colour (0xFF5F9EA0), Colour (0xFFDAA520), Colour (0xFF8B008B)};
    return colours[(size_t) jlimit (0, 2, stage)];
}

// Uses one step less than the number of points, the same count by which paintTrail moves each
// path's starting point, so the old image and the new paths stay in line. With 0 or 1 points the
// image doesn't move.
Point<float> LimiterGraph::cumulativeDrift (int newPoints) noexcept
{
    if (newPoints < 1)
        return {1.0f, 1.0f};
    return {std::pow (driftAcross, (float) (newPoints - 1)), std::pow (driftDown, (float) (newPoints - 1))};
}

float LimiterGraph::getHistoryValue (int array, int index) const noexcept
{
    if (array < 0 || array >= 6 || index < 0 || index >= historyLength)
        return 0.0f;
    return histories[(size_t) array][(size_t) index];
}

void LimiterGraph::timerCallback()
{
    if (showingTimer.stillShowing() && sharedData->getPlayHead().getPositionInfo().getIsPlaying())
        repaint();
}

void LimiterGraph::resized()
{
    if (getWidth() < 30 || getHeight() < 30)
        return;

    viewButton.setBounds (5, 5, 20, 20);
    // Rescaling instead of starting with new images keeps the trail drawn so far, stretched to the
    // new size.
    feedback = feedback.rescaled (getWidth(), getHeight());
    frame = frame.rescaled (getWidth(), getHeight());
}

void LimiterGraph::paint (Graphics& g)
{
    updateShiftedColours();

    auto* l = limiter.get();
    if (l == nullptr)
    {
        g.fillAll (Colours::black);
        return;
    }

    if (isBandView())
        paintBands (g, *l);
    else
        paintTrail (g, *l);
}

//==============================================================================
void LimiterGraph::paintBands (Graphics& g, LimiterProcessor& l)
{
    const auto w = getWidth(), h = getHeight();
    const auto h3 = h / 3;
    g.fillAll (findColour (Palette::deepBackgroundColourId));

    const auto rings = ringsInBandOrder (l);
    for (int r = 0; r < 6; ++r)
    {
        auto& history = histories[(size_t) r];
        auto& index = writeIndices[(size_t) r];
        if (rings[(size_t) r]->getNumReady() > 0)
            index = (index + rings[(size_t) r]->readInto (history.data(), historyLength, index)) % historyLength;

        // The newest value at the left, older ones to the right.
        Path path;
        // Two points that draw nothing hold the bounds open from 0 to 1, which stands for 0 to
        // -100 dB, so the fit below doesn't magnify a quiet history.
        path.startNewSubPath (0.0f, 0.0f);
        path.startNewSubPath (0.0f, 1.0f);
        for (int x = 0; x < historyLength; ++x)
        {
            // Adding the length after the first modulo keeps k in range: with index 0 and x = 0
            // the remainder is -1, which becomes the last slot.
            const auto k = ((index - 1 - x) % historyLength + historyLength) % historyLength;
            const Point<float> point ((float) x, -history[(size_t) k] / 100.0f);
            if (x == 0)
                path.startNewSubPath (point);
            else
                path.lineTo (point);
        }

        const auto stage = r / 2;
        const Rectangle<float> band (4.0f, (float) (stage * h3 + 4), (float) (w - 8), (float) (h3 - 8));
        // In a view too small for the margins nothing is drawn, but the ring has already been read
        // by then, so its points don't pile up.
        if (band.isEmpty())
            continue;
        path.applyTransform (path.getTransformToScaleToFit (band, false));

        auto colour = stageColour (stage);
        colour = colour.withRotatedHue (r == 0 ? 0.05f : (r == 1 ? 0.1f : (r % 2 == 1 ? 0.05f : 0.0f)));

        const auto bottom = (float) ((stage + 1) * h / 3 - 4);
        // Runs from left to right and is transparent at both ends, so the curves fade out at the
        // sides, and so do the corners that the filled area gets at 0 and w, outside the band.
        ColourGradient gradient (Colours::transparentBlack, 0.0f, 0.0f, Colours::transparentBlack, (float) w, 0.0f,
                                 false);
        if (r % 2 == 0)
        {
            path.lineTo ((float) w, bottom);
            path.lineTo (0.0f, bottom);
            path.closeSubPath();
            gradient.addColour (0.1, colour.withMultipliedAlpha (0.2f));
            gradient.addColour (0.6, colour.withMultipliedAlpha (0.2f));
            g.setGradientFill (gradient);
            g.fillPath (path);
        }
        else
        {
            gradient.addColour (0.1, colour);
            gradient.addColour (0.6, colour.withAlpha ((uint8) 84));
            g.setGradientFill (gradient);
            g.strokePath (path, PathStrokeType (1.3f, PathStrokeType::curved));
        }
    }

    paintThresholds (g, l, true);
    paintVignette (g);
}

void LimiterGraph::paintTrail (Graphics& g, LimiterProcessor& l)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto W = (float) feedback.getWidth(), H = (float) feedback.getHeight();

    const auto rings = ringsInTrailOrder (l);
    // Taken once, from one ring and before any is read, because reading empties them; the six
    // paths and the image's drift must all use the same count.
    const auto c = rings[1]->getNumReady();
    for (int r = 0; r < 6; ++r)
    {
        auto& index = writeIndices[(size_t) r];
        index = (index + rings[(size_t) r]->readInto (histories[(size_t) r].data(), historyLength, 0)) % historyLength;
    }

    g.fillAll (Colours::black);

    // Each new point enters at the left edge; every point after it moves the path on by one step of
    // the drift, so the batch lies along the drift's way as if drawn one point per frame.
    std::array<Path, 6> paths;
    if (c >= 1)
        for (int r = 0; r < 6; ++r)
        {
            auto& path = paths[(size_t) r];
            path.startNewSubPath (drifted (lastPoints[(size_t) r], c - 1, W, H));
            for (int i = c - 1; i >= 0; --i)
            {
                const auto y = -(getHistoryValue (r, i) / 100.0f) * h;
                path.lineTo (drifted ({0.0f, y}, i, W, H));
                lastPoints[(size_t) r] = {0.0f, y};
            }
        }

    const auto drift = cumulativeDrift (c);
    {
        Graphics q (frame);
        // Scaling and then moving by the lost part keeps the bottom right corner fixed, which is
        // the same mapping as drifted: at a width of 400 and a scale of 0.606, x = 0 goes to about
        // 158 and x = 400 stays.
        q.drawImageTransformed (
            feedback,
            AffineTransform::scale (drift.x, drift.y).translated ((1.0f - drift.x) * W, (1.0f - drift.y) * H));
        q.setColour (Colours::black);
        // The shrunken image no longer reaches the left edge, where frame still holds the previous
        // paint's pixels, so that strip is blacked out.
        q.fillRect (0.0f, 0.0f, (1.0f - drift.x) * W, h);

        if (c >= 1)
        {
            // Each path ends at the left edge, so it is closed down that edge, along the bottom
            // and back to its start. The path comes in by value, which leaves the original open
            // for stroking.
            auto closed = [h] (Path path)
            {
                path.lineTo (0.0f, h);
                path.lineTo (path.getBounds().getRight(), h);
                path.closeSubPath();
                return path;
            };

            q.setColour (stageColour (0).withAlpha ((uint8) 128));
            q.fillPath (closed (paths[0]));
            q.setColour (stageColour (2).withAlpha ((uint8) 128));
            q.fillPath (closed (paths[1]));
            q.setColour (stageColour (1).withAlpha ((uint8) 128));
            q.fillPath (closed (paths[5]));
            // Cuts the area under the expander's input out of the fills made so far, so it has to
            // follow them and come before the green line and fill, which go on top.
            q.setColour (Colours::black);
            q.fillPath (closed (paths[4]));

            const Colour green (0xFF008000);
            q.setColour (green);
            q.strokePath (paths[5], PathStrokeType (2.7f, PathStrokeType::curved));
            q.setColour (green.withAlpha ((uint8) 128));
            q.fillPath (closed (paths[5]));
        }
    }

    g.drawImageAt (frame, 0, 0);
    // The finished frame becomes the source of the next paint. Two images are needed because
    // scaling one into itself would read pixels already overwritten. The copy is made before the
    // thresholds and the shading, which would otherwise build up in the trail from paint to paint.
    Graphics (feedback).drawImageAt (frame, 0, 0);

    paintThresholds (g, l, false);
    paintVignette (g);
    ignoreUnused (w);
}

void LimiterGraph::paintThresholds (Graphics& g, LimiterProcessor& l, bool inBands)
{
    const auto w = getWidth(), h = getHeight();
    if (w - 3 <= 3)
        return;

    const std::array<int, 3> thresholds{LimiterProcessor::compThresholdParam, LimiterProcessor::expThresholdParam,
                                        LimiterProcessor::gateThresholdParam};
    for (int stage = 0; stage < 3; ++stage)
    {
        const auto v = l.getParam ((LimiterProcessor::ParamIndex) thresholds[(size_t) stage]).getNormalisedValue();
        const auto colour = stageColour (stage);

        if (inBands)
        {
            // Each stage's line moves within its own third, with a value of 1 at the top: at a
            // height of 300, stage 1 with v = 0.75 lies at 25 + 100 = 125. In the trail the same
            // value uses the full height and gives 75.
            const auto offset = stage * h / 3;
            const auto y = (int) ((1.0f - v) * (float) h / 3.0f + (float) offset);
            g.setColour (colour);
            g.fillRect (3, y, w - 6, 1);
        }
        else
        {
            const auto y = (int) ((1.0f - v) * (float) h);
            g.setGradientFill (ColourGradient (colour, 0.0f, 0.0f, Colours::black, (float) w, 0.0f, false));
            g.fillRect (3, y, w - 6, 1);
        }
    }
}

void LimiterGraph::paintVignette (Graphics& g)
{
    // A radial gradient centred on the top left corner: clear there and black at the distance of
    // the bottom right corner, so the older part of the curves darkens.
    g.setGradientFill (ColourGradient (Colours::transparentBlack, 0.0f, 0.0f, Colours::black, (float) getWidth(),
                                       (float) getHeight(), true));
    g.fillAll();
}
