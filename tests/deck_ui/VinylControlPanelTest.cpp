/*
 * Tests the panel that picks a deck's timecode record type and its pair of input channels.
 * pairItems is checked as a plain function first; the fixture then opens the panel over a deck and
 * a fake audio device and follows a choice from the boxes to the deck's VinylAdaptor, and a device
 * change back to the pair list. Whether the pair choice is offered depends on a static standalone
 * flag, which has to be set before the panel is opened.
 */
#include "deck_ui/GV_VinylControlPanel.h"
#include "tests/deck_ui/DeckViewFixture.h"
#include "tests/support/FakeAudioDevices.h"
#include "tests/support/IgnoreXErrors.h"
#include "tests/support/ViewRender.h"
#include "turntable/VinylAdaptor.h"

using namespace gravik::test;

namespace VinylControlPanelTests
{
TEST (VinylInputPairs, OnePerTwoChannelsEnabledOnlyWhenBothAreActive)
{
    juce::BigInteger active;
    // Bits 0 to 2 are set, so each existing channel is active and only the lack of a fourth can
    // disable the second pair.
    active.setRange (0, 3, true);
    auto items = GV_VinylControlPanel::pairItems ({"Mic", "Line L", "Line R"}, active);
    ASSERT_EQ (items.size(), 2u) << "three channels give two pairs";
    EXPECT_EQ (items[0].text, "Mic & Line L");
    EXPECT_EQ (items[1].text, "Line R & ") << "an odd last channel stands alone";
    EXPECT_TRUE (items[0].enabled);
    EXPECT_FALSE (items[1].enabled) << "its second channel does not exist";

    active.clear();
    // Bits count from 0: the missing bit 1 is channel 2, which takes the whole first pair down
    // although channel 1 is active.
    active.setBit (0).setBit (2).setBit (3);
    items = GV_VinylControlPanel::pairItems ({"1", "2", "3", "4"}, active);
    ASSERT_EQ (items.size(), 2u);
    EXPECT_FALSE (items[0].enabled) << "channel 2 is off";
    EXPECT_TRUE (items[1].enabled);

    EXPECT_TRUE (GV_VinylControlPanel::pairItems ({}, active).empty());
    // The order matters, since the position in this list is the vinyl type handed to the deck: 3
    // is "traktor MKII".
    EXPECT_EQ (GV_VinylControlPanel::recordTypeNames().joinIntoString (","),
               "none,ms pinky,traktor,traktor MKII,torq,serato,mixvibes,mixvibes CDJ");
}

/** The panel over the fixture's deck with a fake interface of four inputs, the second pair off. */
class VinylControlPanelFixture : public DeckViewFixture
{
protected:
    void SetUp() override
    {
        DeckViewFixture::SetUp();
        // The flag is static and outlives the test, so TearDown puts it back to false for the
        // tests that follow.
        VinylAdaptor::setStandaloneProgram (true);
    }
    void TearDown() override
    {
        // The panel was built on a reference to the fixture's deck and goes before the base class
        // tears down.
        panel.reset();
        VinylAdaptor::setStandaloneProgram (false);
        DeckViewFixture::TearDown();
    }

    // Kept apart from SetUp so that a test can first change the deck or the standalone flag and
    // then see what a new panel makes of it.
    void open()
    {
        panel = std::make_unique<GV_VinylControlPanel> (*deck, &devices.manager);
        dispatch();
    }

    static juce::BigInteger bits (std::initializer_list<int> on)
    {
        juce::BigInteger b;
        for (auto i : on)
            b.setBit (i);
        return b;
    }

