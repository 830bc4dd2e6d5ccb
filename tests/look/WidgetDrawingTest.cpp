/*
 * Renders widgets, and single draw methods of StyleSheet, into images in memory and judges the
 * pixels. There are two routes: drawUnclipped with countInk finds drawing that leaves its area,
 * while paintWhole with samePixels, maxAlpha or pixelsNear checks how a widget looks. Images from
 * drawUnclipped are shifted by the margin, whereas those from paintWhole use the widget's own
 * coordinates. The fixture makes its sheet the default look-and-feel for the length of each test.
 */
#include "look/StyleSheet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace WidgetDrawingTests
{

using namespace juce;

// Width in pixels of the free border. drawUnclipped and countInk must agree on it, and drawing
// that lands wholly beyond it falls off the image and is not counted.
constexpr int margin = 6;

/** The sheet is the default look-and-feel, as in the program, so widgets find it by themselves. */
class StyleSheetWidgets : public ::testing::Test
{
protected:
    void SetUp() override { LookAndFeel::setDefaultLookAndFeel (&sheet); }
    // Runs before the fixture's members are destroyed, so the global default never points at a
    // dead sheet.
    void TearDown() override { LookAndFeel::setDefaultLookAndFeel (nullptr); }

    // GoogleTest builds a new fixture for each test, so a scheme set in one does not reach the
    // next.
    StyleSheet sheet;
};

/** Draws without any clip into an image with a free margin round the w x h area, so that anything
    drawn outside the area shows up in the margin. */
Image drawUnclipped (int w, int h, const std::function<void (Graphics&)>& draw)
{
    // The last argument clears the image to transparent, which lets countInk treat any alpha above
    // zero as drawn. An 80 x 24 area gives a 92 x 36 image.
    Image image (Image::ARGB, w + 2 * margin, h + 2 * margin, true);
    Graphics g (image);
    // Moves the origin without setting a clip, so the drawing code sees its area start at (0, 0)
    // and can still reach the border.
    g.setOrigin ({margin, margin});
    draw (g);
    return image;
}

/** A component painted the way its parent would paint it (with its children and its clip). */
Image paintWhole (Component& c)
{
    // Exactly as large as the component, so overflow is cut off here and has to be looked for with
    // drawUnclipped.
    Image image (Image::ARGB, c.getWidth(), c.getHeight(), true);
    Graphics g (image);
    // The true flag ignores the component's own alpha level. Children are painted as well, which
    // matters for widgets that show their text through a child.
    c.paintEntireComponent (g, true);
    return image;
}

// Counts of touched pixels, not of their strength: a faint pixel weighs as much as an opaque one.
struct Ink
{
    int inside = 0, outside = 0;
};

Ink countInk (const Image& image, int w, int h)
{
    Ink ink;
    const Image::BitmapData data (image, Image::BitmapData::readOnly);

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (data.getPixelColour (x, y).getAlpha() > 0)
            {
                // The ranges are half open. With w = 80 the inside columns are 6 to 85, and column
                // 86 already counts as outside.
                const bool in = x >= margin && x < margin + w && y >= margin && y < margin + h;
                // The conditional yields the counter itself and not a copy, so the increment lands
                // in the chosen field.
                ++(in ? ink.inside : ink.outside);
            }

    return ink;
}

// Exact comparison with no tolerance, meant for two pictures rendered in the same way within one
// run. Different sizes count as different pictures.
bool samePixels (const Image& a, const Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}

// The strongest opacity found, from 0 to 255. A blank image gives 0, so the result also tells
// whether anything was drawn.
int maxAlpha (const Image& image)
{
    int alpha = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            alpha = jmax (alpha, (int) image.getPixelAt (x, y).getAlpha());

    return alpha;
}

int pixelsNear (const Image& image, Colour target, int tolerance)
{
    int count = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto c = image.getPixelAt (x, y);

            // Pixels with alpha 200 or less are skipped, so faint fills and soft edges do not
            // count as a match. The tolerance applies to each channel: gold 0xffd700 with 10
            // accepts red from 245, green from 205 to 225 and blue up to 10.
            if (c.getAlpha() > 200 && std::abs (c.getRed() - target.getRed()) <= tolerance
                && std::abs (c.getGreen() - target.getGreen()) <= tolerance
                && std::abs (c.getBlue() - target.getBlue()) <= tolerance)
                ++count;
        }

    return count;
}

