#include "look/CaptionFit.h"
#include "look/StyleSheet.h"

#include <gtest/gtest.h>

namespace CaptionFitTests
{

using namespace juce;

/** Measures with the look's own faces, as the program paints. */
class CaptionFitting : public ::testing::Test
{
protected:
    void SetUp() override { LookAndFeel::setDefaultLookAndFeel (&sheet); }
    void TearDown() override { LookAndFeel::setDefaultLookAndFeel (nullptr); }

    float widthOf (const String& text, float height) const
    {
        return font.withHeight (height).getStringWidthFloat (text);
    }

    StyleSheet sheet;
    const Font font{10.0f};
};

struct FitCase
{
    const char* text;
    float width, height;
    int lines;
    bool curtailed;
    bool shrunk; // below the largest height
};

// The boxes are those of the program's small buttons: the top bar's 18-pixel live button, a mute
// button in a 100-pixel strip, the 20-pixel slip toggle and the tempo module's sync-lock button.
TEST_F (CaptionFitting, FitsWholeTextAtTheLargestHeightThatAllows)
{
    const FitCase cases[] = {
        {"Play", 60.0f, 16.0f, 1, false, false},     // room to spare: the full height
        {"Live", 15.0f, 15.0f, 1, false, true},      // one line, smaller
        {"Mute", 22.0f, 22.0f, 1, false, true},      // one line, smaller
        {"Sync Lock", 16.0f, 16.0f, 2, false, true}, // two words on two lines
        {"Sync Lock", 23.0f, 16.0f, 2, false, true}, //
        {"Slice Trigger", 90.0f, 16.0f, 1, false, false},
        {"Resynchronise", 12.0f, 16.0f, 1, true, false}, // hopeless: its first letters, legibly
        {"enabled", 13.0f, 13.0f, 1, true, false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text + String (" in ") + String (c.width) + "x" + String (c.height));
        const auto fit = CaptionFit::fit (font, c.text, {0.0f, 0.0f, c.width, c.height}, 10.0f);

        EXPECT_EQ (fit.lines, c.lines);
        EXPECT_EQ (fit.curtailed, c.curtailed);
        EXPECT_EQ (fit.height < 10.0f, c.shrunk);
        EXPECT_GE (fit.height, CaptionFit::smallestHeight);

        if (!fit.curtailed)
        {
            EXPECT_LE (fit.height * (float) fit.lines, c.height + 0.001f) << "the lines fit the box's height";
            EXPECT_LE (widthOf (fit.first, fit.height), c.width);
            EXPECT_LE (widthOf (fit.second, fit.height), c.width);
            if (fit.height < 10.0f && fit.lines == 1)
                EXPECT_GT (widthOf (fit.first, fit.height + 0.5f), c.width) << "not smaller than needed";
        }

        EXPECT_EQ ((fit.first + " " + fit.second).trim(), String (c.text)) << "no word lost";
    }
}

TEST_F (CaptionFitting, WrapsAtTheBlankThatBalancesTheLines)
{
    const auto fit = CaptionFit::fit (font, "Deck Control Panel", {0.0f, 0.0f, 50.0f, 24.0f}, 12.0f);

    ASSERT_EQ (fit.lines, 2);
    EXPECT_EQ (fit.first, "Deck Control");
    EXPECT_EQ (fit.second, "Panel");
}

TEST_F (CaptionFitting, ListTakesTheHeightItsWidestCaptionNeeds)
{
    const StringArray names{"Deck Control", "Loop Roll", "Effects Rack", "Cues", "Scratching", "Slicer"};
    const auto height = CaptionFit::commonHeight (font, names, 62.0f, 14.7f);

    EXPECT_LT (height, 14.7f) << "the longest names need a smaller font than the button height allows";
    for (auto& name : names)
        EXPECT_LE (widthOf (name, height), 62.0f) << name;
    EXPECT_GT (widthOf ("Deck Control", height + 0.5f), 62.0f) << "as large as the widest caption allows";

    EXPECT_FLOAT_EQ (CaptionFit::commonHeight (font, {"A", "B"}, 62.0f, 14.7f), 14.7f);
    EXPECT_FLOAT_EQ (CaptionFit::commonHeight (font, {"An impossibly long module name"}, 20.0f, 14.7f),
                     CaptionFit::smallestHeight);
}

} // namespace CaptionFitTests
