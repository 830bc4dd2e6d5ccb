/*
 * Draws buttons, combo arrows, outlines and glare into small images and checks the resulting
 * pixels, along with one text helper. A test sets up a Component, drawInto runs the drawing call
 * on a transparent image, and the result is read through inkBounds, samePixels or single pixels.
 * The drawing tests share a fixture that makes a StyleSheet the default look, so a component needs
 * its size and properties set before it is drawn, but no look of its own.
 */
#include "look/PaintHelpers.h"
#include "look/StyleSheet.h"

#include <gtest/gtest.h>

#include <functional>

namespace PaintHelpersTests
{

using namespace juce;

// TearDown takes the sheet out of use as the default look before the fixture, and the sheet with
// it, is destroyed; otherwise the framework would be left with a dangling default.
class PaintHelpers : public ::testing::Test
{
protected:
    void SetUp() override { LookAndFeel::setDefaultLookAndFeel (&sheet); }
    void TearDown() override { LookAndFeel::setDefaultLookAndFeel (nullptr); }

    StyleSheet sheet;
};

Image drawInto (int w, int h, const std::function<void (Graphics&)>& draw)
{
    // The last argument clears the image to transparent, so a pixel with some alpha must come from
    // draw.
    Image image (Image::ARGB, w, h, true);
    Graphics g (image);
    draw (g);
    return image;
}

/** The box round every drawn pixel, empty when nothing is drawn. */
Rectangle<int> inkBounds (const Image& image)
{
    // The first inked pixel replaces the empty box instead of being joined to it. A union with the
    // empty box at the origin would stretch a lone pixel at 5, 5 into a box from 0, 0 to 6, 6.
    Rectangle<int> box;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 0)
                box = box.isEmpty() ? Rectangle<int> (x, y, 1, 1) : box.getUnion ({x, y, 1, 1});

    return box;
}

// Exact, with no tolerance. The size of a serves for both, so the images should be equally large.
bool samePixels (const Image& a, const Image& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}

Image buttonShape (Component& c, bool highlighted, bool on)
{
    return drawInto (c.getWidth(), c.getHeight(),
                     [&] (Graphics& g) { drawButtonShape (g, c, highlighted, false, on); });
}

TEST (PaintHelpersText, CapitaliseFirstLetterTouchesOnlyTheFirstCharacter)
{
    for (auto [in, out] : {std::pair{"volume", "Volume"},
                           {"", ""},
                           {"a", "A"},
                           {"mix Level", "Mix Level"},
                           {"Gain", "Gain"},
                           {"3 bands", "3 bands"}})
        EXPECT_EQ (capitaliseFirstLetter (in), String (out)) << in;
}

TEST_F (PaintHelpers, ButtonShapeNeedsTenPixelsEachWay)
{
    struct Case
    {
        int w, h;
        bool drawn;
    };

    // The other side is a roomy 40, so only the side of 9 or 10 decides.
    for (auto c : {Case{40, 9, false}, Case{40, 10, true}, Case{9, 40, false}, Case{10, 40, true}})
    {
        Component button;
        button.setBounds (0, 0, c.w, c.h);
        EXPECT_EQ (!inkBounds (buttonShape (button, false, true)).isEmpty(), c.drawn) << c.w << "x" << c.h;
    }
}

TEST_F (PaintHelpers, AlwaysOnCountsByPresenceAndSquareOnlyWhenTrue)
{
    const auto make = [] (const char* property, var value)
    {
        auto c = std::make_unique<Component>();
        c->setBounds (0, 0, 60, 30);

        if (property != nullptr)
            c->getProperties().set (property, value);

        return c;
    };

    auto plain = make (nullptr, {});
    auto alwaysOnFalse = make ("alwaysOn", false);
    auto squareFalse = make ("square", false);
    auto squareTrue = make ("square", true);

    EXPECT_TRUE (samePixels (buttonShape (*alwaysOnFalse, false, false), buttonShape (*plain, false, true)));
    // Shows that on and off look different, without which the match above would prove nothing.
    EXPECT_FALSE (samePixels (buttonShape (*plain, false, false), buttonShape (*plain, false, true)));

    EXPECT_TRUE (samePixels (buttonShape (*squareFalse, false, true), buttonShape (*plain, false, true)));

    // Corner size 30/3 - 2 = 8 leaves the pixel next to the corner empty; a square shape fills it.
    EXPECT_EQ (buttonShape (*plain, false, true).getPixelAt (2, 2).getAlpha(), 0);
    EXPECT_GT (buttonShape (*squareTrue, false, true).getPixelAt (2, 2).getAlpha(), 0);
}