/** A slider of a given style with no text box, laid out at its size. */
std::unique_ptr<Slider> makeSlider (Slider::SliderStyle style, int w, int h)
{
    auto slider = std::make_unique<Slider> (style, Slider::NoTextBox);
    slider->setRange (0.0, 1.0);

    // Two-value styles carry a minimum and a maximum instead of one position.
    // TwoValueSlidersShowTheirRangeAlongTheirLength relies on 0.25 and 0.75, with 0.5 between them
    // and 0.1 outside.
    if (style == Slider::TwoValueHorizontal || style == Slider::TwoValueVertical)
        slider->setMinAndMaxValues (0.25, 0.75, dontSendNotification);
    else
        slider->setValue (0.4, dontSendNotification);

    // Sizing the slider lays out its track, without which getPositionOfValue would have no length
    // to work with.
    slider->setBounds (0, 0, w, h);
    return slider;
}

TEST_F (StyleSheetWidgets, NothingDrawsOutsideItsBounds)
{
    struct Case
    {
        const char* what;
        // A factory instead of a finished widget, so each component is created when its turn comes
        // and destroyed before the next one.
        std::function<std::unique_ptr<Component>()> make;
    };

    const auto button = [] (bool on)
    {
        auto b = std::make_unique<TextButton> ("Play");
        b->setToggleState (on, dontSendNotification);
        // The position is deliberately not zero: painting works in local coordinates, so 5 and 7
        // must not shift the drawing.
        b->setBounds (5, 7, 80, 24);
        return b;
    };

    const auto toggle = [] (bool on)
    {
        auto b = std::make_unique<ToggleButton> ("Loop");
        b->setToggleState (on, dontSendNotification);
        b->setBounds (0, 0, 80, 20);
        return b;
    };

    const std::vector<Case> cases{
        {"text button", [&] { return button (false); }},
        {"text button on", [&] { return button (true); }},
        {"toggle off", [&] { return toggle (false); }},
        {"toggle on", [&] { return toggle (true); }},
        {"drawable button",
         [this]
         {
             auto b = std::make_unique<DrawableButton> ("icon", DrawableButton::ImageFitted);
             // The button keeps its own copy of the icon, so the sheet's drawable is not handed
             // over.
             b->setImages (&sheet.playIcon);
             b->setBounds (0, 0, 30, 30);
             return b;
         }},
        {"label",
         []
         {
             auto l = std::make_unique<Label> ("password", "secret");
             l->setBounds (0, 0, 80, 20);
             return l;
         }},
        {"text editor",
         []
         {
             auto e = std::make_unique<TextEditor>();
             e->setBounds (0, 0, 100, 24);
             e->setText ("typed");
             return e;
         }},
        {"combo box",
         []
         {
             auto c = std::make_unique<ComboBox>();
             c->addItem ("One", 1);
             c->setSelectedId (1);
             c->setBounds (30, 40, 100, 24);
             return c;
         }},
        {"horizontal slider", [] { return makeSlider (Slider::LinearHorizontal, 120, 24); }},
        {"vertical slider", [] { return makeSlider (Slider::LinearVertical, 24, 120); }},
        {"two-value horizontal slider", [] { return makeSlider (Slider::TwoValueHorizontal, 120, 24); }},
        {"two-value vertical slider", [] { return makeSlider (Slider::TwoValueVertical, 24, 120); }},
        {"vertical scroll bar",
         []
         {
             auto s = std::make_unique<ScrollBar> (true);
             s->setRangeLimits (0.0, 100.0);
             // The second argument is a length, so the thumb covers 20 to 50 of the 0 to 100
             // range.
             s->setCurrentRange (20.0, 30.0);
             s->setBounds (0, 0, 10, 100);
             return s;
         }},
        {"horizontal scroll bar",
         []
         {
             auto s = std::make_unique<ScrollBar> (false);
             s->setRangeLimits (0.0, 100.0);
             s->setCurrentRange (60.0, 30.0);
             s->setBounds (0, 0, 100, 10);
             return s;
         }},
        {"table header",
         []
         {
             auto t = std::make_unique<TableHeaderComponent>();
             t->addColumn ("name", 1, 90);
             t->addColumn ("User_Name", 2, 90);
             // Sorting by the second column, backwards, brings the sort mark into the drawing that
             // is checked.
             t->setSortColumnId (2, false);
             t->setBounds (0, 0, 180, 24);
             return t;
         }},
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto component = c.make();
        const auto image = drawUnclipped (component->getWidth(), component->getHeight(),
                                          [&] (Graphics& g)
                                          {
                                              // Calls paint directly, because paintEntireComponent
                                              // would clip to the bounds and hide the very
                                              // overflow being looked for. Child components are
                                              // therefore not part of this check.
                                              component->paint (g);
                                              component->paintOverChildren (g);
                                          });
        const auto ink = countInk (image, component->getWidth(), component->getHeight());
        // Without this check, a method that drew nothing at all would pass the test for staying
        // inside.
        EXPECT_GT (ink.inside, 0);
        EXPECT_EQ (ink.outside, 0);
    }
}

