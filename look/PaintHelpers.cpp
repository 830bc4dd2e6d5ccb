/*
 * Paints the shared look of buttons, combo boxes, panels and tiles straight into the graphics
 * context. The painters work alike: they measure the component or area, derive shades from a base
 * colour, and fill or outline with a gradient, mostly a radial one. Several leave early when there
 * is too little room, which also protects the later divisions and corner sizes. They keep nothing
 * between calls, so position, mouse and focus are read afresh on each paint.
 */
#include "look/PaintHelpers.h"

#include "look/Palette.h"

#include <cmath>

using namespace juce;

// Empty text stays empty, since both substrings are then empty; "gain" becomes "Gain".
String capitaliseFirstLetter (const String& text) { return text.substring (0, 1).toUpperCase() + text.substring (1); }

void drawButtonShape (Graphics& g, Component& c, bool highlighted, bool down, bool on)
{
    const auto width = c.getWidth();
    const auto height = c.getHeight();

    if (width < 10 || height < 10)
        return;

    // Only being pressed selects the on-colour; the on state works through the shades below.
    const auto base = getOwnColour (c, down ? TextButton::buttonOnColourId : TextButton::buttonColourId);
    // The base is capped first so that the steps below still show on a bright or vivid colour.
    // Brightness 0.8 counts as 0.5; an enabled button that is off then gets (0.5 + 0.2) * 0.75 =
    // 0.525, and one that is on gets 0.9.
    auto v = jlimit (0.0f, 0.5f, base.getBrightness());
    auto s = jlimit (0.0f, 0.3f, base.getSaturation());
    auto a = jlimit (0.0f, 0.6f, base.getFloatAlpha());

    if (highlighted)
        v += 0.2f;

    if (c.isEnabled())
        v += 0.2f;

    if (on || c.getProperties().contains ("alwaysOn"))
    {
        s += 0.4f;
        v += 0.2f;
    }
    else
    {
        a *= 0.5f;
        v *= 0.75f;
    }

    // The steps can add up to 1.1 for an enabled, highlighted button that is on, so the sum is
    // limited again.
    v = jlimit (0.0f, 1.0f, v);
    s = jlimit (0.0f, 0.7f, s);

    const auto fill = base.withBrightness (v).withSaturation (s).withAlpha (a).withRotatedHue (getPositionTint (c));
    ColourGradient gradient (fill, 0.0f, 0.0f, fill.withMultipliedBrightness (0.7f), (float) width, (float) height,
                             true);

    const Rectangle<float> area (1.0f, 1.0f, (float) width - 2.0f, (float) height - 2.0f);
    const bool square = (bool) c.getProperties().getWithDefault ("square", false);
    // Whole-number division: height 30 gives a corner of 8. The minimum height of 10 keeps it at 1
    // or more.
    const auto corner = (float) (height / 3 - 2);

    g.setGradientFill (gradient);

    if (square)
        g.fillRect (area);
    else
        g.fillRoundedRectangle (area, corner);

    // Only the outer colour stop is darkened for the outline. The gradient has to be set again
    // because the graphics context works on its own copy.
    gradient.setColour (1, fill.withMultipliedBrightness (0.3f));
    g.setGradientFill (gradient);

    if (square)
        g.drawRect (area, 1.0f);
    else
        g.drawRoundedRectangle (area, corner, 1.0f);
}

void drawUpDownArrows (Graphics& g, Component& c)
{
    // For 120 x 20 the square has side 20 and starts at x = 100: the upper arrow spans y = 5 to 9
    // and the lower one 11 to 15. A component taller than wide uses its top square.
    const auto side = (float) jmin (c.getWidth(), c.getHeight());
    const auto left = (float) c.getWidth() - side;

    Path arrows;
    arrows.addTriangle (left + 0.5f * side, 0.2499999f * side, left + 0.7f * side, 0.45f * side, left + 0.3f * side,
                        0.45f * side);
    arrows.addTriangle (left + 0.5f * side, 0.75f * side, left + 0.7f * side, 0.55f * side, left + 0.3f * side,
                        0.55f * side);

    const auto colour = getOwnColour (c, Palette::textColourId);
    g.setColour (c.isEnabled() ? colour : colour.withMultipliedAlpha (0.3f));
    g.fillPath (arrows);
}

