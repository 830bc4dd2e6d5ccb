/*
 * Checks the view that lists automated parameters and edits the selected one through sliders, a
 * wave view and a wave chooser. Adding a row enables the parameter's automator, and the choice
 * then reaches the sliders by way of the message loop, so the tests pump messages before they
 * look. The processor owns the parameters and their automators, while the list just shows those
 * that are enabled. Removing a row therefore switches an automator off without destroying it, and
 * the view has to cope when the processor goes first.
 */
#include "widgets/AutomationViews.h"

#include "tests/plugin_base/TestProcessor.h"
#include "tests/support/MessageLoop.h"
#include "tests/widgets/WidgetTestSupport.h"

#include <gtest/gtest.h>

namespace AutomationViewsTests
{

using namespace juce;
using namespace gravik::test;

class Automation : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        processor = std::make_unique<TestProcessor> (4);
    }

    void TearDown() override
    {
        // The control goes before the processor, so it does not outlive the parameters it shows.
        control.reset();
        processor.reset();
        WidgetTest::TearDown();
    }

    TempDataRoot dataRoot;
    std::unique_ptr<TestProcessor> processor;
    // Made together with the fixture and so before SetUp builds the processor; each test starts
    // with a control that has no processor yet. Being declared after dataRoot, it is also built
    // after it.
    std::unique_ptr<AutomationControl> control = std::make_unique<AutomationControl>();
};

TEST_F (Automation, AddingListsOnceAndRemovingKeepsTheAutomatorsSettings)
{
    control->setProcessor (processor.get());
    auto& list = control->getList();
    EXPECT_EQ (list.getNumRows(), 0);

    // Menu ids are the parameter index plus 1, because 0 is what a popup menu returns when nothing
    // is chosen.
    list.handleAddMenuResult (2); // "Param 1"
    list.handleAddMenuResult (2);
    ASSERT_EQ (list.getNumRows(), 1) << "the same parameter twice keeps one row";
    EXPECT_EQ (list.getRowNames()[0], "Param 1");

    auto* automator = processor->param (1).getExistingAutomator();
    ASSERT_NE (automator, nullptr);
    EXPECT_TRUE (automator->isEnabled());
    EXPECT_EQ (list.getSelectedAutomator(), automator);
    EXPECT_EQ (list.getSelectedName(), "Param 1");

    pumpMessages (20);
    EXPECT_EQ (control->getValueSlider().getMidiParam(), &processor->param (1));
    EXPECT_EQ (control->getFreqSlider().getMidiParam()->getValueObject(), &automator->getFreqValue());
    EXPECT_EQ (control->getWaveView().getWaveGenerator(), &automator->getOscillator());

    // An unusual value that shows later whether the automator was kept or made anew.
    automator->getRangeValue().setValue (37.0f);
    list.removeRow (0);
    EXPECT_EQ (list.getNumRows(), 0);
    EXPECT_EQ (list.getSelectedRowIndex(), -1);
    // The pointer stays valid after the removal, since the automator is switched off and not
    // deleted.
    EXPECT_FALSE (automator->isEnabled());
    EXPECT_EQ (control->getValueSlider().getMidiParam(), &processor->param (1))
        << "the sliders keep the last automator";

    // Adding again finds the same object, so the range of 37 is still there.
    list.handleAddMenuResult (2);
    EXPECT_EQ (processor->param (1).getExistingAutomator(), automator);
    EXPECT_FLOAT_EQ (automator->getRangeValue().getValue(), 37.0f);
}

TEST_F (Automation, ListingNeverMakesAutomatorsAndFollowsTheProcessor)
{
    control->setProcessor (processor.get());
    // getExistingAutomator returns null instead of making one, so the check does not itself create
    // what it looks for. getAutomator below does create one.
    for (int i = 0; i < processor->getNumParams(); ++i)
        EXPECT_EQ (processor->param (i).getExistingAutomator(), nullptr) << i;

    processor->param (3).getAutomator().setEnabled (true);
    // The automator was enabled behind the list's back, so the list has to be told to look again.
    control->getList().refresh();
    ASSERT_EQ (control->getList().getNumRows(), 1);
    EXPECT_EQ (control->getList().getRowNames()[0], "Param 3");

    const auto menu = control->getList().buildAddMenu();
    PopupMenu::MenuItemIterator it (menu);
    int items = 0;
    while (it.next())
        items += it.getItem().itemID > 0 ? 1 : 0;
    EXPECT_EQ (items, processor->getNumParams());
}

TEST_F (Automation, WithoutAProcessorTheListIsEmptyAndTheMenuDoesNotOpen)
{
    control->setProcessor (processor.get());
    control->getList().handleAddMenuResult (1);
    // Destroyed while the control still points to it, the reverse of the order in TearDown.
    processor.reset();

    control->getList().refresh();
    EXPECT_EQ (control->getList().getNumRows(), 0);
    EXPECT_EQ (control->getList().buildAddMenu().getNumItems(), 0);
    EXPECT_EQ (control->getWaveView().getWaveGenerator(), nullptr) << "the wave view lets go of a generator that went";
}

TEST_F (Automation, LayoutFigures)
{
    control->setSize (620, 500);
    // The height is capped at 409, while the 320 set further down is kept as it is.
    EXPECT_EQ (control->getHeight(), 409);

    auto& list = control->getList();
    list.setBounds (0, 0, 200, 150);
    EXPECT_EQ (list.getAddButton().getBounds(), Rectangle<int> (93, 52, 15, 15)) << "empty: in the middle";

    control->setProcessor (processor.get());
    list.handleAddMenuResult (1);
    list.setBounds (0, 0, 200, 150);
    // 200 wide less the button's 15 and a margin of 4 gives 181.
    EXPECT_EQ (list.getAddButton().getBounds(), Rectangle<int> (181, list.getRowHeight() + 4, 15, 15))
        << "below the last row";

    control->setSize (620, 320);
    const auto wave = control->getWaveView().getBounds();
    EXPECT_EQ (wave, Rectangle<int> (17, 4, 288, 192));
    EXPECT_EQ (control->getRangeSlider().getBounds(), Rectangle<int> (4, 4, 13, 192));
    // The wave ends at 17 + 288 = 305, so the list starts at 309 and is 620 - 8 - 309 = 303 wide.
    // Its height is 320 less a margin of 4 above and below.
    EXPECT_EQ (list.getBounds(), Rectangle<int> (wave.getRight() + 4, 4, 620 - 8 - (wave.getRight() + 4), 312));
}

TEST_F (Automation, TheWaveChooserSetsTheSelectedAutomatorsShape)
{
    control->setProcessor (processor.get());
    control->getList().handleAddMenuResult (1);
    // The wave view gets the new automator's generator by message, so choosing a shape before this
    // could miss it.
    pumpMessages (20);

    control->getWaveView().getWaveSelector().handleMenuResult (4); // triangle
    pumpMessages (20);
    EXPECT_EQ (processor->param (0).getExistingAutomator()->getOscillator().getWaveType(), WaveGenerator::triangle);
}

} // namespace AutomationViewsTests