TEST_F (StyleSheetWidgets, DirectDrawingStaysInsideItsArea)
{
    // The sliders and the header are declared before the cases because the lambdas hold references
    // to them.
    auto horizontal = makeSlider (Slider::LinearHorizontal, 120, 24);
    auto vertical = makeSlider (Slider::LinearVertical, 24, 120);
    TableHeaderComponent header;
    header.setBounds (0, 0, 120, 24);

    struct Case
    {
        const char* what;
        int w, h;
        std::function<void (Graphics&)> draw;
    };

    const std::vector<Case> cases{
        {"popup menu background", 120, 80, [&] (Graphics& g) { sheet.drawPopupMenuBackground (g, 120, 80); }},
        {"popup menu section header", 120, 20,
         [&] (Graphics& g) {
             sheet.drawPopupMenuSectionHeader (g, {0, 0, 120, 20}, "Section");
         }},
        {"popup menu item", 120, 22,
         [&] (Graphics& g) {
             // The flags describe an active, highlighted and ticked item that is neither a
             // separator nor the owner of a submenu. With the shortcut text, this puts many parts
             // of an item into one drawing.
             sheet.drawPopupMenuItem (g, {0, 0, 120, 22}, false, true, true, true, false, "Item", "Ctrl+I", nullptr,
                                      nullptr);
         }},
        {"tree open box", 16, 16,
         [&] (Graphics& g) {
             sheet.drawTreeviewPlusMinusBox (g, {0, 0, 16, 16}, Colours::black, true, false);
         }},
        {"tree closed box", 16, 16,
         [&] (Graphics& g) {
             sheet.drawTreeviewPlusMinusBox (g, {0, 0, 16, 16}, Colours::white, false, true);
         }},
        {"corner resizer", 16, 16, [&] (Graphics& g) { sheet.drawCornerResizer (g, 16, 16, false, false); }},
        {"resizable frame", 100, 80, [&] (Graphics& g) { sheet.drawResizableFrame (g, 100, 80, BorderSize<int> (4)); }},
        {"resizable frame open on one side", 100, 80,
         [&] (Graphics& g) { sheet.drawResizableFrame (g, 100, 80, BorderSize<int> (0, 4, 4, 4)); }},
        {"table header background", 120, 24, [&] (Graphics& g) { sheet.drawTableHeaderBackground (g, header); }},
        {"sorted table column", 90, 24,
         [&] (Graphics& g) {
             sheet.drawTableHeaderColumn (g, header, "level", 1, 90, 24, false, false,
                                          TableHeaderComponent::sortedForwards);
         }},
        {"horizontal slider track", 120, 24,
         [&] (Graphics& g) {
             // The track runs from 12 to 108 of the 120 pixels, leaving 12 at either end.
             sheet.drawLinearSliderBackground (g, 12, 0, 96, 24, 40.0f, 0.0f, 0.0f, Slider::LinearHorizontal,
                                               *horizontal);
         }},
        {"horizontal slider thumb", 120, 24,
         [&] (Graphics& g)
         {
             // 0 and 120 are the edges of the whole widget and lie beyond the track's 12 to 108,
             // so the thumb has to stay inside even for positions off the track.
             for (auto pos : {0.0f, 60.0f, 120.0f})
                 sheet.drawLinearSliderThumb (g, 12, 0, 96, 24, pos, 0.0f, 0.0f, Slider::LinearHorizontal, *horizontal);
         }},
        {"vertical slider track", 24, 120,
         [&] (Graphics& g) {
             sheet.drawLinearSliderBackground (g, 0, 12, 24, 96, 40.0f, 0.0f, 0.0f, Slider::LinearVertical, *vertical);
         }},
        {"vertical slider thumb", 24, 120,
         [&] (Graphics& g)
         {
             // The three position arguments stay at 0 here and the slider's own value changes
             // instead, so both ends and the middle are tried through the slider.
             for (auto value : {0.0, 0.5, 1.0})
             {
                 vertical->setValue (value, dontSendNotification);
                 sheet.drawLinearSliderThumb (g, 0, 12, 24, 96, 0.0f, 0.0f, 0.0f, Slider::LinearVertical, *vertical);
             }
         }},
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto ink = countInk (drawUnclipped (c.w, c.h, c.draw), c.w, c.h);
        EXPECT_GT (ink.inside, 0);
        EXPECT_EQ (ink.outside, 0);
    }
}

