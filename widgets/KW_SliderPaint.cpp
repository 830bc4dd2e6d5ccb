// The drawing of KW_Slider's three looks: knob, bar and classic track.
#include "widgets/KW_Slider.h"

#include "look/Palette.h"

#include <cmath>

using namespace juce;

namespace
{
constexpr float twoPi = MathConstants<float>::twoPi;

// The cap keeps brightness in range: 0.9 times 1.3 would be 1.17 and becomes 1.
Colour withMultipliedBrightnessCapped (Colour c, float factor)
{
    return c.withBrightness (jmin (1.0f, c.getBrightness() * factor));
}

// Angles are in radians clockwise from twelve o'clock. The last argument is the size of the hole
// relative to the box: 0.8 leaves a ring over the outer fifth of the radius.
void fillPie (Graphics& g, Rectangle<float> box, float from, float to, float inner)
{
    Path pie;
    pie.addPieSegment (box, from, to, inner);
    g.fillPath (pie);
}
} // namespace

// Rewrites the three colour members from scratch on each paint, so the tint that paint adds for
// learning does not build up from one paint to the next. The drawing methods rely on this having
// run first.
void KW_Slider::computeColours()
{
    auto* object = param.getValueObject();
    const auto c = findColour (Palette::controlColourId);
    // The base brightness follows the control colour weakly: 0.5 gives 0.1 + 0.65 = 0.75. From it
    // the middle tone takes half (0.375) and the dark tone 0.15 (about 0.11).
    const auto b = jlimit (0.65f, 0.85f, c.getBrightness() * 0.2f + 0.65f);

    // White stands for a value without a colour of its own. Any other colour is mixed in by half
    // for the fill and by a quarter for the middle tone; the dark tone stays free of it.
    if (object != nullptr && object->colour != Colour (0xFFFFFFFF))
    {
        const auto m = c.interpolatedWith (object->colour, 0.5f);
        fillColour = Colour (m.getHue(), m.getSaturation(), b, m.getFloatAlpha()).withSaturation (0.75f);
        midColour = c.interpolatedWith (object->colour, 0.25f).withBrightness (b * 0.5f);
    }
    else
    {
        fillColour = c.withBrightness (b);
        midColour = c.withBrightness (b * 0.5f);
    }

    darkColour = c.withBrightness (b * 0.15f);

    // Passing true counts the children as well, so the highlight stays on while the mouse is over
    // the name label.
    if (isMouseOver (true) && isEnabled())
        for (auto* colour : {&darkColour, &midColour, &fillColour})
            *colour = withMultipliedBrightnessCapped (*colour, 1.3f);

    if (!isEnabled())
        for (auto* colour : {&darkColour, &midColour, &fillColour})
            *colour = colour->withAlpha ((uint8) 128);
}

void KW_Slider::paint (Graphics& g)
{
    auto* p = param.get();

    if (p == nullptr)
    {
        g.fillAll (findColour (Palette::deepBackgroundColourId).withAlpha ((uint8) 191));
        return;
    }

    updateShiftedColours();

    const auto w = getWidth();
    const auto h = getHeight();
    if (w < 5 || h < 5)
        return;

    computeColours();

    if (p->getValueObject() == nullptr)
    {
        g.setColour (findColour (Palette::deepBackgroundColourId).withAlpha ((uint8) 128));
        g.fillRect (2, 2, w - 4, h - 4);
        return;
    }

    // Must follow computeColours, which would overwrite the tint. Mixing in 30 percent keeps the
    // slider's own colour recognisable.
    if (p->isArmed())
    {
        const auto tint = p->isMapped() ? Colour (0xFFFFA500) : Colour (0xFF008000);
        for (auto* colour : {&darkColour, &midColour, &fillColour})
            *colour = colour->interpolatedWith (tint, 0.3f);
    }

    // Two readings of the same parameter. The knob and the bars place their main mark by vN and
    // show its distance from vC; the classic look uses vC alone.
    const auto vN = p->getValue();
    const auto vC = p->getNormalisedValue();

    switch (drawShape (w, h, sliderStyle, forceRotary))
    {
        case Shape::classic:
            drawClassic (g, vC);
            break;
        case Shape::horizontalBar:
            drawBar (g, vN, vC, w, h);
            break;
        case Shape::verticalBar:
        {
            // Lets drawBar work along a horizontal long side. The transform sends (x, y) to (y, h
            // - x), so the bar grows from the bottom: with h = 100, x = 75 lands 25 pixels below
            // the top. The saved state removes the transform afterwards.
            Graphics::ScopedSaveState state (g);
            g.addTransform (AffineTransform::rotation (-MathConstants<float>::halfPi).translated (0.0f, (float) h));
            drawBar (g, vN, vC, h, w);
            break;
        }
        case Shape::knob:
        default:
            drawKnob (g, vN, vC);
            break;
    }
}

