/*
 * Paints a play button whose look is derived afresh on each repaint from the deck's play
 * parameter, the button's position and its square-side flags. paint gets the outline from
 * framePath, fills and strokes it, then centres the icon in the box that iconBox returns. Without
 * a deck there is no parameter, and nothing is painted.
 */
#include "deck_ui/TT_PlayPauseButton.h"

#include "look/IconSet.h"
#include "look/Palette.h"
#include "turntable/Turntable.h"

using namespace juce;

namespace
{
// The base class is constructed before any constructor body runs, so the null test sits in a
// function that can be called in the initialiser. getParameter returns a reference and cannot be
// asked on a null deck.
MidiParam* playParameter (Turntable* deck)
{
    return deck != nullptr ? &deck->getParameter (Turntable::playIndex) : nullptr;
}
} // namespace

TT_PlayPauseButton::TT_PlayPauseButton (Turntable* deck) : KW_Button (playParameter (deck)) {}

Path TT_PlayPauseButton::framePath (int w, int h, int flags)
{
    const auto x = 1.0f, y = 1.0f, right = (float) w - 1.0f, bottom = (float) h - 1.0f;
    // One less than half the shorter side, to match the inset of 1: at 40 by 20 the radius is 9
    // and the frame 18 high, so its short ends are full half circles. The lower limit keeps tiny
    // sizes from giving a negative radius.
    const auto radius = (float) jmax (0, jmin (h / 2, w / 2) - 1);
    const bool squareLeft = (flags & 1) != 0, squareRight = (flags & 2) != 0;
    const bool squareTop = (flags & 4) != 0, squareBottom = (flags & 8) != 0;

    // A corner is square when either side that meets there is flagged. Flags 1 squares both left
    // corners; flags 5, left and top, leaves only the bottom right one round.
    const auto topLeft = (squareLeft || squareTop) ? 0.0f : radius;
    const auto topRight = (squareRight || squareTop) ? 0.0f : radius;
    const auto bottomRight = (squareRight || squareBottom) ? 0.0f : radius;
    const auto bottomLeft = (squareLeft || squareBottom) ? 0.0f : radius;
    constexpr auto halfPi = MathConstants<float>::halfPi;

    Path path;
    path.startNewSubPath (x + topLeft, y);
    path.lineTo (right - topRight, y);
    // JUCE measures arc angles clockwise from twelve o'clock, so the corners take successive
    // quarter turns, each starting where the line before it ends. Square corners skip the arc and
    // the lines meet.
    if (topRight > 0.0f)
        path.addCentredArc (right - topRight, y + topRight, topRight, topRight, 0.0f, 0.0f, halfPi);
    path.lineTo (right, bottom - bottomRight);
    if (bottomRight > 0.0f)
        path.addCentredArc (right - bottomRight, bottom - bottomRight, bottomRight, bottomRight, 0.0f, halfPi,
                            2.0f * halfPi);
    path.lineTo (x + bottomLeft, bottom);
    if (bottomLeft > 0.0f)
        path.addCentredArc (x + bottomLeft, bottom - bottomLeft, bottomLeft, bottomLeft, 0.0f, 2.0f * halfPi,
                            3.0f * halfPi);
    path.lineTo (x, y + topLeft);
    if (topLeft > 0.0f)
        path.addCentredArc (x + topLeft, y + topLeft, topLeft, topLeft, 0.0f, 3.0f * halfPi, 4.0f * halfPi);
    path.closeSubPath();
    return path;
}

Rectangle<float> TT_PlayPauseButton::iconBox (int w, int h) noexcept
{
    const auto o = jmax (w / 4, h / 4);
    // The side stays between 10 and 30 whatever the button's size. At 60 by 60 the margin o is 15,
    // the sum gives 30 - 30 = 0, and the limit raises it to 10.
    const auto side = jlimit (10, 30, jmin (h, w - 2 * o) - 2 * o);
    return Rectangle<float> ((float) side, (float) side).withCentre ({(float) w / 2.0f, (float) h / 2.0f});
}

void TT_PlayPauseButton::paint (Graphics& g)
{
    auto* parameter = getMidiParam();
    if (parameter == nullptr)
        return;

    updateShiftedColours();
    const auto w = getWidth(), h = getHeight();
    // The inner stroke below scales by 1 - 2 / w, which would be 0 at a width of 2 and negative at
    // 1.
    if (w < 3 || h < 3)
        return;

    const bool playing = parameter->getPlainValue() != 0.0f;
    // Shifts the hues slightly with the button's x position: at x 300 the turn is 0.026, and half
    // of that for the state colour.
    const auto b = (float) getX() * 1.3f / 15000.0f;
    const auto state =
        (playing ? findColour (Palette::signalGreenColourId) : Colour (0xFF808000)).withRotatedHue (b / 2.0f);

    const auto frame = framePath (w, h, getSquareFlags());
    const auto background = findColour (Palette::backgroundColourId);
    // The products are computed as int and only then narrowed, so they cannot overflow a byte: 210
    // becomes 1050 / 7 = 150. The alpha is kept.
    const auto dark = Colour ((uint8) (background.getRed() * 5 / 7), (uint8) (background.getGreen() * 5 / 7),
                              (uint8) (background.getBlue() * 5 / 7), background.getAlpha())
                          .withRotatedHue (b);
    g.setColour (dark);
    g.fillPath (frame);
    g.strokePath (frame, PathStrokeType (0.7f));

    auto top = findColour (Palette::contrastColourId).withRotatedHue (b).interpolatedWith (state, 0.5f);
    auto bottom = dark.interpolatedWith (state, 0.5f);
    if (isMouseOver (true))
    {
        top = top.withBrightness (jmin (1.0f, top.getBrightness() * 1.5f));
        bottom = bottom.withBrightness (jmin (1.0f, bottom.getBrightness() * 1.5f));
    }
    g.setGradientFill (ColourGradient (top, 0.0f, 0.0f, bottom, 0.0f, (float) h, false));
    // Shrinks the outline around the middle so that this wider stroke lies about one pixel further
    // in: at a width of 40 the edges at 1 and 39 move to 1.95 and 38.05.
    g.strokePath (frame, PathStrokeType (1.7f),
                  AffineTransform::scale (1.0f - 2.0f / (float) w, 1.0f - 2.0f / (float) h).translated (1.0f, 1.0f));

    auto* icons = dynamic_cast<IconSet*> (&getLookAndFeel());
    auto* icon = icons != nullptr ? icons->getIcon (playing ? IconPosition::play : IconPosition::pause) : nullptr;
    if (icon == nullptr || icon->getPath().isEmpty())
        return;

    // The icon's path goes into a local drawable, so the state colours are set without recolouring
    // the look-and-feel's own icon.
    DrawablePath picture;
    picture.setPath (icon->getPath());
    picture.setFill (state.withBrightness (jmin (1.0f, state.getBrightness() * 1.4f)));
    picture.setStrokeFill (state.withMultipliedBrightness (0.7f));
    picture.setStrokeType (PathStrokeType (1.0f));
    picture.drawWithin (g, iconBox (w, h), RectanglePlacement::centred, 1.0f);
}
