/*
 * Checks the panel that saves the current sound as a preset file, from the typed title to the file
 * on disk. A title is turned into a legal file name, and the save is then refused, fails or writes
 * into the "User" folder; after a save the new preset has to turn up in the name scan, the menus
 * and the browser. The fixture logs a user in first, because the panel saves nothing without one.
 * Scans, loads, shown messages and uploads are waited for by pumping messages.
 */
#include "library_ui/PresetSavePanel.h"
#include "library_ui/BrowserResults.h"
#include "library_ui/PresetsComboBox.h"
#include "library_ui/SearchLayout.h"
#include "tests/plugin_base/PresetTestSupport.h"
#include "tests/support/ViewRender.h"
#include "tests/widgets/WidgetTestSupport.h"

namespace PresetSavePanelTests
{
using namespace gravik::test;

/** A preset processor that counts the asks for its preset's web record. */
class SaveProcessor : public PresetProcessor
{
public:
    // Counts first and then forwards, so the processor still behaves as it does without the
    // counter.
    void requestPresetByName (bool now) override
    {
        ++recordRequests;
        PresetProcessor::requestPresetByName (now);
    }
    int recordRequests = 0;
};

class PresetSavePanelFixture : public PresetFixture
{
protected:
    // Logs in here, before a test can make a panel, so that saving is allowed from the start.
    void SetUp() override
    {
        PresetFixture::SetUp();
        juce::LookAndFeel::setDefaultLookAndFeel (&sheet);
        logIn();
    }

    // Clears the default look before the member `sheet` it refers to is destroyed.
    void TearDown() override { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }

    void logIn()
    {
        userData.setProperty ("email", "dj@example.com", nullptr);
        userData.setProperty ("id", 42, nullptr);
        userData.setProperty ("name", "DJ Tester", nullptr);
    }

    // Where a save must put its file: "Bass Drop1" gives User/Bass Drop1.fx in the preset folder.
    // It takes the legal name, not the title as typed.
    static juce::File userPresetFile (const juce::String& name)
    {
        return folderOf().getChildFile ("User/" + name + ".fx");
    }