// Gives a shift that depends on where the knob sits on its display: zero at the centre of the
// usable area, fx and fy at its right and lower edges. On an area 1920 wide starting at 0, a knob
// at 1440 with fx = 3 gets 1.5. Without a display the shift is zero.
Point<float> KW_Slider::lightOffset (Point<float> knobCentre, float fx, float fy) const
{
    const auto onScreen = getScreenPosition();
    const Point<float> centre ((float) onScreen.x + knobCentre.x, (float) onScreen.y + knobCentre.y);

    if (auto* display = Desktop::getInstance().getDisplays().getDisplayForRect (getScreenBounds()))
    {
        const auto area = display->userArea;
        // At least 1, because it is used as a divisor.
        const auto halfW = (float) jmax (1, area.getWidth() / 2);
        const auto halfH = (float) jmax (1, area.getHeight() / 2);
        return {fx * (centre.x - (float) (area.getX() + area.getWidth() / 2)) / halfW,
                fy * (centre.y - (float) (area.getY() + area.getHeight() / 2)) / halfH};
    }

    return {};
}

void KW_Slider::drawKnob (Graphics& g, float vN, float vC)
{
    const auto w = getWidth();
    const auto h = getHeight();

    // Too small a face, or a value that is not a number, draws nothing; NaN would otherwise spread
    // into the angles.
    if (h < 20 || w < 12 || std::isnan (vN))
        return;

    auto* p = param.get();
    // The label takes its height off the top, and the circle fits into what remains. For 60 x 80
    // with a 12 pixel label, the centre is (30, 47) and r = min (34, 30) - 2 = 28, so the circle
    // starts at y = 19, right under the label.
    const auto lh = nameLabel != nullptr ? nameLabel->getHeight() : 0;
    const auto cx = (float) (w / 2);
    const auto cy = (float) (lh / 2) + (float) h / 2.0f + 1.0f;
    const auto r = jmin ((float) (h - lh) / 2.0f, (float) w / 2.0f) - 2.0f;
    if (r <= 0.0f)
        return;

    const Rectangle<float> box (cx - r, cy - r, 2.0f * r, 2.0f * r);
    const auto d = 2.0f * r;
    const auto startAngle = angleOf (0.0f);
    const auto light =
        lightOffset ({(float) (w / 2), (float) (h / 2)}, r >= 12.0f ? 3.0f : 4.0f, r >= 12.0f ? 2.0f : 3.0f);
    const auto vNAngle = angleOf (vN);

    // From a radius of 12 the knob has the full look, painted back to front: track, value arc,
    // range, automation, shadow, body, cap and pointer. Each layer partly covers those before it,
    // so the order matters.
    if (r >= 12.0f)
    {
        const auto track = findColour (Palette::deepBackgroundColourId).withAlpha ((uint8) 178);
        // The share of fill colour in the track grows with the value, from 10 percent at 0 to 70
        // percent at 1.
        const auto inner = track.interpolatedWith (fillColour, vC * 0.6f + 0.1f);
        ColourGradient trackFill (inner, cx, cy, track, cx + 0.75f * r, cy + 0.75f * r, true);
        trackFill.addColour (0.5, inner);
        g.setGradientFill (trackFill);
        fillPie (g, box, startAngle, angleOf (1.0f), 0.6f);

        const auto inset = box.reduced (d / 20.0f);
        g.setColour (
            Colour (fillColour.getHue(), fillColour.getSaturation(), vC * 0.5f + 0.5f, fillColour.getFloatAlpha()));
        fillPie (g, inset, startAngle, vNAngle, 0.8f);

        const auto full = p->getNormalisableRange();
        const auto current = p->getCurrentRange();
        // Marks a narrowed range in translucent yellow. Snapping first keeps both ends inside the
        // full range, as convertTo0to1 needs. Without skew, 25..75 of 0..100 runs from 1.625 pi to
        // 2.375 pi.
        if (current.start != full.start || current.end != full.end)
        {
            g.setColour (Colour (0xFFFFFF00).withAlpha ((uint8) 76));
            fillPie (g, inset, angleOf (full.convertTo0to1 (full.snapToLegalValue (current.start))),
                     angleOf (full.convertTo0to1 (full.snapToLegalValue (current.end))), 0.8f);
        }

        if (p->isAutomationRunning() && std::abs (vN - vC) > 0.0f)
        {
            g.setColour (fillColour.withAlpha ((uint8) 191));
            // Taking the smaller and larger value keeps the arc running clockwise whichever way
            // the automation has moved.
            fillPie (g, box, angleOf (jmin (vN, vC)), angleOf (jmax (vN, vC)), 0.6f);
        }

        const auto shadow = darkColour.withAlpha ((uint8) 255).withRotatedHue (0.1f).withSaturation (1.0f);
        const auto shadowColour = shadow.withBrightness (jmin (1.0f, shadow.getBrightness() * 0.5f));
        const auto q = r / 5.0f;
        // The shadow starts q right of and below the centre and ends where the nearer edge allows.
        // For the 60 x 80 knob q = 5.6 and s = min (19.9, 24.4) = 19.9. Unless s exceeds q, the
        // gradient would have no length or run backwards, so the shadow is skipped.
        const auto s = jmin ((float) h - 7.5f - cy - q, (float) w - cx - q);
        if (s > q)
        {
            g.setGradientFill (ColourGradient (shadowColour.withBrightness (0.0f), cx + q, cy + q,
                                               shadowColour.withAlpha (0.0f), cx + s, cy + s, true));
            // Filling everything is fine here, since the gradient is fully transparent from its
            // end outwards.
            g.fillAll();
        }

        // Taking a sixth of the diameter off each side leaves two thirds of the radius, so the
        // value ring stays visible around the body.
        const auto body = box.reduced (d / 6.0f);
        ColourGradient bodyFill (midColour, 0.0f, 0.0f, darkColour, vC * (float) w, 0.0f, false);
        // The dark stop moves from 0.2 at value 0 to 0.99 at value 1; the clamp holds it in the
        // 0..1 that addColour accepts.
        bodyFill.addColour (jlimit (0.0, 1.0, (double) (vC * 0.79f + 0.2f)), darkColour);
        g.setGradientFill (bodyFill);
        g.fillEllipse (body);

        g.setGradientFill (ColourGradient (withMultipliedBrightnessCapped (midColour, vC * 0.4f + 0.7f), 0.0f, 0.0f,
                                           withMultipliedBrightnessCapped (midColour, vC * 0.7f + 0.7f), (float) w,
                                           0.0f, false));
        fillPie (g, body, startAngle, vNAngle, 0.1f);

        // The cap is shifted against the body by the light offset, which gives the knob depth. At
        // the right edge of the display that is 1.5 x 3 = 4.5 pixels.
        const auto moved = body.translated (1.5f * light.x, 1.5f * light.y);
        g.setColour (midColour);
        g.fillEllipse (moved);

        g.setGradientFill (ColourGradient (fillColour, moved.getX(), moved.getY(), darkColour.withAlpha ((uint8) 128),
                                           0.6f * (float) w + light.x, 0.6f * (float) h + light.y, true));
        fillPie (g, moved, 0.0f, twoPi, 0.85f);

        g.setColour (fillColour.withSaturation (jmin (1.0f, fillColour.getSaturation() * 0.5f)));
        // The pointer is a wedge of 0.18 radians, about 10 degrees, centred on the value and
        // reaching from half the cap's radius to its rim.
        fillPie (g, moved, vNAngle - 0.09f, vNAngle + 0.09f, 0.5f);
    }
    else
    {
        // Below a radius of 12 there is no room for arcs, so the value is shown by the pointer
        // alone; range and automation marks are left out.
        ColourGradient ring (midColour.withAlpha ((uint8) 128), (float) w / 2.0f, (float) h / 2.0f,
                             darkColour.withAlpha ((uint8) 204), 0.85f * (float) w, 0.85f * (float) h, true);
        ring.addColour (0.5, darkColour.withAlpha ((uint8) 128));
        g.setGradientFill (ring);
        fillPie (g, box, 0.0f, twoPi, 0.7f);

        const auto deep = darkColour.withBrightness (0.05f).withAlpha ((uint8) 255);
        g.setGradientFill (ColourGradient (deep, 0.7f * (float) w, 0.7f * (float) h, deep.withAlpha (0.0f), (float) w,
                                           (float) h, true));
        fillPie (g, box, 0.0f, twoPi, 0.7f);

        const auto body = box.reduced (d / 4.0f);
        g.setGradientFill (ColourGradient (darkColour.withBrightness (0.35f), 0.0f, 0.0f,
                                           darkColour.withBrightness (0.01f), (float) w, (float) h, true));
        g.fillEllipse (body);

        const auto moved = body.translated (light.x, light.y);
        g.setColour (darkColour);
        g.fillEllipse (moved);

        g.setGradientFill (ColourGradient (withMultipliedBrightnessCapped (midColour, 1.33f), moved.getX(),
                                           moved.getY(), midColour.withAlpha (0.0f), 0.6f * (float) w + light.x,
                                           0.6f * (float) h + light.y, true));
        fillPie (g, moved, 0.0f, twoPi, 0.85f);

        g.setColour (fillColour);
        // A narrower wedge than on the large knob: 0.1 radians, just under 6 degrees.
        fillPie (g, moved, vNAngle - 0.05f, vNAngle + 0.05f, 0.5f);
    }
}

