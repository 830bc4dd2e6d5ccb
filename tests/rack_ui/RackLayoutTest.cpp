#include "rack_ui/RackLayout.h"
#include "rack_ui/RackOwnerViews.h"

#include <gtest/gtest.h>

namespace RackLayoutTests
{
using R = juce::Rectangle<int>;
} // namespace RackLayoutTests

using namespace RackLayoutTests;

TEST (RackLayout, ModuleButtonsFillColumnsAndSizeTheContainer)
{
    // 150 high: preferred row 150 / 10 = 15, raised to 20; 126 usable; 6 rows of 21.
    const auto grid = RackLayout::moduleGrid (10, 120, 150);
    EXPECT_EQ (grid.rowsPerColumn, 6);
    ASSERT_EQ (grid.buttons.size(), 10u);
    EXPECT_EQ (grid.buttons[0], R (20, 20, 70, 21));
    EXPECT_EQ (grid.buttons[5], R (20, 125, 70, 21));
    EXPECT_EQ (grid.buttons[6], R (90, 20, 70, 21));
    EXPECT_EQ (grid.buttons[9], R (90, 83, 70, 21));
    EXPECT_EQ (grid.containerWidth, 180);

    // Three buttons in a tall container: one column of 25-pixel rows.
    const auto tall = RackLayout::moduleGrid (3, 200, 300);
    EXPECT_EQ (tall.containerWidth, 110);
    EXPECT_EQ (tall.buttons[2].getX(), 20);
}

TEST (RackLayout, ShortContainersNeverDivideByZero)
{
    struct Case
    {
        int buttons, height;
    };
    for (const auto c : {Case{3, 30}, Case{4, 24}, Case{2, 10}, Case{5, 0}})
    {
        const auto grid = RackLayout::moduleGrid (c.buttons, 120, c.height);
        EXPECT_EQ (grid.rowsPerColumn, 1) << c.height;
        ASSERT_EQ ((int) grid.buttons.size(), c.buttons);
        for (const auto& b : grid.buttons)
            EXPECT_GE (b.getHeight(), 0);
    }

    const auto none = RackLayout::moduleGrid (0, 120, 150);
    EXPECT_TRUE (none.buttons.empty());
    EXPECT_EQ (none.containerWidth, 120);
}

TEST (RackLayout, GenericSliderGrid)
{
    struct Case
    {
        int params, width, height;
        std::vector<R> expected; // the first, the last and, where it matters, one in between
        int count;
    };
    const std::vector<Case> cases{
        // m 100; 4 columns of 75 from x 25, a second line at y 120; 70 x 60 each.
        {7, 400, 200, {R (25, 35, 70, 60), R (250, 35, 70, 60), R (25, 120, 70, 60)}, 7},
        // 7 columns; the fifth starts 5 pixels further right.
        {12, 640, 200, {R (25, 35, 70, 60), R (330, 35, 70, 60)}, 12},
        // More parameters than two lines hold: 2 x 4 shown.
        {20, 400, 200, {R (25, 35, 70, 60)}, 8},
    };

    for (const auto& c : cases)
    {
        const auto grid = RackLayout::genericSliderGrid (c.params, c.width, c.height);
        ASSERT_EQ ((int) grid.size(), c.count) << c.params;
        EXPECT_EQ (grid[0], c.expected[0]);
        if (c.params == 7)
        {
            EXPECT_EQ (grid[3], c.expected[1]);
            EXPECT_EQ (grid[4], c.expected[2]);
        }
        if (c.params == 12)
            EXPECT_EQ (grid[4], c.expected[1]);
    }
}

TEST (RackLayout, GenericSliderGridOfLowOrNarrowRowsStaysSafe)
{
    // A narrow but tall row would give no column at all: it keeps one.
    const auto narrow = RackLayout::genericSliderGrid (5, 60, 200);
    ASSERT_EQ (narrow.size(), 2u);
    EXPECT_EQ (narrow[1].getY(), 120);

    // Half the height at most 25: no slider fits.
    EXPECT_TRUE (RackLayout::genericSliderGrid (5, 400, 50).empty());
    EXPECT_TRUE (RackLayout::genericSliderGrid (5, 400, 0).empty());
    EXPECT_TRUE (RackLayout::genericSliderGrid (0, 400, 200).empty());

    for (const auto& r : RackLayout::genericSliderGrid (5, 400, 56))
    {
        EXPECT_GE (r.getWidth(), 0);
        EXPECT_GE (r.getHeight(), 0);
    }
}

