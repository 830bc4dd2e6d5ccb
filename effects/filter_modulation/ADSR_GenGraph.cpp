/*
 * Draws an envelope from its stage times and lets the pointer bend it. segmentFractions turns the
 * times into widths, which paint and the mouse handlers share, so the drawn segments and the ones
 * that react come from the same numbers. The pointer position picks the hovered segment,
 * parameterOf finds the control behind it, and a drag writes to that control and not to the
 * generator. paint builds two paths, the whole outline and the running stage, and places the glow
 * by stageProgress.
 */
#include "effects/filter_modulation/ADSR_GenGraph.h"

#include "look/PaintHelpers.h"
#include "look/Palette.h"
#include "parameters/MidiParam.h"

#include <cmath>

using namespace juce;

ADSR_GenGraph::ADSR_GenGraph (ADSR_Generator* g, ADSR_Controls c) : generator (g), controls (c)
{
    setName ("Envelope");
    if (generator != nullptr)
        generator->addChangeListener (this);
    setSize (150, 200);
}

ADSR_GenGraph::~ADSR_GenGraph()
{
    stopTimer();
    if (generator != nullptr)
        generator->removeChangeListener (this);
}

// With 100, 300 and 400 ms in trigger mode the result is 0.1, 0.3, 0.2 and 0.4. Without it, 100
// and 400 ms give 0.2, 0, 0 and 0.8. The negated comparisons also turn a NaN total into four
// zeros, so nothing is divided by it.
std::array<float, 4> ADSR_GenGraph::segmentFractions (float a, float d, float r, bool triggerMode) noexcept
{
    if (triggerMode)
    {
        const auto total = a + d + r;
        if (!(total > 0.0f))
            return {};
        return {a * 0.8f / total, d * 0.8f / total, 0.2f, r * 0.8f / total};
    }

    const auto total = a + r;
    if (!(total > 0.0f))
        return {};
    return {a / total, 0.0f, 0.0f, r / total};
}

// Adds up the widths until their end reaches x. Segments of zero width are skipped, so with 0.2,
// 0, 0, 0.8 and a width of 100, x = 20 is the attack and x = 50 the release. The release is
// accepted even at zero width, being the last one.
int ADSR_GenGraph::segmentAt (float x, float width, const std::array<float, 4>& f, int current) noexcept
{
    auto end = 0.0f;
    for (int i = 0; i < 4; ++i)
    {
        end += f[(size_t) i];
        if (x <= width * end && (f[(size_t) i] > 0.0f || i == 3))
            return i + 1;
    }
    return current;
}

// From 0.5, a drag of 30 px down gives 0.8 for a slope and 0.2 for the sustain.
float ADSR_GenGraph::dragValue (int segment, float startValue, float pixelsDown) noexcept
{
    const auto d = std::round (pixelsDown) / 100.0f;
    return jlimit (0.0f, 1.0f, segment == sustainSegment ? startValue - d : startValue + d);
}

std::array<float, 4> ADSR_GenGraph::currentFractions() const noexcept
{
    if (generator == nullptr)
        return {};
    return segmentFractions (generator->getAttackMs(), generator->getDecayMs(), generator->getReleaseMs(),
                             generator->getTriggerMode());
}

float ADSR_GenGraph::stageProgress() const noexcept
{
    if (generator == nullptr)
        return 0.0f;

    // Sustain and idle have no duration and leave through the default case. A stage entered part
    // way, such as a release from half level, starts with a position above 0, so its progress does
    // too.
    float duration = 0.0f;
    switch (generator->getStage())
    {
        case ADSR_Generator::attack:
            duration = generator->getAttackMs();
            break;
        case ADSR_Generator::decay:
            duration = generator->getDecayMs();
            break;
        case ADSR_Generator::release:
            duration = generator->getReleaseMs();
            break;
        default:
            return 0.0f;
    }
    return duration > 0.0f ? jlimit (0.0f, 1.0f, generator->getPosition() / duration) : 0.0f;
}

// Dragging the attack, decay or release changes its slope, not its time. The result is null for no
// segment and for a missing control, and the mouse handlers then do nothing.
MidiParam* ADSR_GenGraph::parameterOf (int segment) const noexcept
{
    switch (segment)
    {
        case attackSegment:
            return controls.attackSlope;
        case decaySegment:
            return controls.decaySlope;
        case sustainSegment:
            return controls.sustain;
        case releaseSegment:
            return controls.releaseSlope;
        default:
            return nullptr;
    }
}

float ADSR_GenGraph::normalisedOr (MidiParam* parameter, float fallback) const noexcept
{
    return parameter != nullptr ? parameter->getValue() : fallback;
}