void drawControlOutline (Graphics& g, Component& c)
{
    const auto width = c.getWidth();
    const auto height = c.getHeight();

    if (width < 8 || height < 8)
        return;

    const auto control = getOwnColour (c, Palette::controlColourId);
    auto a = control.withMultipliedBrightness (0.5f);
    auto b = control.withRotatedHue ((float) width / 15000.0f);

    // Children count for both mouse and focus, so an outline also lights up for an inner editor.
    // The two effects multiply.
    if (c.isMouseOver (true))
    {
        a = a.withMultipliedBrightness (1.2f);
        b = b.withMultipliedBrightness (1.25f);
    }

    if (c.hasKeyboardFocus (true))
    {
        b = b.withMultipliedBrightness (1.5f);
        a = a.withMultipliedBrightness (1.4f);
    }

    g.setGradientFill (ColourGradient (a, 0.0f, 0.0f, b, (float) width, (float) height * 2.0f / 3.0f, true));
    g.drawRect (Rectangle<float> (0.5f, 0.5f, (float) width - 1.0f, (float) height - 1.0f), 1.0f);
}

void drawScreenGlare (Graphics& g, Component& c)
{
    const auto width = c.getWidth();
    const auto height = c.getHeight();

    if (width <= 0 || height <= 0)
        return;

    const auto tint = getOwnColour (c, Palette::textColourId).interpolatedWith (Colours::white, 0.5f);

    const auto onScreen = c.getScreenBounds();
    const auto centre = onScreen.toFloat().getCentre();

    // Without a monitor (no display attached) the component counts as centred, so the spot stays
    // in its middle.
    auto monitorCentre = centre;

    if (auto* display = Desktop::getInstance().getDisplays().getDisplayForRect (onScreen))
        monitorCentre = display->userArea.getCentre().toFloat();

    // Adding pi turns the direction from the monitor's centre to the component into the one back
    // towards the monitor's centre.
    const auto angle = std::atan2 (centre.x - monitorCentre.x, monitorCentre.y - centre.y) + MathConstants<float>::pi;
    // The distance is counted in component widths and capped at one: a component 200 wide and 100
    // pixels off centre gives 0.5, which moves the spot by 50 pixels.
    const auto d = onScreen.getWidth() > 0
                       ? jlimit (0.0f, 1.0f, centre.getDistanceFrom (monitorCentre) / (float) onScreen.getWidth())
                       : 0.0f;
    const auto r = d * (float) width * 0.5f;

    const Point<float> spot ((float) (width / 2) + r * std::sin (angle), (float) (height / 2) - r * std::cos (angle));
    // The fade ends half a width outside the side the spot leans to.
    const Point<float> edge (spot.x > (float) width * 0.5f ? 1.5f * (float) width : -0.5f * (float) width,
                             (float) height * 0.5f);
    // A spot in the middle gives 0.6 - 1, raised to 0.07; one shifted sideways by the full half
    // width gives 0.6 - 0.5 = 0.1.
    const auto alpha = jlimit (0.07f, 0.6f, 0.6f - spot.getDistanceFrom (edge) / (float) width);

    g.setGradientFill (ColourGradient (tint.withAlpha (alpha), spot, tint.withAlpha (0.0f), edge, true));
    g.fillRoundedRectangle (6.0f, 6.0f, (float) jmax (width - 12, 0), (float) jmax (height - 12, 0),
                            jlimit (2.0f, 12.0f, (float) height / 3.0f));
}

