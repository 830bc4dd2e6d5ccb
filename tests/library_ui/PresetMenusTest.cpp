/*
 * Checks the ways to pick a preset: the combo box with its pack menu, the single menu entry, and
 * the row of favourite slots. Preset files written to a test folder are scanned into a processor's
 * name list, and the menu's ids index that list, so a scan has to come before the box is useful.
 * Loads, slot changes and text updates arrive through the message loop, hence the pumping between
 * an action and its check. Small processors stand in for a hosted plug-in and for one that records
 * its loads.
 */
#include "effect_chain/EffectsHost.h"
#include "effect_chain/PluginReferencer.h"
#include "library_ui/PresetQuickLaunch.h"
#include "library_ui/PresetsComboBox.h"
#include "look/Palette.h"
#include "tests/plugin_base/PresetTestSupport.h"
#include "tests/support/ViewRender.h"
#include "tests/widgets/WidgetTestSupport.h"

#include <atomic>
#include <thread>

namespace PresetMenusTests
{
using namespace gravik::test;

/** A preset processor that records what it is asked to load by name. */
class RecordingPresetProcessor : public PresetProcessor
{
public:
    // Does not call the base class, so a click on a slot is recorded in order and no file is read.
    void loadPreset (const juce::String& name) override { loaded.add (name); }
    juce::StringArray loaded;
};

/** A hosted plug-in's programs: three, the second current, the first without a name. */
class ProgramsProcessor : public juce::AudioProcessor
{
public:
    const juce::String getName() const override { return "Hosted"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 3; }
    int getCurrentProgram() override { return current; }
    // Stores the zero-based index as given, so a test can read back exactly what the box passed
    // on.
    void setCurrentProgram (int index) override { current = index; }
    // juce::StringArray gives an empty string for an index out of range, so an unknown program
    // looks like the unnamed program 0.
    const juce::String getProgramName (int index) override { return juce::StringArray{"", "Two", "Three"}[index]; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    // Zero-based: 1 is "Two", which has the menu id 2.
    int current = 1;
};

class PresetMenusFixture : public PresetFixture
{
protected:
    void SetUp() override
    {
        PresetFixture::SetUp();
        // Set before a test makes any component, so that they find the palette colours of this
        // sheet.
        juce::LookAndFeel::setDefaultLookAndFeel (&sheet);
    }

    // The default look refers to the member `sheet`, so it is cleared before the fixture destroys
    // that member.
    void TearDown() override { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }

    /** Two packs with a name in common, an empty pack folder and a preset outside any pack. */
    void writePackFolders()
    {
        const auto folder = folderOf();
        // Each preset has its own values, so a test can tell from the first parameter which file
        // was loaded. "Shared" stands in both packs on purpose: the name list finds presets by
        // name alone.
        writePreset (folder.getChildFile ("Acid/Squelch.fx"), "Squelch", {0.1f, 0.2f, 0.3f}, PresetFile::versionText,
                     "Acid");
        writePreset (folder.getChildFile ("Acid/Shared.fx"), "Shared", {0.4f, 0.4f, 0.4f}, PresetFile::versionText,
                     "Acid");
        writePreset (folder.getChildFile ("Dub/Echo.fx"), "Echo", {0.5f, 0.5f, 0.5f}, PresetFile::versionText, "Dub");
        writePreset (folder.getChildFile ("Dub/Shared.fx"), "Shared", {0.6f, 0.6f, 0.6f}, PresetFile::versionText,
                     "Dub");
        writePreset (folder.getChildFile ("Loose.fx"), "Loose", {0.7f, 0.7f, 0.7f});
        // A folder without presets, which must not become a group in the menu.
        folder.getChildFile ("Empty").createDirectory();
    }

