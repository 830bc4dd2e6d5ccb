/*
 * Checks the text, icon and waveform combo boxes through their state, without opening a popup
 * menu. Menu choices are fed in as result ids by handleMenuResult, and the message loop is then
 * pumped so that the change messages arrive. The waveform box builds its icons when it gets a
 * size, so those tests set bounds first and then read the icon paths point by point.
 */
#include "widgets/KW_ComboBox.h"
#include "widgets/WaveformComboBox.h"

#include "tests/support/MessageLoop.h"
#include "tests/widgets/WidgetTestSupport.h"

#include <gtest/gtest.h>

namespace ComboBoxTests
{

using namespace juce;
using namespace gravik::test;

DrawablePath squareIcon()
{
    DrawablePath icon;
    Path p;
    p.addRectangle (0.0f, 0.0f, 10.0f, 10.0f);
    icon.setPath (p);
    return icon;
}

using ComboBoxes = WidgetTest;

TEST_F (ComboBoxes, TextBoxesAllCarryTheOneComponentName)
{
    KW_ComboBox a ("Length"), b ("Key");
    EXPECT_EQ (a.getName(), "LT combobox");
    EXPECT_EQ (b.getName(), "LT combobox");
    EXPECT_EQ (a.getNameLabel().getText(), "Length");
    EXPECT_FALSE (a.getNameLabel().isVisible());
}

TEST_F (ComboBoxes, AnIconBoxIsAtMostHalfAsHighAsWide)
{
    // The width sets the limit: 200 wide allows 100 high, so 150 is cut to 100 while 80 stays as
    // asked.
    KW_IconComboBox box ("type");
    box.setBounds (0, 0, 200, 150);
    EXPECT_EQ (box.getBounds(), Rectangle<int> (0, 0, 200, 100));
    box.setBounds (5, 5, 200, 80);
    EXPECT_EQ (box.getBounds(), Rectangle<int> (5, 5, 200, 80));
}

TEST_F (ComboBoxes, OnlyANewSelectionSendsAChangeMessage)
{
    KW_IconComboBox box ("type");
    for (int i = 0; i < 3; ++i)
        box.addIcon (squareIcon());

    ChangeCounter counter;
    box.addChangeListener (&counter);

    // Menu ids start at 1 because 0 means the menu was dismissed, so id 2 selects index 1.
    box.handleMenuResult (2);
    pumpMessages (20);
    EXPECT_EQ (box.getSelectedIndex(), 1);
    EXPECT_EQ (counter.count, 1);

    box.handleMenuResult (2); // the item already selected
    box.handleMenuResult (0); // dismissed
    pumpMessages (20);
    EXPECT_EQ (box.getSelectedIndex(), 1);
    EXPECT_EQ (counter.count, 1);
    box.removeChangeListener (&counter);
}

TEST_F (ComboBoxes, TheMenuHasOneRowPerIconAndItemsSizedByTheBox)
{
    KW_IconComboBox box ("type");
    for (int i = 0; i < 4; ++i)
        box.addIcon (squareIcon());

    // Counting up inside the comparison checks that the ids run 1, 2, 3, 4 in order, and leaves
    // the number of rows in ids.
    int ids = 0;
    const auto menu = box.buildMenu();
    for (PopupMenu::MenuItemIterator it (menu); it.next();)
        EXPECT_EQ (it.getItem().itemID, ++ids);
    EXPECT_EQ (ids, 4);

    box.setBounds (0, 0, 300, 8);
    EXPECT_EQ (box.getMenuItemHeight(), 12);
    box.setBounds (0, 0, 300, 40);
    EXPECT_EQ (box.getMenuItemHeight(), 24);
}

TEST_F (ComboBoxes, TheWaveBoxDrawsTheSixShapesOnceItHasASize)
{
    WaveformComboBox box ("wave");
    EXPECT_EQ (box.getNumIcons(), 0) << "no size, no icons";

    box.setBounds (0, 0, 100, 40);
    ASSERT_EQ (box.getNumIcons(), 6);

    // Four cycles across the box: sine, falling ramp, rising ramp and triangle start at 0; the
    // sine, the rising ramp and the triangle go up (negative y), the falling ramp down; the
    // square starts at 0 and jumps to the top.
    auto pointsOf = [&box] (int index)
    {
        // Every path element adds its first point, so index 0 is the start of the shape and index
        // 2 is far enough along to show which way it heads.
        std::vector<Point<float>> points;
        for (Path::Iterator it (box.getIcon (index)->getPath()); it.next();)
            points.push_back ({it.x1, it.y1});
        return points;
    };

    for (int i : {0, 1, 2, 3})
    {
        const auto points = pointsOf (i);
        ASSERT_GE (points.size(), 3u);
        EXPECT_NEAR (points[0].y, 0.0f, 1e-3f) << i;
        if (i == 1)
            EXPECT_GT (points[2].y, 0.0f) << i;
        else
            EXPECT_LT (points[2].y, 0.0f) << i;
    }

    const auto square = pointsOf (4);
    EXPECT_NEAR (square[0].y, 0.0f, 1e-3f);
    EXPECT_NEAR (square[1].y, -40.0f, 1e-3f);

    const auto sine = box.getIcon (0)->getPath().getBounds();
    // The amplitude is the full box height, so the sine runs from -40 to 40 and its bounds are 80
    // high in a box of 40.
    EXPECT_NEAR (sine.getHeight(), 80.0f, 1.0f);

    box.setBounds (0, 0, 200, 60);
    EXPECT_EQ (box.getNumIcons(), 6) << "resizing keeps the icons";
}

} // namespace ComboBoxTests
