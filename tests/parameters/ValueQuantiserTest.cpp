#include "parameters/ValueQuantiser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

namespace ValueQuantiserTests
{

using namespace ValueQuantiser;

TEST (ValueQuantiser, QuantiseValueFollowsTheRuleOfEveryBeatType)
{
    struct Case
    {
        double input;
        int type;
        double expected;
    };

    const Case cases[] = {
        {0.5, 0, 0.5},                         // none: unchanged
        {-0.3, 0, -0.3},      {1.0, 2, 0.75},  // dotted
        {1.2, 2, 1.5},                         // above 1.1 x the power: the next power is dotted
        {0.5, 2, 0.375},      {3.0, 3, 4.0},   // straight: log2 3 = 1.58 rounds to 2
        {2.8, 3, 2.0},                         // log2 2.8 = 1.49 rounds to 1
        {0.7, 3, 0.5},        {-3.0, 3, -4.0}, // the sign is kept
        {1.0, 4, 2.0 / 3.0},                   // triplets
        {1.2, 4, 4.0 / 3.0},  {0.7, 5, 0.75},  // common: c = 0.5 doubled to 1, 0.7 <= 0.8
        {0.3, 5, 1.0 / 3.0},  {0.26, 5, 0.25}, {0.04, 5, 0.125 / 3.0}, {1.5, 5, 1.5},  {3.0, 5, 3.0},
        {5.0, 5, 16.0 / 3.0}, {2.5, 6, 3.0},                  // all ints: halves away from zero
        {2.4, 6, 2.0},        {-2.5, 9, -3.0}, {3.7, 7, 4.0}, // even number above the even floor
        {4.2, 7, 6.0},        {3.5, 8, 4.0},   {4.5, 8, 4.0},          {3.4, 10, 3.0}, // above 1: nearest whole number
        {0.3, 10, 3.0},                       // below 1: nearest whole number of the reciprocal
        {7.2, 11, 6.0},       {2.5, 42, 2.5}, // unknown type: the magnitude
        {-2.5, 42, 2.5},
    };

    for (const auto& c : cases)
        EXPECT_NEAR (quantiseValue (c.input, c.type), c.expected, 1e-12) << "input " << c.input << ", type " << c.type;

    // Below 1/256 every type gives 0, including the ones that would otherwise divide by it.
    for (int type : {2, 3, 4, 5, 6, 9, 10, 42})
        EXPECT_EQ (quantiseValue (0.003, type), 0.0) << "type " << type;
}

TEST (ValueQuantiser, NearestPowerOfTwoRoundsTheExponent)
{
    const std::pair<double, double> cases[] = {{0.0, 0.0}, {3.0, 4.0}, {-3.0, 4.0},     {0.7, 0.5},
                                               {1.5, 2.0}, {1.4, 1.0}, {1000.0, 1024.0}};

    for (const auto& [input, expected] : cases)
        EXPECT_EQ (nearestPowerOfTwo (input), expected) << input;
}

TEST (ValueQuantiser, SnapToScaleMovesUpToTheNextNoteOfTheScale)
{
    struct Case
    {
        int key;
        int mask;
        double input;
        double expected;
    };

    const int major = 2741;
    const Case cases[] = {
        {0, major, 3.2, 4.0},   {0, major, 11.5, 11.0}, {0, major, 12.0, 12.0}, {0, major, 13.9, 14.0},
        {7, major, 8.0, 9.0},   {2, major, 1.0, 1.0}, // the key drops an octave; pitch class 11 of that octave
        {0, major, -1.5, -1.0},                       // negative values snap within the octave below
        {0, major, -0.5, 0.0},  {0, 1, 3.3, 3.3},     // "none" leaves the value alone
        {0, 0, 3.3, 3.3},       {0, 4095, 3.7, 3.0},  // every semitone: fractions are dropped
        {5, 1193, 6.0, 8.0},                          // minor pentatonic on F: F Ab Bb C Eb
        {0, 2, 3.0, 13.0},                            // a mask without its root wraps to its lowest class above
    };

    for (const auto& c : cases)
        EXPECT_EQ (snapToScale (c.key, c.mask, c.input), c.expected)
            << "key " << c.key << ", mask " << c.mask << ", input " << c.input;

    EXPECT_TRUE (std::isnan (snapToScale (0, major, std::nan (""))));
}

TEST (ValueQuantiser, EveryScaleHoldsItsPitchClasses)
{
    // The menu's scales, in menu order, with the pitch classes each one must contain.
    const std::vector<std::pair<std::string, std::vector<int>>> expected{
        {"semis", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {"major", {0, 2, 4, 5, 7, 9, 11}},
        {"minor", {0, 2, 3, 5, 7, 8, 10}},
        {"maj pent", {0, 2, 4, 7, 9}},
        {"min pent", {0, 3, 5, 7, 10}},
        {"maj blue", {0, 2, 3, 4, 7, 9}},
        {"min blue", {0, 3, 5, 6, 7, 10}},
        {"spanish", {0, 1, 4, 5, 7, 8, 10}},
        {"gypsy", {0, 1, 4, 5, 7, 8, 11}},
        {"mixolydian", {0, 2, 4, 5, 7, 9, 10}},
        {"dorian", {0, 2, 3, 5, 7, 9, 10}},
        {"phrygian", {0, 1, 3, 5, 7, 8, 10}},
        {"locrian", {0, 2, 4, 6, 7, 9, 11}},
        {"whole tone", {0, 2, 4, 6, 8, 10}},
        {"diminished", {0, 2, 3, 5, 6, 8, 9, 11}},
        {"half Dim", {0, 1, 3, 4, 6, 7, 9, 10}},
        {"Mel Minor Asc", {0, 2, 3, 5, 7, 9, 11}},
    };

    const auto& all = scales();
    ASSERT_EQ (all.size(), expected.size() + 1);
    EXPECT_STREQ (all[0].name, "none");
    EXPECT_EQ (all[0].mask, 1);

    for (size_t s = 0; s < expected.size(); ++s)
    {
        const auto& [name, classes] = expected[s];
        const auto& scale = all[s + 1];
        EXPECT_EQ (scale.name, name);

        // Each semitone of the octave on D (key 2) must rise to the next listed class.
        for (int pc = 0; pc < 12; ++pc)
        {
            int next = 12;
            for (int c : classes)
                if (c >= pc)
                {
                    next = c;
                    break;
                }

            EXPECT_EQ (snapToScale (2, scale.mask, 2.0 + pc), 2.0 + next) << name << ", class " << pc;
        }
    }
}

TEST (ValueQuantiser, MenusUseTheirIdsAndTickTheCurrentChoice)
{
    auto itemsOf = [] (const juce::PopupMenu& menu)
    {
        std::map<int, std::pair<juce::String, bool>> items;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            items[it.getItem().itemID] = {it.getItem().text, it.getItem().isTicked};
        return items;
    };

    const auto scaleItems = itemsOf (makeQuantizationMenu (1257, true));
    ASSERT_EQ (scaleItems.size(), 18u);
    EXPECT_EQ (scaleItems.at (40001).first, "none");
    EXPECT_EQ (scaleItems.at (44095).first, "semis");
    EXPECT_EQ (scaleItems.at (42741).first, "major");
    for (const auto& [id, item] : scaleItems)
        EXPECT_EQ (item.second, item.first == "min blue") << item.first;

    struct BeatCase
    {
        int current;
        int tickedId;
    };
    for (auto c : {BeatCase{0, 50000}, BeatCase{-1, 50000}, BeatCase{3, 50003}, BeatCase{6, 50006}})
    {
        const auto beatItems = itemsOf (makeQuantizationMenu (c.current, false));
        const std::vector<std::pair<int, juce::String>> expectedItems{{50000, "none"},     {50002, "dotted"},
                                                                      {50003, "straight"}, {50004, "triplets"},
                                                                      {50005, "common"},   {50006, "all ints"}};
        ASSERT_EQ (beatItems.size(), expectedItems.size());
        for (const auto& [id, text] : expectedItems)
        {
            EXPECT_EQ (beatItems.at (id).first, text);
            EXPECT_EQ (beatItems.at (id).second, id == c.tickedId) << "current " << c.current << ", item " << text;
        }
    }

    for (int key = 0; key < 12; ++key)
        EXPECT_EQ (MenuIds::keyOf (MenuIds::keyBase + key), key);
    EXPECT_STREQ (keyNames()[1], "C#");
    EXPECT_STREQ (keyNames()[11], "B ");
}

} // namespace ValueQuantiserTests