TEST_F (StyleSheetWidgets, TabButtonWidthsStayBetweenTwoAndEightDepths)
{
    TabbedButtonBar bar (TabbedButtonBar::TabsAtTop);

    struct Case
    {
        const char* text;
        int depth;
        int expected; // 0: only bounded
    };

    // Widths are limited to between two and eight times the depth, plus a fixed 20. At depth 20
    // that is 60 to 180, and at depth 30 the lower limit is 80. A text of spaces gets the same
    // width as an empty one.
    const std::vector<Case> cases{
        {"", 20, 2 * 20 + 20},
        {"   ", 20, 2 * 20 + 20},
        {"A tab name far too long to fit any tab of the bar at all", 20, 8 * 20 + 20},
        {"", 30, 2 * 30 + 20},
        {"Effects and sampler", 20, 0},
    };

    for (auto& c : cases)
    {
        // Empties the bar first, so index 0 is the tab added for this case.
        bar.clearTabs();
        bar.addTab ("tab", Colours::grey, -1);
        auto* tab = bar.getTabButton (0);
        ASSERT_NE (tab, nullptr);
        tab->setButtonText (c.text);
        const auto width = sheet.getTabButtonBestWidth (*tab, c.depth);

        if (c.expected > 0)
        {
            EXPECT_EQ (width, c.expected) << '"' << c.text << '"';
        }
        else
        {
            // The exact width depends on the font, so the check is just that it lies strictly
            // between the limits, which shows that the text was measured and not clamped.
            EXPECT_GT (width, 2 * c.depth + 20) << c.text;
            EXPECT_LT (width, 8 * c.depth + 20) << c.text;
        }
    }
}

TEST_F (StyleSheetWidgets, ButtonFontsFollowTheButtonHeight)
{
    TextButton button;

    // The font is 0.7 of the button height, capped at 16. Height 22 gives 15.4 and is still below
    // the cap, while 23 would give 16.1 and is cut to 16.
    for (auto [height, expected] : {std::pair{10, 7.0f}, {20, 14.0f}, {22, 15.4f}, {23, 16.0f}, {60, 16.0f}})
        EXPECT_FLOAT_EQ (sheet.getTextButtonFont (button, height).getHeight(), expected) << height;
}