float ADSR_GenGraph::sustainNormalised() const noexcept
{
    // A missing sustain control is replaced by the generator's own level, which is already 0..1.
    return normalisedOr (controls.sustain, generator != nullptr ? generator->getSustainLevel() : 1.0f);
}

void ADSR_GenGraph::timerCallback()
{
    if (showingTimer.stillShowing())
        repaint();
}

void ADSR_GenGraph::mouseMove (const MouseEvent& e)
{
    hovered = segmentAt ((float) e.x, (float) getWidth(), currentFractions(), hovered);
    repaint();
}

void ADSR_GenGraph::mouseExit (const MouseEvent&) { repaint(); }

void ADSR_GenGraph::mouseDown (const MouseEvent& e)
{
    // The segment is looked up again, as a press may come without a move before it. It then stays
    // fixed for the whole drag, even when the pointer crosses into a neighbour.
    hovered = segmentAt ((float) e.x, (float) getWidth(), currentFractions(), hovered);
    if (auto* p = parameterOf (hovered))
    {
        dragStart = p->getValue();
        p->beginGesture();
    }
}

void ADSR_GenGraph::mouseDrag (const MouseEvent& e)
{
    if (auto* p = parameterOf (hovered))
    {
        // The value is worked out from the one at the press and the total distance, not from the
        // last event, so a drag that ran past a limit comes back along the same path.
        p->setValueNotifying (dragValue (hovered, dragStart, (float) e.getDistanceFromDragStartY()), true, 0.0);
        repaint();
    }
}

//==============================================================================
namespace
{
/** The envelope's outline in a w x h box, y downwards; the stage path holds only one stage. */
struct EnvelopePaths
{
    Path envelope, stage;
};

// Each slope sets only the height of a curve's control point, which sits half way across its
// segment. These heights mirror the bends used in ADSR_Generator::stageValue, so a change to one
// needs the same change in the other.
EnvelopePaths makePaths (const std::array<float, 4>& f, bool triggerMode, float sustainHeight, float sa, float sd,
                         float sr, int stage, float w, float h)
{
    const auto xA = f[0] * w, xD = (f[0] + f[1]) * w, xS = (f[0] + f[1] + f[2]) * w;
    const auto xR = (f[0] + f[1] + f[2] + f[3]) * w;
    const auto l = sustainHeight;
    const auto releaseStart = triggerMode ? Point<float> (xS, l * h) : Point<float> (xA, 0.0f);
    // The control point moves between the sustain line (sr = 0) and the bottom (sr = 1). With h =
    // 100, l = 0.25 and sr = 0.5 it lies at 62.5, half way from 25 to 100, which makes the release
    // a straight line.
    const Point<float> releaseControl (releaseStart.x + (xR - releaseStart.x) / 2.0f, h - (1.0f - sr) * (1.0f - l) * h);

    EnvelopePaths p;
    p.envelope.startNewSubPath (0.0f, h);
    p.envelope.quadraticTo (xA / 2.0f, sa * h, xA, 0.0f);
    if (triggerMode)
    {
        p.envelope.quadraticTo (xA + (xD - xA) / 2.0f, sd * l * h, xD, l * h);
        p.envelope.lineTo (xS, l * h);
    }
    p.envelope.quadraticTo (releaseControl, {xR, h});

    // The box's corners keep both paths on the same scale.
    p.stage.startNewSubPath (0.0f, 0.0f);
    p.stage.startNewSubPath (w, h);
    switch (stage)
    {
        case ADSR_Generator::attack:
            p.stage.startNewSubPath (0.0f, h);
            p.stage.quadraticTo (xA / 2.0f, sa * h, xA, 0.0f);
            break;
        case ADSR_Generator::decay:
            p.stage.startNewSubPath (xA, 0.0f);
            p.stage.quadraticTo (xA + (xD - xA) / 2.0f, sd * l * h, xD, l * h);
            break;
        case ADSR_Generator::sustain:
            p.stage.startNewSubPath (triggerMode ? xD : xA, l * h);
            p.stage.lineTo (triggerMode ? xS : xA, l * h);
            break;
        case ADSR_Generator::release:
            p.stage.startNewSubPath (releaseStart);
            p.stage.quadraticTo (releaseControl, {xR, h});
            break;
        default:
            break;
    }
    return p;
}
} // namespace