void drawInnerShadow (Graphics& g, const Component& component)
{
    constexpr float depth = 6.0f;
    const auto w = (float) component.getWidth();
    const auto h = (float) component.getHeight();
    // The strips shrink with a small component but the gradients keep their full depth, so a width
    // of 4 shows just the darker part of each fade. In the corners two strips overlap and the
    // shadow is denser.
    const auto s = jmin (w, depth);
    const auto t = jmin (h, depth);
    const auto shadow = getOwnColour (component, Palette::panelColourId);
    const auto clear = Colours::transparentBlack;

    g.setGradientFill (ColourGradient (clear, w - depth, 0.0f, shadow, w, 0.0f, false));
    g.fillRect (Rectangle<float> (w - s, 0.0f, s, h));

    g.setGradientFill (ColourGradient (shadow, 0.0f, 0.0f, clear, depth, 0.0f, false));
    g.fillRect (Rectangle<float> (0.0f, 0.0f, s, h));

    g.setGradientFill (ColourGradient (shadow, 0.0f, 0.0f, clear, 0.0f, depth, false));
    g.fillRect (Rectangle<float> (0.0f, 0.0f, w, t));

    g.setGradientFill (ColourGradient (clear, 0.0f, h - depth, shadow, 0.0f, h, false));
    g.fillRect (Rectangle<float> (0.0f, h - t, w, t));
}

void drawPanel (Graphics& g, Rectangle<float> area, Colour colour)
{
    // At 2 units or less, the inset of 1 on each side would leave nothing to fill.
    if (area.getWidth() <= 2.0f || area.getHeight() <= 2.0f)
        return;

    g.setColour (colour);
    g.fillRoundedRectangle (area.reduced (1.0f), 4.0f);

    const auto x = area.getX(), width = area.getWidth();
    // The hue turns with the left edge here and the right edge below, so panels side by side
    // differ slightly: x = 150 and width 300 give 0.01 and 0.03.
    const auto light = colour.withMultipliedBrightness (1.35f).withRotatedHue (x / 15000.0f);
    const auto dark = colour.withMultipliedBrightness (0.75f).withRotatedHue ((x + width) / 15000.0f);
    g.setGradientFill (
        ColourGradient (light, area.getRelativePoint (0.2f, 0.2f), dark, area.getRelativePoint (0.9f, 0.9f), true));
    // The lines are centred on their rectangles, so together they cover a band from the area's
    // edge to 2.25 units inside.
    g.drawRoundedRectangle (area.reduced (1.5f), 4.0f, 1.5f);
    g.drawRoundedRectangle (area.reduced (0.75f), 4.0f, 1.5f);
}

void drawMouseHighlight (Graphics& g, Component& c)
{
    const auto area = c.getLocalBounds().reduced (6).toFloat();
    if (area.isEmpty())
        return;

    const auto centre = area.getCentre();
    // Twice the half diagonal, and at least 1 because it is divided by below. In an 80 x 60 area
    // it is 100, so a mouse in the corner, 50 from the centre, gives an opacity of 0.3.
    const auto reach = jmax (1.0f, centre.getDistanceFrom (area.getTopLeft()) * 2.0f);

    auto opacity = 0.07f;
    auto focus = centre;

    if (c.isMouseOver (true))
    {
        const auto mouse = c.getMouseXYRelative().toFloat();
        const auto nearness = jlimit (0.0f, 1.0f, 1.0f - mouse.getDistanceFrom (centre) / reach);
        opacity = jlimit (0.07f, 0.6f, 0.6f * nearness);
        // The light goes only half the way to the mouse, so it leans instead of following.
        focus = centre + (mouse - centre) * 0.5f;
    }

    const auto light = getOwnColour (c, Palette::textColourId);
    g.setGradientFill (ColourGradient (light.withAlpha (opacity), focus, light.withAlpha (0.0f),
                                       focus.translated (reach * 0.5f, 0.0f), true));
    const auto corner = jlimit (2.0f, 12.0f, area.getHeight() / 3.0f);
    g.fillRoundedRectangle (area, corner);
}