TEST_F (StyleSheetWidgets, ScrollBarsAreTenWideAndAZeroThumbIsNotDrawn)
{
    Viewport viewport;
    // A viewport with no thickness of its own takes it from the default look-and-feel, here the
    // fixture's sheet.
    EXPECT_EQ (viewport.getScrollBarThickness(), 10);

    ScrollBar bar (true);
    bar.setBounds (0, 0, 10, 100);
    // Both pictures start the thumb at 20 and differ in its length alone, 40 here and 0 in the
    // next.
    const auto withThumb = drawUnclipped (
        10, 100, [&] (Graphics& g) { sheet.drawScrollbar (g, bar, 0, 0, 10, 100, true, 20, 40, false, false); });
    const auto noThumb = drawUnclipped (
        10, 100, [&] (Graphics& g) { sheet.drawScrollbar (g, bar, 0, 0, 10, 100, true, 20, 0, false, false); });

    EXPECT_EQ (maxAlpha (withThumb), 255);
    // 0x19 is 25 of 255, about a tenth, so any visible part of a thumb would exceed it.
    EXPECT_LE (maxAlpha (noThumb), 0x19) << "only the track's shade";
    EXPECT_GT (pixelsNear (withThumb, sheet.getPalette().control, 8), 0);
}

TEST_F (StyleSheetWidgets, PasswordLabelsAreAlwaysMasked)
{
    struct Case
    {
        const char* name;
        const char* text;
        bool masked;
    };

    // The label's name decides and its text does not. "password" may stand anywhere in the name in
    // any case, and the last case shows that the same word as text under an empty name stays
    // readable.
    for (auto c :
         {Case{"password", "secret1", true}, Case{"Password2", "my password", true},
          Case{"confirmPASSWORD", "Pa55word", true}, Case{"email", "secret1", false}, Case{"", "password", false}})
    {
        SCOPED_TRACE (c.name);
        Label label (c.name, c.text);
        label.setBounds (0, 0, 120, 24);

        // One asterisk per character, spaces included: "my password" becomes eleven of them.
        const String masked = String::repeatedString ("*", String (c.text).length());
        EXPECT_EQ (StyleSheet::getTextToDraw (label, c.text), c.masked ? masked : String (c.text));

        // A label with a neutral name that holds the expected text outright, so the picture is
        // checked as well as the string from getTextToDraw.
        Label reference ("reference", c.masked ? masked : String (c.text));
        reference.setBounds (0, 0, 120, 24);
        Label clear ("reference", c.text);
        clear.setBounds (0, 0, 120, 24);

        const auto drawn = paintWhole (label);
        EXPECT_TRUE (samePixels (drawn, paintWhole (reference)));
        // Guards the comparison above: a masked label must also differ from the readable one,
        // which rules out a label that draws no text at all.
        EXPECT_EQ (samePixels (drawn, paintWhole (clear)), !c.masked);
    }
}

TEST_F (StyleSheetWidgets, PasswordTextEditorsAreMaskedFromTheFirstPaint)
{
    // A password character of 0 means that the editor shows its text as typed.
    const auto editorWith = [] (const String& name, juce_wchar passwordCharacter)
    {
        auto editor = std::make_unique<TextEditor> (name, passwordCharacter);
        editor->setBounds (0, 0, 120, 24);
        editor->setText ("hunter2");
        return editor;
    };

    auto password = editorWith ("loginPassword", 0);
    auto reference = editorWith ("reference", '*');
    auto plain = editorWith ("email", 0);

    // Painted before the mask character is read, so the very first picture has to be masked
    // already and not just the ones after it.
    const auto drawn = paintWhole (*password);
    EXPECT_EQ (password->getPasswordCharacter(), (juce_wchar) '*');
    EXPECT_TRUE (samePixels (drawn, paintWhole (*reference)));

    EXPECT_FALSE (samePixels (paintWhole (*plain), drawn));
    EXPECT_EQ (plain->getPasswordCharacter(), (juce_wchar) 0);

    auto dotted = editorWith ("password", 0x2022);
    // The picture is thrown away. Painting is what could replace the mask character, so it has to
    // happen before the check.
    paintWhole (*dotted);
    EXPECT_EQ (dotted->getPasswordCharacter(), (juce_wchar) 0x2022) << "an owner's own mask character stays";
}