void ADSR_GenGraph::paint (Graphics& g)
{
    updateShiftedColours();
    const auto w = (float) getWidth(), h = (float) getHeight();
    g.fillAll (findColour (Palette::deepBackgroundColourId));

    // The limits leave the inset box further down at least 4 x 4 px. The background is already
    // filled by then, so an early return still paints the whole component.
    if (generator == nullptr || w < 12.0f || h < 16.0f)
        return;

    const auto triggerMode = generator->getTriggerMode();
    const auto a = generator->getAttackMs(), d = generator->getDecayMs(), r = generator->getReleaseMs();
    const auto total = triggerMode ? a + d + r : a + r;
    const auto f = segmentFractions (a, d, r, triggerMode);
    if (!(total > 0.0f))
        return;

    // The colours turn further round the longer the envelope is.
    const auto m = total * 0.3f / 20000.0f;
    const auto accent = findColour (Palette::accentColourId);
    const auto control = findColour (Palette::controlColourId);
    // A radial gradient from the top middle to the bottom right corner. An envelope of 2000 ms
    // gives m = 0.03, so the outer colours turn by 3 % of the hue circle.
    ColourGradient gradient (accent.withRotatedHue (m / 2.0f), w / 2.0f, 0.0f,
                             control.withRotatedHue (m).withBrightness (0.0f), w, h, true);
    gradient.addColour (0.66, control.withRotatedHue (0.8f * m));
    gradient.addColour (0.8, control.withRotatedHue (m));

    // This is a height from the top, so full sustain is 0. Without trigger mode the release starts
    // at the peak, hence the fixed 0.
    const auto l = triggerMode ? 1.0f - sustainNormalised() : 0.0f;
    const auto stage = generator->getStage();
    // A missing slope control falls back to 0.5, which draws a straight line.
    auto paths =
        makePaths (f, triggerMode, l, normalisedOr (controls.attackSlope, 0.5f),
                   normalisedOr (controls.decaySlope, 0.5f), normalisedOr (controls.releaseSlope, 0.5f), stage, w, h);

    const Rectangle<float> box (4.0f, 8.0f, w - 8.0f, h - 12.0f);
    const auto fit = RectanglePlacement (RectanglePlacement::stretchToFit)
                         .getTransformToFit (Rectangle<float> (0.0f, 0.0f, w, h), box);
    paths.envelope.applyTransform (fit);
    paths.stage.applyTransform (fit);

    g.setGradientFill (gradient);
    g.strokePath (paths.envelope, PathStrokeType (1.2f));
    g.fillPath (paths.envelope);
    // Black at 204 of 255 covers the fill by 80 %. The outer half of the coloured stroke lies
    // outside the filled shape and keeps its full colour.
    g.setColour (Colours::black.withAlpha ((uint8) 204));
    g.fillPath (paths.envelope);
    // The gradient runs dark towards the corners; a faint line keeps the whole shape readable.
    g.setColour (findColour (Palette::textColourId).withAlpha (0.35f));
    g.strokePath (paths.envelope, PathStrokeType (1.0f));

    const auto level = jlimit (0.0f, 1.0f, generator->getLevel());
    const auto stageColour = accent.withRotatedHue (0.1f * level).withBrightness (0.5f + 0.5f * level);
    g.setColour (stageColour);
    g.strokePath (paths.stage, PathStrokeType (2.2f));

    if (const auto progress = stageProgress(); progress > 0.0f)
    {
        const auto length = paths.stage.getLength (AffineTransform(), 0.6f);
        // The glow goes by the share of the drawn length, not by x, so it moves evenly along steep
        // and flat parts of the curve.
        const auto point = paths.stage.getPointAlongPath (jmin (progress, 1.0f) * length, AffineTransform(), 0.6f);
        const auto glow = stageColour.withRotatedHue (0.1f * level).brighter (0.3f * level + 1.0f);
        g.setGradientFill (
            ColourGradient (glow, point, glow.withAlpha (0.0f), point.translated (7.0f * level + 4.0f, 0.0f), true));
        // The gradient ends fully transparent 4 to 11 px from the point, so filling everything
        // changes only that spot.
        g.fillAll();
    }

    // hovered keeps its value after the pointer has left, so the mouse check is what hides the
    // highlight. Segments count from 1 and fractions from 0: for the sustain (3) the widths at 0
    // and 1 are added up and the one at 2 is its own.
    if (isMouseOver (true) && hovered != none)
    {
        auto before = 0.0f;
        for (int i = 0; i < hovered - 1; ++i)
            before += f[(size_t) i];
        const auto x0 = 4.0f + before * (w - 8.0f), x1 = 4.0f + (before + f[(size_t) hovered - 1]) * (w - 8.0f);
        const auto text = findColour (Palette::textColourId);
        g.setColour (text.withAlpha (text.getFloatAlpha() * 0.13f));
        g.fillRect (Rectangle<float> (x0, 4.0f, x1 - x0, h - 8.0f));
    }

    drawScreenGlare (g, *this);
    drawInnerShadow (g, *this);
}