TEST_F (PaintHelpers, ButtonShapeBrightnessAndAlphaFollowItsState)
{
    // Base: brightness 0.75 (kept at most 0.5) and alpha 0.8 (kept at most 0.6).
    struct Case
    {
        bool enabled, highlighted, on;
        float brightness, alpha;
    };

    // The alpha of 0.6 is halved to 0.3 while off and kept whole while on, whether enabled or not.
    for (auto c : {Case{false, false, false, 0.375f, 0.3f}, Case{true, false, false, 0.525f, 0.3f},
                   Case{false, false, true, 0.7f, 0.6f}, Case{true, true, true, 1.0f, 0.6f}})
    {
        Component parent, button;
        parent.setBounds (0, 0, 100, 100);
        parent.addAndMakeVisible (button);
        button.setBounds (0, 0, 60, 30);
        // Rounded corners would leave the pixel sampled at 2, 2 empty; a square shape covers it.
        button.getProperties().set ("square", true);
        button.setColour (TextButton::buttonColourId, Colour (0xcc4080c0));
        parent.setEnabled (c.enabled); // a disabled parent disables the button

        const auto centre = buttonShape (button, c.highlighted, c.on).getPixelAt (2, 2);
        EXPECT_NEAR (centre.getFloatAlpha(), c.alpha, 0.02f) << c.enabled << c.highlighted << c.on;
        // Colour is stored multiplied by alpha in 8 bits. At alpha 0.3 one step is about 1/76, or
        // 0.013 of brightness, hence the wider tolerance.
        EXPECT_NEAR (centre.getBrightness(), c.brightness, 0.04f) << c.enabled << c.highlighted << c.on;
    }
}

TEST_F (PaintHelpers, ComboArrowsSitInTheRightHandSquare)
{
    struct Case
    {
        int w, h;
        Rectangle<int> square;
    };

    // The square's side is the shorter side of the box: 40 by 20 gives x = 40 - 20 = 20, while 20
    // by 40 gives the top 20 by 20.
    for (auto c : {Case{40, 20, {20, 0, 20, 20}}, Case{20, 40, {0, 0, 20, 20}}})
    {
        Component box;
        box.setBounds (0, 0, c.w, c.h);
        const auto ink = inkBounds (drawInto (c.w, c.h, [&] (Graphics& g) { drawUpDownArrows (g, box); }));

        EXPECT_FALSE (ink.isEmpty());
        EXPECT_TRUE (c.square.contains (ink)) << ink.toString();
        EXPECT_NEAR (ink.getCentreX(), c.square.getCentreX(), 1) << ink.toString();
    }
}

TEST_F (PaintHelpers, ControlOutlineNeedsEightPixels)
{
    // One side of 7 is enough to suppress the outline.
    for (auto [w, h, drawn] : {std::tuple{7, 30, false}, {30, 7, false}, {8, 8, true}})
    {
        Component c;
        c.setBounds (0, 0, w, h);
        const auto image = drawInto (w, h, [&] (Graphics& g) { drawControlOutline (g, c); });
        EXPECT_EQ (!inkBounds (image).isEmpty(), drawn) << w << "x" << h;
    }
}

TEST_F (PaintHelpers, GlareOfACentredComponentSitsInItsMiddle)
{
    // Centre the component on the main monitor's user area (or anywhere, when there is no monitor).
    Point<int> monitorCentre;

    if (auto* display = Desktop::getInstance().getDisplays().getPrimaryDisplay())
        monitorCentre = display->userArea.getCentre();

    Component c;
    // With no parent, these bounds are screen coordinates.
    c.setBounds (Rectangle<int> (100, 60).withCentre (monitorCentre));

    const auto image = drawInto (100, 60, [&] (Graphics& g) { drawScreenGlare (g, c); });

    // The spot's alpha falls off round its centre, so the alpha-weighted middle of the ink is the spot.
    double sum = 0.0, sumX = 0.0, sumY = 0.0;

    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 100; ++x)
        {
            const auto a = (double) image.getPixelAt (x, y).getAlpha();
            sum += a;
            // Adding 0.5 uses pixel centres: equal ink in columns 49 and 50 averages to exactly
            // 50.
            sumX += a * (x + 0.5);
            sumY += a * (y + 0.5);
        }

    // Stops here if nothing was drawn, before the divisions by sum.
    ASSERT_GT (sum, 0.0);
    EXPECT_NEAR (sumX / sum, 50.0, 1.0);
    EXPECT_NEAR (sumY / sum, 30.0, 1.0);
    // getRight is exclusive, so 94 leaves 6 clear columns on the right, as on the left.
    EXPECT_TRUE (inkBounds (image).getX() >= 6 && inkBounds (image).getRight() <= 94);
}

} // namespace PaintHelpersTests