    StyleSheet sheet;
    // Gathers the messages shown to the user in `texts`, so a test can read them.
    ShownMessages shown;
};

//==============================================================================
TEST (PresetSavePanelNames, TitlesBecomeLegalSingleNames)
{
    struct Case
    {
        const char* title;
        const char* name;
    };

    // Forbidden characters are dropped, not replaced, and outer spaces are trimmed. Without its
    // slashes "../../etc" is the plain name "....etc", which cannot leave the folder; ".." alone
    // would still be a path, so it gives no name.
    for (const auto& c : {Case{"Bass: Drop/1", "Bass Drop1"}, Case{"a\\b?c*d|e", "abcde"}, Case{"  Clean  ", "Clean"},
                          Case{"../../etc", "....etc"}, Case{"///", ""}, Case{"..", ""}})
        EXPECT_EQ (PresetSavePanel::presetNameFor (c.title), c.name) << c.title;

    // A long title is cut to at most 128 characters and not refused.
    EXPECT_LE (PresetSavePanel::presetNameFor (juce::String::repeatedString ("x", 300)).length(), 128);
}

TEST_F (PresetSavePanelFixture, UnnamedTitlesAreRefusedAndNothingIsWritten)
{
    SaveProcessor processor;
    PresetSavePanel panel (processor);
    EXPECT_EQ (panel.getTitleEditor().getText(), "name"); // the untouched word

    // The last three all end as an empty name; "name" is refused because it is the word the editor
    // starts with.
    for (const auto* title : {"name", "", "   ", "///"})
    {
        panel.getTitleEditor().setText (title);
        EXPECT_EQ (panel.save(), PresetSavePanel::Outcome::unnamed) << title;
    }

    // Gives the messages of all four attempts time to be shown before they are read.
    pumpMessages (100);
    ASSERT_FALSE (shown.texts.isEmpty());
    for (const auto& text : shown.texts)
        EXPECT_EQ (text, "You must name the preset");
    // A refused title must stop the save before the folder is made.
    EXPECT_FALSE (folderOf().getChildFile ("User").exists());
    EXPECT_TRUE (panel.isVisible());
}

TEST_F (PresetSavePanelFixture, SavedPresetJoinsTheMenusAndTheBrowserAndLoadsBackTheSameState)
{
    SaveProcessor processor;
    // Three different values, so a mixed-up order would show when they are loaded back.
    processor.setValues ({0.25f, 0.5f, 0.75f});

    PresetSavePanel panel (processor);
    // Made visible first, so that being hidden after the save is a change.
    panel.setVisible (true);
    panel.getTitleEditor().setText ("Bass: Drop/1");
    panel.getTagsEditor().setText ("bass, drop");

    ASSERT_EQ (panel.save(), PresetSavePanel::Outcome::saved);
    EXPECT_FALSE (panel.isVisible()); // its window closes
    ASSERT_TRUE (userPresetFile ("Bass Drop1").existsAsFile());
    EXPECT_EQ (processor.getPresetName(), "Bass Drop1");
    EXPECT_EQ (processor.getCurrentPresetTree()["tags"].toString(), "bass, drop");
    EXPECT_EQ (processor.getCurrentPresetTree()["pack"].toString(), "User");

    // The menus offer it...
    ASSERT_TRUE (pumpUntil (
        [&] { return !processor.isScanningPresets() && processor.getPresetNames().contains ("Bass Drop1"); }));
    // Made only after the scan has the new name, since its menu is built from that list.
    PresetsComboBox box (&processor);
    bool inMenu = false;
    for (juce::PopupMenu::MenuItemIterator it (box.getMenu(), true); it.next();)
        inMenu = inMenu || it.getItem().text == "Bass Drop1";
    EXPECT_TRUE (inMenu);

    // ...the browser finds it...
    {
        // The browser starts a search by itself when it is made, so its results can be read once
        // that ends.
        SearchLayout browser (&processor);
        ASSERT_TRUE (pumpUntil ([&] { return !browser.isSearching(); }));
        const auto packs = browser.getResultsTree().getChildWithName ("packs");
        const auto rows = BrowserResults::getRows (BrowserResults::findPack (packs, "User"));
        EXPECT_TRUE (rows.getChildWithProperty ("name", "Bass Drop1").isValid());
    }

    // ...and it loads back with the state it was saved with.
    SaveProcessor other;
    ASSERT_TRUE (rescan (other));
    other.loadPresetByIndex (other.getPresetNames().indexOf ("Bass Drop1"));
    ASSERT_TRUE (waitForLoad (other));
    EXPECT_EQ (other.getPresetName(), "Bass Drop1");
    const auto values = other.values();
    EXPECT_FLOAT_EQ (values[0], 0.25f);
    EXPECT_FLOAT_EQ (values[1], 0.5f);
    EXPECT_FLOAT_EQ (values[2], 0.75f);
}

TEST_F (PresetSavePanelFixture, SavingUnderANewNameLeavesTheLoadedPresetsRecordAlone)
{
    writePreset (folderOf().getChildFile ("Dub/Echo.fx"), "Echo", {0.5f, 0.5f, 0.5f}, PresetFile::versionText, "Dub");
    SaveProcessor processor;
    ASSERT_TRUE (rescan (processor));
    processor.loadPreset ("Echo");
    ASSERT_TRUE (waitForLoad (processor));
    ASSERT_EQ (processor.getPresetName(), "Echo");

    // The title is filled from the current preset when the panel is made, which is why the load
    // has to be finished by now.
    PresetSavePanel panel (processor);
    EXPECT_EQ (panel.getTitleEditor().getText(), "Echo");
    // Not staff: the pack box is fixed on "User", whatever the preset's pack was.
    EXPECT_FALSE (panel.getPackBox().isEnabled());
    EXPECT_EQ (panel.getPackBox().getText(), "User");

    panel.getTitleEditor().setText ("Echo Two");
    ASSERT_EQ (panel.save(), PresetSavePanel::Outcome::saved);

    EXPECT_TRUE (userPresetFile ("Echo Two").existsAsFile());
    EXPECT_TRUE (folderOf().getChildFile ("Dub/Echo.fx").existsAsFile());
    // A juce::ValueTree copy refers to the same data. If the save renamed the loaded preset's own
    // tree, the listed record of "Echo" would change its name and pack with it.
    EXPECT_EQ (processor.findPresetByName ("Echo")["name"].toString(), "Echo");
    EXPECT_EQ (processor.findPresetByName ("Echo")["pack"].toString(), "Dub");
}

TEST_F (PresetSavePanelFixture, FailedSaveKeepsTheCurrentPresetAndSaysSo)
{
    SaveProcessor processor;
    processor.nameCurrentPreset ("Before");
    // Something that is not a folder stands where the preset must go.
    ASSERT_TRUE (folderOf().createDirectory());
    ASSERT_TRUE (folderOf().getChildFile ("User").replaceWithText ("not a folder"));

    PresetSavePanel panel (processor);
    panel.getTitleEditor().setText ("After");
    EXPECT_EQ (panel.save(), PresetSavePanel::Outcome::failed);

    // The new name may be taken on only once the file is written; otherwise the processor would
    // name a preset that does not exist.
    EXPECT_EQ (processor.getPresetName(), "Before");
    EXPECT_TRUE (panel.isVisible());
    ASSERT_TRUE (pumpUntil ([&] { return !shown.texts.isEmpty(); }));
    EXPECT_TRUE (shown.texts[0].startsWith ("The preset was not saved"));
}

TEST_F (PresetSavePanelFixture, UploadsOnlyWhenSharedAndOnlyTheBytesWritten)
{
    SaveProcessor processor;

    {
        // The share toggle is left alone here, so this save must not upload. Its request would be
        // counted with the other one further down.
        PresetSavePanel panel (processor);
        panel.getTitleEditor().setText ("Private");
        ASSERT_EQ (panel.save(), PresetSavePanel::Outcome::saved);
    }

    PresetSavePanel panel (processor);
    panel.getTitleEditor().setText ("Public");
    // Set without notifying listeners, so the panel has to read the toggle when it saves.
    panel.getShareToggle().setToggleState (true, juce::dontSendNotification);
    ASSERT_EQ (panel.save(), PresetSavePanel::Outcome::saved);

    ASSERT_TRUE (pumpUntil ([&] { return !service.getRequestsTo ("presets/upload_preset/").empty(); }, 10000));
    // Time for a second upload to arrive, which the count of one would then catch.
    pumpMessages (200);
    const auto uploads = service.getRequestsTo ("presets/upload_preset/");
    ASSERT_EQ (uploads.size(), 1u);
    ASSERT_FALSE (uploads[0].files.empty());

    juce::MemoryBlock written;
    ASSERT_TRUE (userPresetFile ("Public").loadFileAsData (written));
    // Compared with the file on disk byte for byte, so the upload cannot be a newly built version
    // of the preset.
    EXPECT_EQ (uploads[0].files[0].data, written);
}

TEST_F (PresetSavePanelFixture, LoggedOutUsersCannotSave)
{
    userData.removeAllProperties (nullptr);
    SaveProcessor processor;
    PresetSavePanel panel (processor);
    EXPECT_FALSE (panel.getSaveButton().isEnabled());

    panel.getTitleEditor().setText ("Mine");
    // save() checks the login itself and does not rely on the disabled button.
    EXPECT_EQ (panel.save(), PresetSavePanel::Outcome::notLoggedIn);
    EXPECT_FALSE (userPresetFile ("Mine").exists());

    // Logging in while the panel is open enables it.
    logIn();
    // No messages are pumped in between, so the button has to be right as soon as the user data
    // has changed.
    EXPECT_TRUE (panel.getSaveButton().isEnabled());
}

TEST_F (PresetSavePanelFixture, PresetWithoutWebRecordAsksForItAndThePanelRenders)
{
    SaveProcessor processor;
    // The preset has a name but no web record, so making the panel asks for the record, and asks
    // just once.
    processor.nameCurrentPreset ("Squelch");
    PresetSavePanel panel (processor);
    EXPECT_EQ (processor.recordRequests, 1);
    EXPECT_EQ (panel.getTagsEditor().getText(), "tags");
    EXPECT_EQ (panel.getCommentsEditor().getText(), "comments");

    EXPECT_EQ (panel.getBounds().getWidth(), PresetSavePanel::initialWidth);
    // For 300 by 420 the user box is 4 pixels in from both sides and from the bottom: 316 + 100 =
    // 416. The save button must therefore end at 300 or above.
    const auto layout = PresetSavePanel::layoutFor (300, 420);
    EXPECT_EQ (layout.title, juce::Rectangle<int> (0, 30, 300, 20));
    EXPECT_EQ (layout.comments, juce::Rectangle<int> (0, 165, 300, 60));
    EXPECT_LE (layout.save.getBottom(), layout.userBox.getY() - 16); // clear of "Preset by "
    EXPECT_EQ (layout.userBox, juce::Rectangle<int> (4, 316, 292, 100));
    renderToPng (panel, "preset_save_panel");
}
} // namespace PresetSavePanelTests