    // Inputs 0, 1 and 4 are active: the first pair is complete, the second is off, and In 5 has no
    // partner. Declared before the panel, the devices are destroyed after it.
    FakeDeviceManager devices{{"In 1", "In 2", "In 3", "In 4", "In 5"}, bits ({0, 1, 4})};
    std::unique_ptr<GV_VinylControlPanel> panel;
};

TEST_F (VinylControlPanelFixture, ChoosingARecordTypeSwitchesTheInputAndShowsThePairs)
{
    open();
    auto& input = deck->getVinylAdaptor();
    EXPECT_EQ (panel->getTypeBox().getSelectedItemIndex(), 0);
    EXPECT_FALSE (panel->getPairBox().isVisible()) << "no pair to pick while the type is none";
    EXPECT_FALSE (panel->getAudioSettingsButton().isVisible());

    panel->getTypeBox().setSelectedItemIndex (5, juce::sendNotificationSync);
    EXPECT_EQ (input.getVinylType(), 5);
    EXPECT_TRUE (input.isEnabled());
    ASSERT_TRUE (panel->getPairBox().isVisible());
    EXPECT_TRUE (panel->getAudioSettingsButton().isVisible());

    auto& pairs = panel->getPairBox();
    ASSERT_EQ (pairs.getNumItems(), 3) << "five channels of the fake device";
    EXPECT_EQ (pairs.getItemText (0), "In 1 & In 2");
    EXPECT_EQ (pairs.getItemText (2), "In 5 & ");
    // isItemEnabled takes an item id, while getItemText takes an index. Ids start at 1, so 1 is
    // the pair at index 0 and 2 the one at index 1.
    EXPECT_TRUE (pairs.isItemEnabled (1));
    EXPECT_FALSE (pairs.isItemEnabled (2)) << "In 3 and In 4 are not active on the device";

    // The device changes: the list follows.
    devices.setActiveInputs (bits ({0, 1, 2, 3}));
    // The change reaches the panel through the message loop, so messages are pumped until the item
    // is enabled. The box is refilled in place and the reference stays valid.
    ASSERT_TRUE (pumpUntil ([&] { return pairs.isItemEnabled (2); }, 5000));

    pairs.setSelectedItemIndex (1, juce::sendNotificationSync);
    EXPECT_EQ (input.getChannel(), 2) << "pair k is channel 2k";

    // "none" switches the input off and hides the pair choice again.
    panel->getTypeBox().setSelectedItemIndex (0, juce::sendNotificationSync);
    EXPECT_EQ (input.getVinylType(), 0);
    EXPECT_FALSE (input.isEnabled());
    EXPECT_FALSE (pairs.isVisible());
    EXPECT_FALSE (panel->getAudioSettingsButton().isVisible());
}

TEST_F (VinylControlPanelFixture, ARefreshShowsWhatTheDeckHolds)
{
    auto& input = deck->getVinylAdaptor();
    // Set before the panel exists, so no change message can help: opening it must read the deck's
    // state. Channel 4 is pair 4 / 2 = 2, which is shown as selected although its second channel
    // is missing.
    input.setVinylType (3);
    input.setChannel (4);
    open();
    EXPECT_EQ (panel->getTypeBox().getText(), "traktor MKII");
    EXPECT_EQ (panel->getPairBox().getSelectedItemIndex(), 2);
}

TEST_F (VinylControlPanelFixture, PlugInBuildsOfferOnlyTheRecordType)
{
    // Undoes what SetUp set, before the panel is built.
    VinylAdaptor::setStandaloneProgram (false);
    open();
    panel->getTypeBox().setSelectedItemIndex (2, juce::sendNotificationSync);
    EXPECT_EQ (deck->getVinylAdaptor().getVinylType(), 2);
    EXPECT_FALSE (panel->getPairBox().isVisible());
    EXPECT_FALSE (panel->getAudioSettingsButton().isVisible());
    EXPECT_EQ (panel->getPairBox().getNumItems(), 0) << "the plug-in reads channels 1 and 2";

    // Clicking the hidden settings button opens nothing there.
    panel->getAudioSettingsButton().triggerClick();
    // triggerClick only posts the click, so without this the check would run before the button's
    // handler.
    dispatch();
    EXPECT_EQ (juce::TopLevelWindow::getNumTopLevelWindows(), 0);
    renderToPng (*panel, "vinyl_control_panel_plugin");
}

TEST_F (VinylControlPanelFixture, AdvancedShowsTheFilterRow)
{
    open();
    auto& advanced = panel->getAdvancedButton();
    EXPECT_EQ (panel->getBounds().getHeight(), 220);
    EXPECT_EQ (advanced.getY(), 196);

    // Closed, the set-up view's bottom row lies below what the panel shows.
    auto* setup = panel->getSetupView();
    ASSERT_NE (setup, nullptr);
    EXPECT_EQ (setup->getBounds(), juce::Rectangle<int> (4, 30, 492, 245));
    // The layout's coordinates are relative to the set-up view, hence the shift by its position.
    // The row's bottom is 215 + 20 + 30 = 265, below the closed height of 220 and inside the open
    // height of 270.
    const auto row = VinylSetupLayout::layout (492, 245).controlFilter.translated (4, 30);
    EXPECT_GT (row.getBottom(), panel->getHeight());
    panel->getTypeBox().setSelectedItemIndex (2, juce::sendNotificationSync);
    renderToPng (*panel, "vinyl_control_panel");

    advanced.triggerClick();
    dispatch();
    EXPECT_EQ (panel->getHeight(), 270);
    EXPECT_EQ (advanced.getY(), 196) << "the button stays put";
    EXPECT_LE (row.getBottom(), panel->getHeight());
    renderToPng (*panel, "vinyl_control_panel_advanced");

    advanced.triggerClick();
    dispatch();
    EXPECT_EQ (panel->getHeight(), 220);
}

TEST_F (VinylControlPanelFixture, ThePanelHidesWhenItsDeckGoes)
{
    auto doomed = std::make_unique<Turntable> (nullptr);
    panel = std::make_unique<GV_VinylControlPanel> (*doomed, &devices.manager);
    ignoreXErrors();
    panel->addToDesktop (0);
    panel->setVisible (true);
    // The deck dies first here, the reverse of the order in TearDown, while the panel is still on
    // the desktop.
    doomed.reset();

    EXPECT_TRUE (pumpUntil ([&] { return !panel->isVisible(); }, 5000));
    panel->refresh(); // inert now
    // A choice made after the deck's end still runs the box's handler, which must not reach for
    // the deleted deck.
    panel->getTypeBox().setSelectedItemIndex (3, juce::sendNotificationSync);
    panel->removeFromDesktop();
}
} // namespace VinylControlPanelTests
