/*
 * Checks who keeps the shared typefaces alive and which of the two faces a font receives. Sheets
 * hold the faces jointly through getSharedTypefaces, and they are released with the last holder
 * and built again on demand. Typefaces are compared by pointer, so equality means the same object
 * and not a similar one.
 */
#include "look/StyleSheet.h"

#include <gtest/gtest.h>

#include <memory>

namespace TypefacesTests
{

using juce::Font;

TEST (StyleSheetTypefaces, SecondSheetSharesAndThirdRebuilds)
{
    // A weak pointer watches without owning. A shared_ptr kept here would hold the faces alive and
    // make the later expiry check fail.
    std::weak_ptr<StyleSheet::Typefaces> firstFaces;

    {
        auto first = std::make_unique<StyleSheet>();
        firstFaces = StyleSheet::getSharedTypefaces();
        auto second = std::make_unique<StyleSheet>();

        // The pointer from lock is a temporary that goes at the end of the statement, so it does
        // not prolong the faces' life.
        EXPECT_EQ (StyleSheet::getSharedTypefaces(), firstFaces.lock());
        EXPECT_EQ (first->getTypefaceForFont (Font (12.0f)), second->getTypefaceForFont (Font (12.0f)));

        // Destroys the sheet that was made first, which shows that ownership is shared and does
        // not rest with the creator.
        first.reset();
        EXPECT_FALSE (firstFaces.expired()) << "the second sheet still holds the faces";
    }

    // Holds just while no sheet from elsewhere is alive and nobody else keeps the shared pointer.
    EXPECT_TRUE (firstFaces.expired()) << "the faces die with the last sheet";

    StyleSheet third;
    const auto rebuilt = StyleSheet::getSharedTypefaces();
    // ASSERT stops the test here, since the next checks dereference the pointer.
    ASSERT_NE (rebuilt, nullptr);
    EXPECT_NE (rebuilt->regular, nullptr);
    EXPECT_NE (rebuilt->italic, nullptr);
    EXPECT_EQ (third.getTypefaceForFont (Font (12.0f)), rebuilt->regular);
}

TEST (StyleSheetTypefaces, ItalicOrObliqueStylesGetTheItalicFace)
{
    StyleSheet sheet;
    const auto faces = StyleSheet::getSharedTypefaces();

    struct Case
    {
        const char* style;
        bool italic;
    };

    // Case is ignored, and the style word must stand whole: "bold oblique" counts as italic,
    // "Italics" does not. Weight has no influence, so "Bold" gets the upright face.
    for (auto c : {Case{"Regular", false}, Case{"Bold", false}, Case{"Italic", true}, Case{"Bold Italic", true},
                   Case{"bold oblique", true}, Case{"Semibold", false}, Case{"Italics", false}})
    {
        const Font font ("Any Family", c.style, 14.0f);
        EXPECT_EQ (sheet.getTypefaceForFont (font), c.italic ? faces->italic : faces->regular) << c.style;
    }
}

TEST (StyleSheetTypefaces, FacesAreOneFamilyUprightAndItalic)
{
    // No sheet exists in this test, so this pointer is what keeps the faces alive to its end.
    const auto faces = StyleSheet::getSharedTypefaces();
    ASSERT_NE (faces->regular, nullptr);
    ASSERT_NE (faces->italic, nullptr);

    EXPECT_EQ (faces->regular->getName(), faces->italic->getName());
    EXPECT_FALSE (faces->regular->getStyle().containsIgnoreCase ("italic")) << faces->regular->getStyle();
    EXPECT_TRUE (faces->italic->getStyle().containsIgnoreCase ("italic")) << faces->italic->getStyle();

    // Real outlines: an upright "l" is a vertical stroke, the italic one leans, so its box is wider.
    juce::Path upright, slanted;
    const auto glyphFor = [] (juce::Typeface& face)
    {
        juce::Array<int> glyphs;
        juce::Array<float> offsets;
        face.getGlyphPositions ("l", glyphs, offsets);
        // Taking the first element of an empty array would give 0, itself a valid glyph number, so
        // -1 marks a letter without a glyph.
        return glyphs.isEmpty() ? -1 : glyphs.getFirst();
    };

    ASSERT_TRUE (faces->regular->getOutlineForGlyph (glyphFor (*faces->regular), upright));
    ASSERT_TRUE (faces->italic->getOutlineForGlyph (glyphFor (*faces->italic), slanted));
    // As an example, a stroke 0.1 wide and 0.7 tall that leans 0.2 per unit of height fills a box
    // 0.1 + 0.14 = 0.24 wide, well over 1.5 times the upright one.
    EXPECT_GT (slanted.getBounds().getWidth(), upright.getBounds().getWidth() * 1.5f);
}

TEST (StyleSheetTypefaces, DefaultFontsUseTheUprightFace)
{
    StyleSheet sheet;
    juce::LookAndFeel::setDefaultLookAndFeel (&sheet);

    const auto faces = StyleSheet::getSharedTypefaces();
    EXPECT_EQ (Font (15.0f).getTypefacePtr(), faces->regular);
    EXPECT_EQ (Font (15.0f, Font::bold).getTypefacePtr(), faces->regular);
    EXPECT_EQ (Font (15.0f, Font::italic).getTypefacePtr(), faces->italic);

    // The default is global to the process and must not outlive the local sheet. The checks above
    // use EXPECT, so this is reached even after a failure.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

} // namespace TypefacesTests
