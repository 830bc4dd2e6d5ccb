/*
 * Shows recent block levels and envelope values as two curves, with a line for the threshold. The
 * timer copies what the follower has queued into two circular arrays and asks for a repaint, and
 * paint rebuilds both paths from those arrays. Mouse input runs the other way, turning a height
 * into a normalised threshold value inside a begin and end gesture. Everything still works,
 * without new data, once the follower is gone, because the reference is checked at each pull.
 */
#include "effects/filter_modulation/EnvGraph.h"

#include "effects/filter_modulation/EnvFollowerProcessor.h"
#include "look/PaintHelpers.h"
#include "look/Palette.h"

using namespace juce;

EnvGraph::EnvGraph (EnvFollowerProcessor* p, MidiParam* thresholdParam) : processor (p), threshold (thresholdParam)
{
    // Silence, so that an editor opened on a quiet input does not show a full-scale history.
    levels.fill (-100.0f);
}

EnvGraph::~EnvGraph() { stopTimer(); }

void EnvGraph::timerCallback()
{
    // While the view is hidden nothing is pulled, so the values stay in the rings.
    if (!showingTimer.stillShowing())
        return;
    pullHistory();
    repaint();
}

void EnvGraph::pullHistory()
{
    if (auto* p = processor.get())
    {
        // Each index advances by the number of values read and wraps: from 295, ten new values
        // lead to 5. The two indices are kept apart because each ring is read on its own.
        levelIndex = (levelIndex + p->levelRing.readInto (levels.data(), historySize, levelIndex)) % historySize;
        envelopeIndex =
            (envelopeIndex + p->envelopeRing.readInto (envelope.data(), historySize, envelopeIndex)) % historySize;
    }
}

float EnvGraph::thresholdFloor() const noexcept
{
    // A threshold of -40 dB gives -55; one of -90 would give -105 and is held at -100.
    return threshold != nullptr ? jlimit (-100.0f, 0.0f, threshold->getPlainValue() - 15.0f) : -100.0f;
}

float EnvGraph::thresholdForY (float y, float height) noexcept
{
    // A y of 50 in a height of 200 gives 0.75. The limits matter for drags that leave the
    // component, and a zero height gives 0 instead of a division by zero.
    return height > 0.0f ? jlimit (0.0f, 1.0f, 1.0f - y / height) : 0.0f;
}

void EnvGraph::setThresholdFrom (float y)
{
    if (threshold != nullptr)
        threshold->setValueNotifying (thresholdForY (y, (float) getHeight()), true, 0.0);
}

void EnvGraph::mouseDown (const MouseEvent& e)
{
    if (threshold == nullptr)
        return;
    // Opened before the first value change and closed in mouseUp under the same null test, so
    // begin and end stay paired.
    threshold->beginGesture();
    setThresholdFrom (e.position.y);
}

void EnvGraph::mouseDrag (const MouseEvent& e) { setThresholdFrom (e.position.y); }

void EnvGraph::mouseUp (const MouseEvent&)
{
    if (threshold != nullptr)
        threshold->endGesture();
}

void EnvGraph::paint (Graphics& g)
{
    updateShiftedColours();
    g.fillAll (findColour (Palette::deepBackgroundColourId));

    const auto w = getWidth(), h = getHeight();
    const auto v = -thresholdFloor(); // attenuation below full scale at which the level path is cut

    Path levelPath;
    // The path's y is attenuation in dB, so louder is higher. With v at 55, a level of -20 lies at
    // 20 and one of -80 is cut to 55.
    levelPath.startNewSubPath (0.0f, v);
    for (int i = 0; i < historySize; ++i)
        levelPath.lineTo ((float) i, jmin (-levels[(size_t) ((levelIndex + i + 1) % historySize)], v));
    levelPath.lineTo ((float) historySize - 1.0f, v);
    levelPath.closeSubPath();

    // Drawn rising: a louder envelope stands higher, as the levels do.
    Path envelopePath;
    // This point only widens the bounds to the full 0 to 1 range. Without it the stretch below
    // would blow a weak envelope up to the whole box; with it, 0.5 reaches half the height.
    envelopePath.startNewSubPath (0.0f, 0.0f);
    envelopePath.startNewSubPath (0.0f, 1.0f);
    for (int i = 0; i < historySize; ++i)
        envelopePath.lineTo ((float) i,
                             1.0f - jlimit (0.0f, 1.0f, envelope[(size_t) ((envelopeIndex + i + 1) % historySize)]));
    envelopePath.lineTo ((float) historySize - 1.0f, 1.0f);

    const auto levelBounds = levelPath.getBounds(), envelopeBounds = envelopePath.getBounds();
    const Rectangle<float> levelBox (4.0f, (float) (h / 3), (float) w - 8.0f, (float) (2 * h / 3) - 8.0f);
    const Rectangle<float> envelopeBox (4.0f, 8.0f, (float) w - 8.0f, (float) (h / 3));

    // A flat path has no height to stretch, so silence throughout the history draws neither curve
    // nor the line. The size limits keep both boxes larger than zero.
    if (levelBounds.getHeight() >= 0.01f && envelopeBounds.getHeight() >= 0.01f && w > 8 && h > 24)
    {
        // The level path is stretched from its own loudest point to the cut, so the vertical scale
        // changes with the history.
        const auto levelFit =
            RectanglePlacement (RectanglePlacement::stretchToFit).getTransformToFit (levelBounds, levelBox);
        const auto envelopeFit =
            RectanglePlacement (RectanglePlacement::stretchToFit).getTransformToFit (envelopeBounds, envelopeBox);

        g.setColour (findColour (Palette::textColourId).withBrightness (0.4f));
        g.strokePath (levelPath, PathStrokeType (0.7f), levelFit);
        g.setColour (findColour (Palette::accentColourId).withBrightness (0.4f));
        g.strokePath (envelopePath, PathStrokeType (1.1f), envelopeFit);

        // The threshold on the levels' own scale: where a block at the threshold would be drawn.
        const auto thresholdDb = threshold != nullptr ? threshold->getPlainValue() : -100.0f;
        // With a height of 300, a cut at 55 and a loudest level of -25, a threshold of -40 lies
        // halfway down the box, at 196. If the whole history is quieter than the threshold, the
        // mark would fall above the box and is held at its top edge.
        const auto markY = jlimit (levelBox.getY(), levelBox.getBottom(),
                                   Point<float> (0.0f, jmin (-thresholdDb, v)).transformedBy (levelFit).y);
        g.setColour (Colour (0xffd3d3d3).withAlpha ((uint8) 196));
        g.fillRect (0.0f, markY, (float) w, 1.0f);
    }

    drawInnerShadow (g, *this);
    drawScreenGlare (g, *this);
}