// Draws in coordinates where x runs along the value, whichever way the bar lies; paint turns the
// drawing for upright bars and passes the sides swapped.
void KW_Slider::drawBar (Graphics& g, float vN, float vC, int longSide, int shortSide)
{
    const auto L = (float) longSide;
    const auto S = (float) shortSide;

    g.setColour (findColour (Palette::deepBackgroundColourId));
    g.fillRect (Rectangle<float> (0.0f, 0.0f, L, S));

    // The floor of 0.01 keeps a sliver visible at zero, and a value that is not finite is drawn
    // like zero.
    const auto m = jlimit (0.01f, 1.0f, std::isfinite (vN) ? vN : 0.0f);
    // The centre of the gradient rises with the value and is cut to whole pixels: with S = 24, a
    // value of 0.5 puts it at y = 10 and a full bar at 0.
    const auto t = (float) (int) ((1.0f - m) * (S - 4.0f));
    g.setGradientFill (
        ColourGradient (withMultipliedBrightnessCapped (midColour, 0.9f), L / 2.0f, t, midColour, L / 2.0f, S, true));
    g.fillRect (Rectangle<float> (0.5f, 0.5f, (L - 1.0f) * m, S - 1.0f));

    if (vN != vC && std::isfinite (vN) && std::isfinite (vC))
    {
        // The further the two readings lie apart, the more the hue of the overlay turns: a
        // difference of 0.4 rotates it by 0.1.
        const auto diff = std::abs (vN - vC);
        const auto k = withMultipliedBrightnessCapped (fillColour.withSaturation (0.75f), 0.75f)
                           .withAlpha ((uint8) 115)
                           .withRotatedHue (0.25f * diff);
        const Rectangle<float> span ((L - 6.0f) * jmin (vN, vC) + 0.5f, 0.5f, (L - 1.0f) * diff, S - 1.0f);
        g.setColour (k);
        g.fillRect (span);
        g.setColour (k.withAlpha ((uint8) 230));
        g.drawRect (span, 1.0f);
    }
}