    /** Each group of the menu: its title and its entries (text, id). */
    static std::vector<std::pair<juce::String, std::vector<std::pair<juce::String, int>>>>
    groupsOf (const juce::PopupMenu& menu)
    {
        // Goes one level deep: the outer iterator does not enter sub-menus, and an inner one reads
        // each of them. An item without a sub-menu becomes a group with no entries.
        std::vector<std::pair<juce::String, std::vector<std::pair<juce::String, int>>>> groups;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            std::vector<std::pair<juce::String, int>> entries;
            if (item.subMenu != nullptr)
                for (juce::PopupMenu::MenuItemIterator inner (*item.subMenu); inner.next();)
                    entries.emplace_back (inner.getItem().text, inner.getItem().itemID);
            groups.emplace_back (item.text, entries);
        }
        return groups;
    }

    StyleSheet sheet;
};

//==============================================================================
TEST_F (PresetMenusFixture, MenuGroupsTheListedPresetsByPackWithNoPackLast)
{
    writePackFolders();
    PresetProcessor processor;
    processor.takeFirstPresetFolderScan(); // the names only: the loose preset stays where it is
    ASSERT_TRUE (rescan (processor, true));

    // Written after the scan: on disk, but not in the name list the menu's ids index.
    writePreset (folderOf().getChildFile ("Dub/Late.fx"), "Late", {0.0f, 0.0f, 0.0f});

    PresetsComboBox box (&processor);
    const auto& names = processor.getPresetNames();
    // Ids are the index plus one because 0 means a dismissed menu. A missing name has index -1 and
    // so gives 0, which the assertion below rules out for "Shared".
    const auto idOf = [&names] (const char* name) { return names.indexOf (name) + 1; };
    ASSERT_GT (idOf ("Shared"), 0);

    const auto groups = groupsOf (box.getMenu());
    // Three groups for four places on disk: the empty folder gives none, and the loose preset goes
    // under "No Pack".
    ASSERT_EQ (groups.size(), 3u);
    EXPECT_EQ (groups[0].first, "Acid");
    EXPECT_EQ (groups[1].first, "Dub");
    EXPECT_EQ (groups[2].first, "No Pack");

    using Entries = std::vector<std::pair<juce::String, int>>;
    // Entries are in name order within a pack. "Shared" has the same id here and in "Dub", because
    // both entries index the one name list.
    EXPECT_EQ (groups[0].second, (Entries{{"Shared", idOf ("Shared")}, {"Squelch", idOf ("Squelch")}}));
    EXPECT_EQ (groups[1].second, (Entries{{"Echo", idOf ("Echo")}, {"Shared", idOf ("Shared")}}));
    EXPECT_EQ (groups[2].second, (Entries{{"Loose", idOf ("Loose")}}));
}

TEST_F (PresetMenusFixture, ChoosingAnEntryLoadsTheNameAtItsIndexAndTheBoxShowsItsState)
{
    writePackFolders();
    PresetProcessor processor;
    ASSERT_TRUE (rescan (processor));

    PresetsComboBox box (&processor);
    box.setSize (200, 30);

    box.presetMenuFinished (0); // dismissed: nothing
    EXPECT_TRUE (processor.getPresetName().isEmpty());

    // Looked up after the scan, since the position of a name depends on everything the scan found.
    const auto index = processor.getPresetNames().indexOf ("Echo");
    ASSERT_GE (index, 0);
    box.presetMenuFinished (index + 1);
    // The choice only starts the load; the values and the shown text can be checked once it has
    // finished.
    ASSERT_TRUE (waitForLoad (processor));
    ASSERT_TRUE (pumpUntil ([&] { return box.getShownText() == "Echo"; }));
    // 0.5 is what "Echo" was written with, and a float holds it exactly, so plain equality will
    // do.
    EXPECT_EQ (processor.values()[0], 0.5f);
    renderToPng (box, "presets_combo_box");

    // An edit after the load: the name between stars.
    processor.param (0).setPlainValue (0.9f);
    // The box is refreshed on each try, so the check does not depend on when the edit is noticed.
    ASSERT_TRUE (pumpUntil (
        [&]
        {
            box.refreshPresets();
            return box.getShownText() == "*Echo*";
        }));
    renderToPng (box, "presets_combo_box_modified");

    // In debug mode the preset's version follows the name, in the box and in every menu entry.
    processor.getProcessorServices().setDebugMode();
    box.refreshPresets();
    EXPECT_EQ (box.getShownText(), "*Echo* - 8.29");

    // Without this flag the loop would pass on a menu that has no preset entries at all.
    bool sawEntry = false;
    // The second argument takes the iterator into the sub-menus, where the preset entries are. The
    // pack titles have no PresetMenuItem, so the cast skips them.
    for (juce::PopupMenu::MenuItemIterator it (box.getMenu(), true); it.next();)
        if (auto* entry = dynamic_cast<PresetMenuItem*> (it.getItem().customComponent.get()))
        {
            sawEntry = true;
            EXPECT_EQ (entry->getText(), entry->getRecord()["name"].toString() + " : "
                                             + entry->getRecord()["product_version"].toString());
        }
    EXPECT_TRUE (sawEntry);
}

TEST_F (PresetMenusFixture, HostedPluginListsItsProgramsWithTheCurrentOneTicked)
{
    ProgramsProcessor hosted;
    // The hosted processor is no PresetProcessor, so the box lists its programs in place of packs.
    PresetsComboBox box (&hosted);
    EXPECT_EQ (box.getShownText(), "Two");

    juce::StringArray texts;
    juce::Array<int> ids;
    int ticked = -1;
    for (juce::PopupMenu::MenuItemIterator it (box.getMenu()); it.next();)
    {
        texts.add (it.getItem().text);
        ids.add (it.getItem().itemID);
        if (it.getItem().isTicked)
            ticked = it.getItem().itemID;
    }

    // The unnamed program still gets an entry, with the word "program", so the ids keep step with
    // the program indexes.
    EXPECT_EQ (texts, (juce::StringArray{"program", "Two", "Three"}));
    EXPECT_EQ (ids, (juce::Array<int>{1, 2, 3}));
    // Program 1 is current, and its id is 1 + 1 = 2.
    EXPECT_EQ (ticked, 2);

    // Id 3 is program 3 - 1 = 2, the last one.
    box.presetMenuFinished (3);
    EXPECT_EQ (hosted.current, 2);
}

TEST_F (PresetMenusFixture, SlotBoxFollowsItsSlotAndNeverWaitsForASave)
{
    EffectsHost chain;
    auto* slot = chain.getSlot (0);
    // The slot takes ownership below; this plain pointer is kept to rename the preset and to
    // compare with the box, and is not used once the slot is emptied.
    auto* processor = new PresetProcessor();
    processor->nameCurrentPreset ("Squelch");
    // What the setter hands back is passed on to deleteProcessor(), so a processor taken out of
    // the slot is not dropped.
    PluginEffect::deleteProcessor (slot->getEffect().setBuiltInProcessor (std::unique_ptr<InternalPlugin> (processor)));

    PresetsComboBox box (*slot);
    box.setSize (200, 30);
    ASSERT_TRUE (pumpUntil ([&] { return box.getShownText().contains ("Squelch"); }));
    EXPECT_EQ (box.getProcessor(), processor);
    EXPECT_TRUE (box.isEnabled());

    // While the slot is being saved (its save lock held elsewhere) a refresh returns at once and
    // tries again after the save.
    processor->nameCurrentPreset ("Echo");
    // `holding` tells the test that the lock is taken, `release` tells the thread to let go.
    // Without the first, the refresh could run before the lock is held and prove nothing.
    std::atomic<bool> holding{false}, release{false};
    std::thread saver (
        [&]
        {
            // Held on another thread because a juce::CriticalSection lets the thread that owns it
            // in again: taken on this thread, it would not stop the refresh.
            const juce::ScopedLock sl (slot->getEffect().getSaveLock());
            holding = true;
            while (!release)
                std::this_thread::yield();
        });
    while (!holding)
        std::this_thread::yield();

    // A refresh that waited for the lock would hang here for good, since `release` is set only
    // after it returns.
    box.refreshPresets();
    // The old name stays on show, as the slot could not be read.
    EXPECT_TRUE (box.getShownText().contains ("Squelch"));
    release = true;
    saver.join();
    // No further refresh is called here: the box has to try again by itself once the lock is free.
    ASSERT_TRUE (pumpUntil ([&] { return box.getShownText().contains ("Echo"); }));

    // The slot emptied: the box shows nothing and is disabled.
    slot->clearNow();
    // The box hears of the emptied slot through the message loop.
    ASSERT_TRUE (pumpUntil ([&] { return !box.isEnabled(); }));
    EXPECT_EQ (box.getProcessor(), nullptr);
    renderToPng (box, "presets_combo_box_empty_slot");
}

TEST_F (PresetMenusFixture, BoxWithoutProcessorIsDisabledAndDrawsADimmedPlaceholder)
{
    // A null processor is a legal argument: the box is made, but disabled and with an empty menu.
    PresetsComboBox box (static_cast<juce::AudioProcessor*> (nullptr));
    box.setSize (200, 30);
    EXPECT_FALSE (box.isEnabled());
    EXPECT_EQ (box.getMenu().getNumItems(), 0);
    renderToPng (box, "presets_combo_box_empty");

    // Taller than half its width: the box keeps itself at half its width.
    box.setSize (60, 50);
    // 60 / 2 = 30. The 200 by 30 above was under its limit of 100 and could stay as it was.
    EXPECT_EQ (box.getHeight(), 30);
}

TEST_F (PresetMenusFixture, MenuItemRendersItsName)
{
    // With false as the second argument the text is the name alone, though the record has a
    // version too.
    PresetMenuItem item (juce::ValueTree ("preset", {{"name", "Deep Scratch Delay"}, {"product_version", "8.29"}}),
                         false);
    item.setSize (170, 20);
    EXPECT_EQ (item.getText(), "Deep Scratch Delay");
    renderToPng (item, "preset_menu_item");
}

//==============================================================================
TEST (PresetQuickLaunchLayout, VisibleSlotsFollowTheWidth)
{
    // `second` is the bounds of slot 1, which show both the slot width and the step from one slot
    // to the next.
    struct Case
    {
        int width, visible;
        juce::Rectangle<int> second;
    };

    // Slot width (w - 8) / n, slots from x = 4, 4 pixels in from top and bottom.
    for (const auto& c :
         {Case{450, 4, {114, 4, 110, 32}}, Case{750, 7, {110, 4, 106, 32}}, Case{1200, 10, {123, 4, 119, 32}},
          Case{200, 4, {52, 4, 48, 32}}, Case{2000, 10, {203, 4, 199, 32}}})
    {
        // There are ten rectangles at each width; the slots that do not fit are empty ones. At 450
        // four are shown, each (450 - 8) / 4 = 110 wide after rounding down, so the second starts
        // at 4 + 110 = 114. Even 200 keeps four, and 2000 stops at ten.
        const auto bounds = PresetQuickLaunch::slotBounds (c.width, 40);
        ASSERT_EQ (bounds.size(), 10u);
        const auto shown = std::count_if (bounds.begin(), bounds.end(), [] (auto r) { return !r.isEmpty(); });
        EXPECT_EQ (shown, c.visible) << c.width;
        EXPECT_EQ (bounds[1], c.second) << c.width;
    }
}

// Adds nothing to its base; it gives the quick launch tests a suite name of their own.
class PresetQuickLaunchFixture : public PresetMenusFixture
{
};

TEST_F (PresetQuickLaunchFixture, FavouritesComeFromTheProcessorAndGoBackAsTenEntries)
{
    RecordingPresetProcessor processor;
    // Emptied first, so that the size used as the index below counts 0, 1, 2 and each name is put
    // at the end.
    processor.getFavorites().clear();
    for (const auto* name : {"Acid", "Dub", "Echo"})
        processor.setFavorite (processor.getFavorites().size(), name);

    {
        // The row lives in a block of its own, so the favourites further down are read after it
        // has been destroyed.
        PresetQuickLaunch row (processor);
        row.setSize (450, 40);
        EXPECT_EQ (row.getSlot (2).getPresetName(), "Echo");
        // Three names fill slots 0 to 2, so slot 3 is the first empty one.
        EXPECT_FALSE (row.getSlot (3).isSet());

        // Hidden slots keep their names.
        EXPECT_FALSE (row.getSlot (9).isVisible());
        // Hiding a slot that holds a name must not clear it, or narrowing the window would lose
        // favourites.
        row.getSlot (2).setVisible (false);
        EXPECT_EQ (row.getSlot (2).getPresetName(), "Echo");
    }

    // Empty slots go back as empty strings, so a name's index remains its slot number.
    ASSERT_EQ (processor.getFavorites().size(), 10);
    EXPECT_EQ (processor.getFavorites()[0], "Acid");
    EXPECT_EQ (processor.getFavorites()[2], "Echo");
    EXPECT_EQ (processor.getFavorites()[9], "");
}

TEST_F (PresetQuickLaunchFixture, ClicksSetLoadAndEmptySlots)
{
    RecordingPresetProcessor processor;
    PresetQuickLaunch row (processor);
    row.setSize (750, 40);
    auto& slot = row.getSlot (0);
    // At 750 the slot is 106 wide, so the clicks below at w - 26 and w - 24 land at 80 and 82,
    // either side of where the part that empties the slot begins.
    const auto w = slot.getWidth();

    // No current preset: the slot stays empty.
    slot.clickAt (10);
    EXPECT_FALSE (slot.isSet());

    processor.nameCurrentPreset ("Squelch");
    // A click on an empty slot stores the current preset's name.
    slot.clickAt (10);
    EXPECT_EQ (slot.getPresetName(), "Squelch");
    EXPECT_TRUE (processor.loaded.isEmpty()); // storing loads nothing

    // Just left of the emptying part: the slot is set now, so the click loads its name and leaves
    // the slot as it is.
    slot.clickAt (w - 26);
    EXPECT_EQ (processor.loaded, juce::StringArray ("Squelch"));
    EXPECT_TRUE (slot.isSet());

    // Two pixels further right the click empties the slot, and must not load the preset on its way
    // out.
    slot.clickAt (w - 24);
    EXPECT_FALSE (slot.isSet());
    EXPECT_EQ (processor.loaded.size(), 1);
}

TEST_F (PresetQuickLaunchFixture, RowRendersSetActiveAndEmptySlots)
{
    RecordingPresetProcessor processor;
    processor.setFavorite (0, "Squelch");
    processor.setFavorite (1, "A very long preset name that will not fit");
    // Slot 0 holds the current preset's name and is the active one; slot 1 has a name but is not
    // active.
    processor.nameCurrentPreset ("Squelch");

    // These widths show four, seven and ten slots.
    for (const auto width : {450, 750, 1200})
    {
        PresetQuickLaunch row (processor);
        row.setSize (width, 36);
        const auto image = renderToPng (row, "preset_quick_launch_" + juce::String (width));

        // The active slot's name is drawn in the accent colour, the other slot's is not.
        const auto accent = sheet.findColour (Palette::accentColourId);
        // Takes slot bounds as image coordinates, so the render has to have one pixel per unit. A
        // pixel counts when each channel is within 20 of the accent colour, which lets slightly
        // blended ones in.
        const auto accentPixelsIn = [&image, accent] (juce::Rectangle<int> area)
        {
            int count = 0;
            for (int y = area.getY(); y < area.getBottom(); ++y)
                for (int x = area.getX(); x < area.getRight(); ++x)
                {
                    const auto p = image.getPixelAt (x, y);
                    count += std::abs (p.getRed() - accent.getRed()) < 20
                             && std::abs (p.getGreen() - accent.getGreen()) < 20
                             && std::abs (p.getBlue() - accent.getBlue()) < 20;
                }
            return count;
        };
        // Some pixels are enough for the active slot, but a single one in the other would mean it
        // is drawn as active too.
        EXPECT_GT (accentPixelsIn (row.getSlot (0).getBounds()), 5) << width;
        EXPECT_EQ (accentPixelsIn (row.getSlot (1).getBounds()), 0) << width;
    }
}
} // namespace PresetMenusTests
