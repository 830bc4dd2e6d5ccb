/*
 * Drives a BasicSelector with simulated clicks and reads its rendered pixels, without opening a
 * window. One test follows a click from row arithmetic to the selected index and the change
 * message; the other sets the index directly and looks for the right edge that marks a tab as
 * closed.
 */
#include "widgets/BasicSelector.h"

#include "tests/support/MessageLoop.h"
#include "tests/widgets/WidgetTestSupport.h"

#include <gtest/gtest.h>

namespace BasicSelectorTests
{

using namespace juce;
using namespace gravik::test;

/** True when anything is drawn in the column between the rows (the selector fills no background). */
bool drawnInColumn (const Image& image, int x, int top, int bottom)
{
    for (int y = top; y < bottom; ++y)
        if (image.getPixelAt (x, y).getAlpha() > 0)
            return true;
    return false;
}

using BasicSelectorTest = WidgetTest;

TEST_F (BasicSelectorTest, AClickSelectsTheRowUnderTheMouseAndAnnouncesIt)
{
    BasicSelector selector;
    selector.setSize (60, 100);
    for (auto name : {"Band 1", "Band 2", "Band 3"})
        selector.addItem (name);
    ChangeCounter changes;
    selector.addChangeListener (&changes);

    struct Case
    {
        int y, row;
    };
    int clicks = 0;
    // Rows are 17 pixels high, so y / 17 gives the row: 16 is still row 0, 17 starts row 1 and 50
    // is the last pixel of row 2. At 51 the index becomes 3, one past the last of the three rows.
    for (auto c : {Case{0, 0}, Case{16, 0}, Case{17, 1}, Case{50, 2}, Case{51, 3}})
    {
        selector.mouseDown (mouseAt (selector, {10.0f, (float) c.y}, {10.0f, (float) c.y}));
        ++clicks;
        EXPECT_EQ (selector.selectedIndex, c.row) << "y " << c.y;
    }

    pumpUntil ([&] { return changes.count > 0; }, 1000);
    EXPECT_GE (changes.count, 1);
    EXPECT_LE (changes.count, clicks) << "asynchronous messages may merge";
    // The counter is declared after the selector and destroyed before it, so it must be taken off
    // the listener list first.
    selector.removeChangeListener (&changes);
}

TEST_F (BasicSelectorTest, TheSelectedTabIsOpenTowardsThePanel)
{
    Component parent;
    parent.setSize (60, 80);
    BasicSelector selector;
    parent.addAndMakeVisible (selector);
    selector.setBounds (parent.getLocalBounds());

    EXPECT_FALSE (drawnInColumn (render (selector), 0, 0, 80)) << "no rows: nothing drawn";

    selector.addItem ("Low");
    selector.addItem ("High");

    // Closed rows carry their right edge; the selected one has none, so it joins the panel.
    selector.selectedIndex = 1;
    // Column 59 is the last of the 60 pixel columns. The probed ranges stay clear of the row
    // borders at 17 and 34, where a neighbour's outline could count.
    auto image = render (selector);
    EXPECT_TRUE (drawnInColumn (image, 59, 2, 15)) << "row 0 closed";
    EXPECT_FALSE (drawnInColumn (image, 59, 19, 33)) << "row 1 open";
    EXPECT_TRUE (drawnInColumn (image, 59, 36, 80)) << "the edge runs on below the rows";

    // Outside the rows every tab is closed.
    selector.selectedIndex = -1;
    image = render (selector);
    EXPECT_TRUE (drawnInColumn (image, 59, 2, 15));
    EXPECT_TRUE (drawnInColumn (image, 59, 19, 33));
}

} // namespace BasicSelectorTests
