/*
 * Turns mouse positions into step probabilities and draws them back as bars. Mouse handlers go
 * through stepAt to the bound sequence, and paint reads the sequence again, so the panel keeps no
 * copy that could go stale. The timer repaints to pick up changes made elsewhere, such as a new
 * last hit or a moved play head. Both static helpers are pure, so the mapping can be checked
 * without a panel.
 */
#include "widgets/ChanceSequenceUI.h"

#include "dsp/ChanceSequence.h"
#include "look/PaintHelpers.h"
#include "look/Palette.h"
#include "widgets/KW_Button.h"

#include <cmath>

using namespace juce;

ChanceSequenceUI::ChanceSequenceUI (ChanceSequence& s) : sequence (s) { setOpaque (true); }

ChanceSequenceUI::~ChanceSequenceUI() { stopTimer(); }

ChanceSequenceUI::StepValue ChanceSequenceUI::stepAt (Point<float> position, int width, int height) noexcept
{
    // An x outside the panel yields the default step -1, whereas y is clamped further down, so a
    // drag past the top or bottom edge still sets 1 or 0.
    if (width <= 0 || position.x < 0.0f || position.x > (float) width)
        return {};

    // The 0.99 limit keeps the right edge in the last step: 16 x 0.99 = 15.84 gives 15, where an
    // unlimited 1.0 would give 16. At width 320, x = 150 gives 7.5, so step 7.
    const auto column = jlimit (0.0f, 0.99f, position.x / (float) width);
    const auto probability = height > 0 ? jlimit (0.0f, 1.0f, 1.0f - position.y / (float) height) : 0.0f;
    return {(int) (16.0f * column), probability};
}

float ChanceSequenceUI::barPhase (const AudioPlayHead::PositionInfo& position) noexcept
{
    const auto signature = position.getTimeSignature();
    const auto beats = signature.hasValue() && signature->numerator > 0 ? signature->numerator : 4;
    // With three beats, position 7.5 gives 2.5 bars and so 0.5. Positions before zero leave a
    // negative remainder, which the next line lifts: -1 in four beats is -0.25, so 0.75.
    const auto phase = std::fmod (position.getPpqPosition().orFallback (0.0) / (double) beats, 1.0);
    return (float) (phase < 0.0 ? phase + 1.0 : phase);
}

void ChanceSequenceUI::timerCallback()
{
    if (showingTimer.stillShowing())
        repaint();
}

void ChanceSequenceUI::setFromMouse (const MouseEvent& e)
{
    const auto value = stepAt (e.position, getWidth(), getHeight());
    if (value.step >= 0)
        sequence.setProbability (value.step, value.probability);
}

void ChanceSequenceUI::mouseDown (const MouseEvent& e)
{
    setFromMouse (e);
    repaint();
}

void ChanceSequenceUI::mouseDrag (const MouseEvent& e)
{
    setFromMouse (e);
    repaint();
}

void ChanceSequenceUI::paint (Graphics& g)
{
    updateShiftedColours();
    const auto w = getWidth(), h = getHeight();
    const auto control = findColour (Palette::controlColourId);
    const bool light = KW_Button::isLightScheme();
    const auto dark = control.withBrightness (light ? 0.3f : 0.1f);
    const auto bright = control.withBrightness (light ? 0.45f : 0.25f);

    // The panel is declared opaque, so it must cover its whole area even when it is too narrow for
    // bars and returns early.
    g.fillAll (dark);
    if (w < 80)
        return;

    // Four beat bands, each fading from light to dark.
    ColourGradient bands (bright, 0.0f, 0.0f, dark, (float) w, 0.0f, false);
    // Each pair of nearly equal positions makes a hard edge: the fade ends dark at 0.25 and starts
    // bright again at 0.2501.
    for (auto [position, lit] :
         {std::pair{0.25, false}, {0.2501, true}, {0.5, false}, {0.501, true}, {0.75, false}, {0.7501, true}})
        bands.addColour (position, lit ? bright : dark);
    g.setGradientFill (bands);
    g.fillAll();

    const auto s = (float) (w - 8) / 16.0f;
    // Read once before the loop, so a hit that arrives during painting cannot light two bars.
    const auto lastHit = sequence.getLastHit();
    const auto barColour = control.withBrightness (light ? 0.3f : 0.6f);
    auto shade = [] (Colour c, float factor) { return c.withBrightness (jmin (1.0f, c.getBrightness() * factor)); };

    for (int k = 0; k < ChanceSequence::numSteps; ++k)
    {
        const auto p = sequence.getProbability (k);
        const auto x = s * (float) k + 4.0f;
        // With h = 100, p = 0.75 gives top 25 and height 73. At p = 0 the top is held at 97, which
        // leaves a bar one pixel high, so an empty step stays visible.
        const auto top = jmin ((1.0f - p) * (float) h, (float) h - 3.0f);
        const auto height = jmax ((float) (h - 2) - top, 1.0f);
        const auto colour = k == lastHit ? findColour (Palette::accentColourId) : barColour;
        const Rectangle<float> bar (x + 1.0f, top + 1.0f, s - 2.0f, height);

        // The gradient runs over the panel's height rather than the bar's, so equal heights have
        // equal tones in neighbouring bars.
        g.setGradientFill (
            ColourGradient (shade (colour, 0.33f), 0.0f, 0.0f, shade (colour, 0.85f), 0.0f, (float) h, false));
        g.fillRect (bar);
        g.setGradientFill (
            ColourGradient (shade (colour, 0.75f), 0.0f, 0.0f, shade (colour, 1.05f), 0.0f, (float) h, false));
        g.drawRect (bar, 1.0f);
    }

    if (h - 2 > 2)
    {
        g.setColour (findColour (Palette::accentColourId));
        g.fillRect ((int) ((float) w * barPhase (sharedData->getPlayHead().getPositionInfo())), 2, 1, h - 4);
    }

    drawInnerShadow (g, *this);
    drawScreenGlare (g, *this);

    g.setColour (findColour (Palette::textColourId).withAlpha ((uint8) 0x99));
    g.setFont (Font (12.0f, Font::italic));
    g.drawText ("Measure", 14, 5, 50, 12, Justification::centredLeft, false);
    // The quarter turn anticlockwise makes the text read upwards along the left edge. It stays in
    // force for later drawing, so anything unrotated must come before it.
    g.addTransform (AffineTransform::rotation (-1.57f, 10.0f, (float) h));
    g.drawText ("Chance", 5, h - 10, h - 12, 12, Justification::centredRight, false);
}