void KW_Slider::drawClassic (Graphics& g, float vC)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto deep = findColour (Palette::deepBackgroundColourId);
    const auto back = findColour (Palette::backgroundColourId);
    const auto panel = findColour (Palette::panelColourId);
    const auto control = findColour (Palette::controlColourId);

    // Undoes the mirroring of an inverted parameter, so the thumb stands where a drag would put
    // it.
    if (auto* p = param.get(); p != nullptr && p->isInverted())
        vC = 1.0f - vC;

    // Strokes a rounded frame with a vertical gradient. Calling it twice, one pixel apart and with
    // the colours swapped, gives the thumbs a bevelled edge.
    auto outline = [&g] (Rectangle<float> r, float corner, Colour top, Colour bottom, float width)
    {
        g.setGradientFill (ColourGradient (top, r.getX(), r.getY(), bottom, r.getX(), r.getBottom(), false));
        g.drawRoundedRectangle (r, corner, width);
    };

    // The track lies along the longer side; a square slider gets the vertical one.
    if (getHeight() < getWidth())
    {
        const Rectangle<float> track (2.0f, (float) (getHeight() / 2 - 5), w - 4.0f, 10.0f);
        g.setColour (deep.withAlpha ((uint8) 191));
        g.fillRoundedRectangle (track, 5.0f);
        outline (track, 5.0f, back, panel, 1.0f);

        // The clamp applies to the thumb's centre, and the last 6 turns it into the left edge. At
        // w = 100, the values 0, 0.5 and 1 give 0, 44 and 88. The inner jmax keeps the limits in
        // order when w is below 12.
        const auto x = jlimit (6.0f, jmax (6.0f, w - 6.0f), w * vC) - 6.0f;
        const Rectangle<float> thumb (x, 1.0f, 12.0f, h - 2.0f);
        g.setColour (back);
        g.fillRoundedRectangle (thumb, 5.0f);
        outline (thumb, 5.0f, control, deep, 1.0f);
        outline ({x + 1.0f, 2.0f, 10.0f, h - 4.0f}, 4.0f, deep, control, 1.0f);
        return;
    }

    // The track needs at least its own width in height, so nothing is drawn below 10 pixels.
    if (h - 4.0f < 6.0f)
        return;

    const Rectangle<float> track ((float) (getWidth() / 2 - 3), 2.0f, 6.0f, h - 4.0f);
    g.setColour (deep.withAlpha ((uint8) 191));
    g.fillRoundedRectangle (track, 5.0f);
    // The brightness wraps instead of saturating, so the edge stands out from a light background
    // too: 0.9 + 0.2 becomes 0.1.
    const auto top = deep.withBrightness (std::fmod (deep.getBrightness() + 0.2f, 1.0f));
    const auto bottom = deep.withBrightness (std::fmod (deep.getBrightness() + 0.5f, 1.0f));
    g.setGradientFill (
        ColourGradient (top, track.getX(), track.getY(), bottom, track.getRight(), track.getBottom(), false));
    g.drawRoundedRectangle (track, 3.0f, 1.3f);

    const auto thumbHeight = (float) jmax (10, getHeight() / 20);
    // Here y grows downwards, so the value is flipped. With h = 300 the thumb is 15 high, its
    // centre is held within 8.5..291.5, and a value of 0.75 puts it at 75.
    const auto c = jlimit (thumbHeight / 2.0f + 1.0f, jmax (thumbHeight / 2.0f + 1.0f, h - thumbHeight / 2.0f - 1.0f),
                           h * (1.0f - vC));
    const auto corner = (h - 4.0f) / 3.0f;
    const Rectangle<float> thumb (1.0f, c - thumbHeight / 2.0f, w - 2.0f, thumbHeight);
    g.setGradientFill (ColourGradient (darkColour.withAlpha ((uint8) 178), 1.0f, c, back.withAlpha ((uint8) 178), 1.0f,
                                       c + thumbHeight, false));
    g.fillRoundedRectangle (thumb, jmin (corner, thumbHeight / 2.0f));
    outline (thumb, jmin (corner, thumbHeight / 2.0f), control, deep, 1.0f);
    outline ({2.0f, c - thumbHeight / 2.0f + 1.0f, w - 4.0f, thumbHeight - 2.0f}, jmin (corner, thumbHeight / 2.0f),
             deep, control, 1.0f);
}