TEST (RackLayout, EffectPanelShapes)
{
    using Kind = RackLayout::PanelLayout::Kind;

    // 99 high: compact, the selector and a square slider under it.
    const auto compact = RackLayout::effectPanel (80, 99, 1);
    EXPECT_EQ (compact.kind, Kind::compact);
    EXPECT_EQ (compact.selector, R (2, 0, 76, 15));
    ASSERT_EQ (compact.sliders.size(), 1u);
    EXPECT_EQ (compact.sliders[0], R (0, 15, 80, 80));

    // Exactly 0.5 or 1.5 in automatic mode lays out nothing.
    EXPECT_EQ (RackLayout::effectPanel (100, 200, 1).kind, Kind::none);
    EXPECT_EQ (RackLayout::effectPanel (300, 200, 1).kind, Kind::none);

    // 50 x 200 strip: buttons in three columns of 14; sliders of 37 preferred give three of 50.
    const auto strip = RackLayout::effectPanel (50, 200, 1);
    EXPECT_EQ (strip.kind, Kind::strip);
    EXPECT_EQ (strip.selector, R (2, 4, 46, 15));
    EXPECT_EQ (strip.enable, R (4, 21, 14, 11));
    EXPECT_EQ (strip.presets, R (18, 21, 14, 11));
    EXPECT_EQ (strip.view, R (32, 21, 14, 11));
    ASSERT_EQ (strip.sliders.size(), 3u);
    EXPECT_EQ (strip.sliders[0], R (8, 36, 34, 50));
    EXPECT_EQ (strip.sliders[2], R (8, 144, 34, 50));
    EXPECT_EQ (RackLayout::effectPanel (60, 400, 1).sliders.size(), 4u); // at most four

    // A forced strip too short for a slider shows none rather than dividing by zero.
    const auto bare = RackLayout::effectPanel (400, 100, 2);
    EXPECT_EQ (bare.kind, Kind::strip);
    EXPECT_TRUE (bare.sliders.empty());

    const auto square = RackLayout::effectPanel (200, 200, 1);
    EXPECT_EQ (square.kind, Kind::square);
    EXPECT_EQ (square.pad, R (19, 22, 177, 159));
    EXPECT_EQ (square.sliders[0], R (19, 185, 177, 15));
    EXPECT_EQ (square.sliders[1], R (0, 22, 15, 159));
    EXPECT_EQ (square.view, R (183, 0, 17, 17));
}

TEST (RackLayout, MixingModuleKeepsItsMeterInside)
{
    // Given 200 x 150: an 80-pixel meter and a 15-pixel column beside it.
    const auto wide = RackLayout::mixingModule (200, 150);
    EXPECT_FALSE (wide.compact);
    EXPECT_EQ (wide.label, R (4, 4, 92, 17));
    EXPECT_EQ (wide.meter, R (5, 25, 80, 121));
    EXPECT_EQ (wide.pan, R (86, 25, 12, 12));
    EXPECT_EQ (wide.mute, R (88, 37, 7, 7));
    EXPECT_EQ (wide.solo, R (88, 44, 7, 7));

    // Wider entries would push the meter past the module's 100 pixels.
    for (const auto given : {250, 300, 1000})
    {
        const auto layout = RackLayout::mixingModule (given, 150);
        EXPECT_LE (layout.meter.getRight(), 100 - 15) << given;
        EXPECT_GT (layout.pan.getWidth(), 0) << given;
        EXPECT_LE (layout.pan.getRight(), 100) << given;
    }

    const auto narrow = RackLayout::mixingModule (60, 150);
    EXPECT_TRUE (narrow.compact);
    EXPECT_EQ (narrow.meter, R (2, 30, 96, 100));
}