TEST_F (StyleSheetWidgets, TextButtonsUnderTwelvePixelsShowNoText)
{
    struct Case
    {
        int w, h;
        bool text;
    };

    // One short side is enough to drop the text: 11 wide fails despite a height of 30, and so does
    // 11 high despite a width of 40.
    for (auto c : {Case{11, 30, false}, Case{40, 11, false}, Case{40, 30, true}})
    {
        // The second button has the same size and shape but no label, so any difference between
        // the two pictures comes from the text.
        TextButton labelled ("Go"), empty;
        labelled.setBounds (0, 0, c.w, c.h);
        empty.setBounds (0, 0, c.w, c.h);

        const auto drawn = paintWhole (labelled);
        EXPECT_GT (maxAlpha (drawn), 0) << c.w << "x" << c.h << ": the shape is drawn";
        EXPECT_EQ (samePixels (drawn, paintWhole (empty)), !c.text) << c.w << "x" << c.h;
    }
}

TEST_F (StyleSheetWidgets, TogglesAreGoldWhenOnAndFaintWhenOff)
{
    // One dark and one light seed, because the gold has to stay the same in both while the rest of
    // the palette changes.
    for (auto scheme : {0xff0f161au, 0xffc8e6b4u})
    {
        sheet.setColourScheme (Colour (scheme), 0.2f, 0.0f);

        ToggleButton toggle ("Loop");
        toggle.setBounds (0, 0, 80, 20);

        toggle.setToggleState (true, dontSendNotification);
        EXPECT_GT (pixelsNear (paintWhole (toggle), Colour (0xffffd700), 10), 0);

        toggle.setToggleState (false, dontSendNotification);
        const auto off = paintWhole (toggle);
        // The tolerance is wider than for the on state, which makes this check stricter: not even
        // a rough gold may remain.
        EXPECT_EQ (pixelsNear (off, Colour (0xffffd700), 40), 0);
        EXPECT_GT (maxAlpha (off), 0);
        // 0x54 is 84 of 255, about a third opacity, and this limit covers everything the toggle
        // draws when off.
        EXPECT_LE (maxAlpha (off), 0x54);
    }
}

TEST_F (StyleSheetWidgets, DisabledTextEditorShowsPanelAndHalfOutline)
{
    TextEditor enabled, disabled;
    enabled.setBounds (0, 0, 60, 20);
    disabled.setBounds (0, 0, 60, 20);
    disabled.setEnabled (false);

    const auto& palette = sheet.getPalette();
    const auto on = paintWhole (enabled);
    const auto off = paintWhole (disabled);

    // (30, 10) is the centre of the 60 x 20 editor. Both editors are empty, so the pixel shows the
    // bare fill and can be compared exactly.
    EXPECT_EQ (on.getPixelAt (30, 10), palette.background);
    EXPECT_EQ (off.getPixelAt (30, 10), palette.panel);

    // Outline over the fill: full control colour when enabled, half of it when disabled.
    const auto halfOutline = palette.panel.overlaidWith (palette.control.withAlpha (0.5f));
    // Column 0 at half height lies on the left outline, away from the corners where two edges
    // meet.
    const auto edge = off.getPixelAt (0, 10);
    EXPECT_EQ (on.getPixelAt (0, 10), palette.control);
    // Integer blending can round differently in the renderer and in overlaidWith, hence two units
    // of leeway per channel.
    EXPECT_NEAR (edge.getRed(), halfOutline.getRed(), 2);
    EXPECT_NEAR (edge.getGreen(), halfOutline.getGreen(), 2);
    EXPECT_NEAR (edge.getBlue(), halfOutline.getBlue(), 2);
}

TEST_F (StyleSheetWidgets, TwoValueSlidersShowTheirRangeAlongTheirLength)
{
    for (auto style : {Slider::TwoValueHorizontal, Slider::TwoValueVertical})
    {
        const bool vertical = style == Slider::TwoValueVertical;
        // 200 long and 30 across in both directions, so the same positions and the same middle of
        // 15 serve either style.
        auto slider = makeSlider (style, vertical ? 30 : 200, vertical ? 200 : 30);
        const auto image = paintWhole (*slider);

        // Positions are in the slider's own coordinates. They index the image directly because
        // paintWhole adds no margin.
        const auto inRange = (float) slider->getPositionOfValue (0.5);
        const auto outside = (float) slider->getPositionOfValue (0.1);
        const auto at = [&] (float along)
        { return vertical ? image.getPixelAt (15, (int) along) : image.getPixelAt ((int) along, 15); };

        // Asks for at least 41 more units of alpha out of 255, so the chosen range stands out
        // clearly from the bare track.
        EXPECT_GT (at (inRange).getAlpha(), at (outside).getAlpha() + 40) << (vertical ? "vertical" : "horizontal");
        EXPECT_GT (at (outside).getAlpha(), 0) << "the track runs the whole length";
    }
}

