/*
 * Feeds seed colours, saturations and contrasts to StyleSheet::setColourScheme and compares what
 * findColour then returns with colours held in tables. Derived colours go through near, which
 * forgives rounding, while fixed and fully transparent ones are compared exactly. Every test
 * builds its own sheet, so none depends on another. Where one sheet is taken through several
 * schemes, each call has to replace the colours of the scheme before it.
 */
#include "look/StyleSheet.h"

#include <gtest/gtest.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <cstdlib>
#include <vector>

namespace PaletteTests
{

using juce::Colour;

/** Colours worked out by hand from the palette rules, rounded to 8-bit channels at every step. Up
    to two units per channel come from rounding and the framework's integer blending. */
::testing::AssertionResult near (Colour actual, Colour expected)
{
    // Works in int, so a channel below the expected one gives a negative difference and cannot
    // wrap: 0x14 against 0x16 is 2 and passes, 0x14 against 0x17 is 3 and fails.
    const auto diff = [] (juce::uint8 a, juce::uint8 b) { return std::abs ((int) a - (int) b); };

    // Alpha is held to the same limit, so a colour with the right red, green and blue but the
    // wrong opacity fails.
    if (diff (actual.getAlpha(), expected.getAlpha()) <= 2 && diff (actual.getRed(), expected.getRed()) <= 2
        && diff (actual.getGreen(), expected.getGreen()) <= 2 && diff (actual.getBlue(), expected.getBlue()) <= 2)
        return ::testing::AssertionSuccess();

    // Both colours travel in the result, so EXPECT_TRUE prints them in hex as alpha, red, green,
    // blue.
    return ::testing::AssertionFailure() << "0x" << actual.toString() << " instead of 0x" << expected.toString();
}

// The arguments of one setColourScheme call and the colours the sheet must hold afterwards.
struct SchemeCase
{
    const char* what;
    juce::uint32 seed;
    float saturation, contrast;
    bool light;
    // Pairs a colour id with its expected ARGB value. The list may be partial: an id left out of a
    // row is simply not checked for that scheme.
    std::vector<std::pair<int, juce::uint32>> ids;
};

const std::vector<SchemeCase> schemeCases{
    {"start-up scheme: sky blue at brightness 0.1",
     0xff0f161a,
     1.0f,
     0.0f,
     false,
     {{10000, 0xff14181a},
      {10001, 0xff283034},
      {10002, 0xffb6c4cc},
      {10005, 0xffc0a232},
      {10006, 0xffbec7cc},
      {10007, 0xffb2bbbf},
      {10008, 0xccbec7cc},
      {10009, 0xffbfb47f},
      {10010, 0xffc0ab58},
      {10017, 0xff1c2225},
      {10020, 0xff4f5e66},
      {10021, 0xff14181a},
      {10022, 0xff0f161a},
      {10023, 0xffb0b3e4},
      {10031, 0xff3f3719},
      {10032, 0xffe3d5a3},
      {10034, 0xff050606}}},
    {"editor scheme: sea green at brightness 0.12",
     0xff0a1f13,
     1.0f,
     0.0f,
     false,
     {{10000, 0xff181f1b},
      {10001, 0xff2b3831},
      {10002, 0xffafd2be},
      {10005, 0xffc09d3a},
      {10006, 0xffc3d2ca},
      {10007, 0xffb2bfb8},
      {10009, 0xffc2b882},
      {10010, 0xffc1aa5e},
      {10017, 0xff1e2823},
      {10020, 0xff546c5e},
      {10021, 0xff171f1b},
      {10031, 0xff3f3619},
      {10032, 0xffe3d3a6},
      {10034, 0xff060807}}},
    {"light seed: brightness clamped to 0.7, saturation 0.1, contrast raises the accent",
     0xffc8e6b4,
     0.1f,
     0.2f,
     true,
     {{10000, 0xffd8e6cf},
      {10001, 0xffbfccb8},
      {10002, 0xff0a0a0a},
      {10005, 0xffb89840},
      {10006, 0xff0a0a0a},
      {10008, 0xcc0a0a0a},
      {10009, 0xff615125},
      {10010, 0xff8c7432},
      {10017, 0xff889183},
      {10020, 0xfff0ffe6},
      {10021, 0xffd8e6cf},
      {10023, 0xff7a7aaa},
      {10031, 0xfffff1cc},
      {10032, 0xff53441d},
      {10034, 0xffeefde4}}},
    {"very dark seed keeps its own background brightness; negative contrast gives a grey-gold accent",
     0xff0d0500,
     0.0f,
     -0.5f,
     false,
     {{10000, 0xff0d0d0c},
      {10001, 0xff333130},
      {10002, 0xffccc5c1},
      {10005, 0xffc0ac40},
      {10006, 0xffccc3be},
      {10020, 0xff666361},
      {10021, 0xff0d0d0c},
      {10034, 0xff030303}}},
};

TEST (StyleSheetPalette, SchemesMatchHandComputedValues)
{
    // Built outside the loop on purpose: a colour that setColourScheme failed to refresh would
    // keep the previous row's value and show up as a mismatch.
    StyleSheet sheet;

    for (auto& c : schemeCases)
    {
        SCOPED_TRACE (c.what);
        sheet.setColourScheme (Colour (c.seed), c.saturation, c.contrast);
        EXPECT_EQ (sheet.getPalette().light, c.light);

        // EXPECT keeps going after a mismatch, so one run lists every wrong id of every scheme.
        for (auto& [id, expected] : c.ids)
            EXPECT_TRUE (near (sheet.findColour (id), Colour (expected))) << "id " << id;
    }
}

TEST (StyleSheetPalette, StartsWithTheSkyBlueScheme)
{
    StyleSheet sheet;
    const Colour skyBlue (0xff87ceeb);

    // Exact equality works because both sides come from the same hue, saturation and brightness.
    // 0.1 x 255 is 25.5, which rounds to 26, the 0x1a of the first seed in schemeCases.
    EXPECT_EQ (sheet.findColour (Palette::seedColourId),
               Colour (skyBlue.getHue(), skyBlue.getSaturation(), 0.1f, skyBlue.getAlpha()));
    // The first row of schemeCases expects these same two values, so a fresh sheet has to agree
    // with an explicit call using saturation 1 and contrast 0.
    EXPECT_TRUE (near (sheet.findColour (Palette::backgroundColourId), Colour (0xff14181a)));
    EXPECT_TRUE (near (sheet.findColour (Palette::accentColourId), Colour (0xffc0a232)));
}

TEST (StyleSheetPalette, HalfBrightnessSplitsLightFromDark)
{
    // 128/255 is the first 8-bit brightness at or above one half.
    struct Case
    {
        juce::uint32 seed;
        bool light;
    };

    StyleSheet sheet;

    // 0x80 is 128/255, about 0.502, and 0x7f is 127/255, about 0.498, so each pair straddles the
    // limit by one step. The greens give the same answers as the greys because brightness looks at
    // the largest channel and not at how bright a colour seems to the eye.
    for (auto c : {Case{0xff808080, true}, Case{0xff7f7f7f, false}, Case{0xff008000, true}, Case{0xff007f00, false}})
    {
        SCOPED_TRACE (Colour (c.seed).toString().toStdString());
        sheet.setColourScheme (Colour (c.seed), 0.2f, 0.0f);

        const auto text = sheet.findColour (Palette::textColourId).getBrightness();
        // The question is put to the tinted seed, not to the seed itself, so changing the
        // saturation must not carry the brightness across one half.
        EXPECT_EQ (Palette::isLight (sheet.findColour (Palette::tintedSeedColourId)), c.light);

        if (c.light)
            EXPECT_LE (text, 0.05f); // near-black text on light schemes
        else
            EXPECT_GE (text, 0.79f); // near-white text on dark ones
    }
}

TEST (StyleSheetPalette, SaturationIsClampedBetweenTwentiethAndQuarter)
{
    StyleSheet sheet;
    const Colour seed (0xffc04040); // saturation 0.67, so the clamp shows

    // 0.1 lies inside the range and passes through. 0 and -3 are raised to 0.05, and 1 is cut to
    // 0.25.
    for (auto [asked, expected] : {std::pair{0.0f, 0.05f}, {0.1f, 0.1f}, {1.0f, 0.25f}, {-3.0f, 0.05f}})
    {
        sheet.setColourScheme (seed, asked, 0.0f);
        // Saturation is worked out again from 8-bit channels and so comes back in small steps,
        // which is why a tolerance of 0.01 replaces equality.
        EXPECT_NEAR (sheet.findColour (Palette::tintedSeedColourId).getSaturation(), expected, 0.01f) << asked;
    }
}

TEST (StyleSheetPalette, SignalColoursAreFixedAndGapsStayUnset)
{
    StyleSheet sheet;
    // A light scheme with a contrast other than zero, so a signal colour that depended on the
    // scheme would move away from its fixed value.
    sheet.setColourScheme (Colour (0xffc8e6b4), 0.1f, 0.2f);

    for (auto [id, colour] : std::initializer_list<std::pair<int, juce::uint32>>{{10024, 0xffff0000},
                                                                                 {10025, 0xff008000},
                                                                                 {10026, 0xff0000ff},
                                                                                 {10027, 0xff808080},
                                                                                 {10028, 0xffffff00},
                                                                                 {10029, 0xffadd8e6},
                                                                                 {10030, 0xffff4500},
                                                                                 {10033, 0xffffffff}})
        EXPECT_EQ (sheet.findColour (id), Colour (colour)) << id;

    // Uses isColourSpecified because findColour returns a fallback colour for an unset id, which
    // would hide the gap. An id that gains a colour has to leave this list.
    for (auto id : {10003, 10004, 10011, 10012, 10013, 10014, 10015, 10016, 10018, 10019})
        EXPECT_FALSE (sheet.isColourSpecified (id)) << id;
}

TEST (StyleSheetPalette, FrameworkColourIdsCarryThePalette)
{
    using namespace juce;
    StyleSheet sheet;
    // Alpha and all three channels are zero and the comparison below is exact, so a transparent
    // white such as 0x00ffffff would not pass.
    const Colour transparent (0x00000000);

    struct Case
    {
        juce::uint32 seed;
        float saturation, contrast;
        std::vector<std::pair<int, juce::uint32>> ids;
    };

    // The leading byte is the opacity laid over a palette colour. In the first case
    // TextButton::buttonColourId has 0x54, or 84/255, about 0.33, and buttonOnColourId has 0xa8,
    // about 0.66, over the same 4f5e66, so a pressed-in button is twice as opaque as one that is
    // off.
    const std::vector<Case> cases{
        {0xff0f161a,
         1.0f,
         0.0f,
         {{ResizableWindow::backgroundColourId, 0xff4f5e66},
          {TextEditor::highlightColourId, 0x66bec7cc},
          {TextEditor::focusedOutlineColourId, 0xffb6c4cc},
          {ListBox::backgroundColourId, 0xff050606},
          {TreeView::oddItemsColourId, 0xff282f34},
          {ComboBox::textColourId, 0xffbec7cc},
          {TabbedButtonBar::frontOutlineColourId, 0xff343e44},
          {TabbedButtonBar::frontTextColourId, 0xffc0a232},
          {PopupMenu::headerTextColourId, 0xffd0d7da},
          {PopupMenu::highlightedBackgroundColourId, 0x80b6c4cc},
          {Slider::thumbColourId, 0xff9dbccc},
          {Slider::trackColourId, 0xff819ba8},
          {Slider::rotarySliderFillColourId, 0xff656b6e},
          {Slider::textBoxTextColourId, 0xd9878e91},
          {Slider::textBoxOutlineColourId, 0xd9384348},
          {TextButton::buttonColourId, 0x544f5e66},
          {TextButton::buttonOnColourId, 0xa84f5e66},
          {MidiKeyboardComponent::whiteNoteColourId, 0xff94b0bf},
          {MidiKeyboardComponent::mouseOverKeyOverlayColourId, 0xa8c0a232},
          {HyperlinkButton::textColourId, 0xffb0b3e4},
          {Label::textColourId, 0xffbec7cc},
          {TooltipWindow::backgroundColourId, 0xff14181a}}},
        {0xffc8e6b4,
         0.1f,
         0.2f,
         {{ResizableWindow::backgroundColourId, 0xfff0ffe6},
          {TextEditor::focusedOutlineColourId, 0xff0a0a0a},
          {ListBox::backgroundColourId, 0xffeefde4},
          {DirectoryContentsDisplayComponent::textColourId, 0xffcccccc},
          {PopupMenu::headerTextColourId, 0xff505050},
          {Slider::thumbColourId, 0xffc0ccb8},
          {Slider::textBoxTextColourId, 0xd9070707},
          {TextButton::buttonColourId, 0x54f0ffe6},
          {MidiKeyboardComponent::whiteNoteColourId, 0xffb4bfac}}},
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (Colour (c.seed).toString().toStdString());
        sheet.setColourScheme (Colour (c.seed), c.saturation, c.contrast);

        for (auto& [id, expected] : c.ids)
            EXPECT_TRUE (near (sheet.findColour (id), Colour (expected))) << "id 0x" << String::toHexString (id);

        // The ids belong to different enums, and the casts give the braced list the single element
        // type it needs. These ids have to stay transparent in the dark and in the light scheme.
        for (auto id : {(int) ScrollBar::backgroundColourId, (int) ScrollBar::trackColourId,
                        (int) TabbedComponent::backgroundColourId, (int) Label::outlineColourId,
                        (int) PopupMenu::backgroundColourId})
            EXPECT_EQ (sheet.findColour (id), transparent) << "id 0x" << String::toHexString (id);
    }

    // A framework widget drawn with the sheet picks the colours up without setting any itself.
    juce::Label label;
    // The label has no parent to inherit from, so it is given the sheet directly.
    label.setLookAndFeel (&sheet);
    EXPECT_EQ (label.findColour (Label::textColourId), sheet.getPalette().text);
    // JUCE asserts when a look-and-feel is destroyed while a component still refers to it, so the
    // label lets go first.
    label.setLookAndFeel (nullptr);
}

} // namespace PaletteTests