TEST (RackLayout, CollapseRules)
{
    struct Case
    {
        RackLayout::CollapseInput input;
        int expected;
    };
    auto in = [] (int moved, bool inRow, bool onSelf, bool animating, int width, int x)
    { return RackLayout::CollapseInput{moved, inRow, onSelf, animating, width, x, 250}; };
    const std::vector<Case> cases{
        {in (0, true, true, false, 20, 10), 250},  // a collapsed panel expands wherever it is clicked
        {in (0, true, true, false, 300, 10), 20},  // the left strip collapses
        {in (0, true, true, false, 300, 150), -1}, // elsewhere nothing
        {in (15, true, true, false, 300, 10), -1}, // after a drag of 15 pixels nothing
        {in (14, true, true, false, 300, 10), 20},
        {in (0, false, true, false, 300, 10), -1}, // outside a collapsing row nothing
        {in (0, true, false, false, 300, 10), -1}, // a press on a child nothing
        {in (0, true, true, true, 300, 10), -1},   // while animating nothing
    };
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ (RackLayout::collapseTarget (cases[i].input), cases[i].expected) << i;
}

TEST (RackLayout, ReorderThresholdsAndTargets)
{
    // Two rows that are not slots, then effect rows A, B, C.
    const std::vector<juce::Range<int>> spans{{0, 100}, {102, 200}, {202, 452}, {454, 704}, {706, 956}};
    const std::vector<bool> pluginRows{false, false, true, true, true};

    // Pressing C records A's and B's right edges.
    const auto thresholds = RackLayout::reorderThresholds (spans, pluginRows, 4, 706);
    EXPECT_EQ (thresholds, (std::vector<int>{452, 704}));

    EXPECT_EQ (RackLayout::reorderTarget (thresholds, pluginRows, 4, 705), -1);
    EXPECT_EQ (RackLayout::reorderTarget (thresholds, pluginRows, 4, 704), 3); // at B's right edge
    EXPECT_EQ (RackLayout::reorderTarget (thresholds, pluginRows, 4, 300), 2); // A comes first

    // Pressing A records B's and C's left edges; dragging right past B's left edge swaps with B.
    const auto fromA = RackLayout::reorderThresholds (spans, pluginRows, 2, 202);
    EXPECT_EQ (fromA, (std::vector<int>{454, 706}));
    EXPECT_EQ (RackLayout::reorderTarget (fromA, pluginRows, 2, 453), -1);
    EXPECT_EQ (RackLayout::reorderTarget (fromA, pluginRows, 2, 460), 3);
}

TEST (RackLayout, RowStripAndEditorRows)
{
    const auto strip = RackLayout::rowStrip ({100, 20, 250}, 142, 150);
    EXPECT_EQ (strip.rows[0], R (0, 2, 100, 142));
    EXPECT_EQ (strip.rows[1], R (102, 0, 20, 142));
    EXPECT_EQ (strip.rows[2], R (124, 0, 250, 142));
    EXPECT_EQ (strip.addButton, R (388, 65, 20, 20));
    EXPECT_EQ (strip.totalWidth, 422);

    // A 300 x 200 editor: the row becomes 320 x 220 with limits 210 x 140 to 600 x 400.
    const auto row = RackLayout::editorRow (300, 200, 0);
    EXPECT_EQ (row.size.getWidth(), 320);
    EXPECT_EQ (row.size.getHeight(), 220);
    EXPECT_EQ (row.minWidth, 210);
    EXPECT_EQ (row.minHeight, 140);
    EXPECT_EQ (row.maxWidth, 600);
    EXPECT_EQ (row.maxHeight, 400);
    EXPECT_EQ (RackLayout::editorRow (300, 200, 250).size.getWidth(), 570);
}

TEST (RackOwnerNames, DjsReadTheOwnerLabelAndTheChainNameOnlyWithoutOne)
{
    struct Case
    {
        const char *owner, *chain, *shown;
    };
    const Case cases[] = {
        {"Sampler 2", "Sampler1", "Sampler 2"}, // a player: its one-based label, not the stored name
        {"Turntable 1", "Turntable 1", "Turntable 1"},
        {"", "Effects Host", "Effects Host"}, // a chain nobody labelled
        {"  ", "Effects Host", "Effects Host"},
    };

    for (const auto& c : cases)
        EXPECT_EQ (RackOwnerViews::displayNameOf (c.owner, c.chain), juce::String (c.shown))
            << c.owner << "/" << c.chain;
}