TEST_F (StyleSheetWidgets, TableHeadersCapitaliseAndMarkTheSortOrder)
{
    TableHeaderComponent header;
    header.setBounds (0, 0, 120, 24);

    const auto column = [&] (const String& name, int flags)
    {
        return drawUnclipped (120, 24,
                              [&] (Graphics& g)
                              { sheet.drawTableHeaderColumn (g, header, name, 1, 120, 24, false, false, flags); });
    };

    // An underscore ends the title: "User_Name" is drawn exactly like "User".
    EXPECT_TRUE (samePixels (column ("User_Name", 0), column ("User", 0)));
    EXPECT_TRUE (samePixels (column ("level", 0), column ("Level", 0)));
    // The counter-check to the two above: it proves that titles really reach the picture, since
    // blank columns would all be equal.
    EXPECT_FALSE (samePixels (column ("level", 0), column ("Level meter", 0)));

    const auto accent = sheet.getPalette().accent;
    const auto up = column ("level", TableHeaderComponent::sortedForwards);
    const auto down = column ("level", TableHeaderComponent::sortedBackwards);
    // The accent must be absent without a sort flag, so that finding it below can be put down to
    // the sort mark.
    EXPECT_EQ (pixelsNear (column ("level", 0), accent, 6), 0);
    EXPECT_GT (pixelsNear (up, accent, 6), 0);
    EXPECT_GT (pixelsNear (down, accent, 6), 0);
    EXPECT_FALSE (samePixels (up, down));
}

TEST_F (StyleSheetWidgets, IconButtonsRecolourTheirImageAgainstTheBackground)
{
    // Start-up scheme: background brightness 26/255, so b = 0.432.
    struct Case
    {
        bool on;
        float fill, stroke;
    };

    // Switching on raises both brightnesses, the fill from 0.546 to 0.659 and the stroke from
    // 0.237 to 0.327. The icon's own green has a brightness of 128/255, about 0.50, so neither
    // fill value is the unchanged one.
    for (auto c : {Case{false, 0.546f, 0.237f}, Case{true, 0.659f, 0.327f}})
    {
        DrawableButton button ("icon", DrawableButton::ImageFitted);
        button.setImages (&sheet.playIcon);
        button.setBounds (0, 0, 30, 30);
        button.setToggleState (c.on, dontSendNotification);
        // The recolouring happens while painting, so the image must not be inspected before this
        // call.
        paintWhole (button);

        // This is the button's own copy. The cast gives null for any other kind of drawable, and
        // the assertion then stops before the pointer is used.
        auto* image = dynamic_cast<DrawablePath*> (button.getNormalImage());
        ASSERT_NE (image, nullptr);
        EXPECT_NEAR (image->getFill().colour.getBrightness(), c.fill, 0.01f) << c.on;
        // Just the brightness may change: the hue still has to match the sheet's icon.
        EXPECT_NEAR (image->getFill().colour.getHue(), sheet.playIcon.getFill().colour.getHue(), 0.01f);
        EXPECT_NEAR (image->getStrokeFill().colour.getBrightness(), c.stroke, 0.01f) << c.on;
        EXPECT_FLOAT_EQ (image->getStrokeType().getStrokeThickness(), 1.5f);
        // If painting changed the shared icon, the next case and every other button made from it
        // would start from an altered colour.
        EXPECT_EQ (sheet.playIcon.getFill().colour, Colour (0xff008000)) << "the sheet's own icon is left alone";
    }
}

} // namespace WidgetDrawingTests
