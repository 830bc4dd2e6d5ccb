/*
 * Checks one table cell: the text, link, preview source and colour it derives from its row, and
 * what presses and the staff menu do. The first two tests call the static rules with plain trees
 * and no window. The others place a real cell in a one-row table and send it mouse events, then
 * look at the shared player, the download folder or the requests that reached the test service.
 * Previews from the web and menu choices finish asynchronously, so those checks pump the message
 * loop first.
 */
#include "library_ui/CellComponent.h"
#include "library_ui/ValueTreeTable.h"

#include "tests/library_ui/LibraryViewTestSupport.h"
#include "tests/support/IgnoreXErrors.h"

using namespace gravik::test;

namespace CellComponentTest
{
juce::ValueTree row (std::initializer_list<juce::NamedValueSet::NamedValue> properties)
{
    return juce::ValueTree ("preset", properties);
}

/** A table over one row with a cell of the column, laid out at a row's size. */
struct OneCell
{
    // ValueTree copies refer to the same data, so the tree passed in, the table's row and the
    // cell's row are one object, and a change through one shows in the others.
    OneCell (juce::ValueTree r, const juce::String& key) : rows ("rows")
    {
        rows.appendChild (r, nullptr);
        cell = std::make_unique<CellComponent> (table, r, key);
        table.setBounds (0, 0, 300, 100);
        table.addAndMakeVisible (*cell);
        cell->setBounds (0, 20, 150, 22);
    }

    // Builds a press at the given x, near the middle of the 22 pixel height. In these tests x = 5
    // hits the icon square, while 30 and 60 fall beside it.
    juce::MouseEvent pressAt (float x, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        return mouseAt (*cell, {x, 10.0f}, {x, 10.0f}, mods);
    }

    // The order of these members matters: the table is built from rows, and the cell, declared
    // last, is destroyed before the table it refers to.
    juce::ValueTree rows;
    ValueTreeTable table{rows};
    std::unique_ptr<CellComponent> cell;
};

// Adds nothing, but gives these tests a suite name of their own within the library view's world.
class CellTest : public LibraryViewTest
{
};
} // namespace CellComponentTest

using CellComponentTest::CellTest;
using CellComponentTest::row;

TEST (CellText, DisplayTextsAndTheirStandIns)
{
    juce::ValueTree withChild ("preset");
    withChild.appendChild (juce::ValueTree ("genre", {{"name", "scratch"}}), nullptr);

    // Each key has substitutes that are tried when its own property gives nothing, and a "-"
    // counts as nothing: a user_name of "-" lets the producer "crate 9" through. Descriptive names
    // win over the raw value, so pack_name or pack_subdir replaces pack. Only the first letter is
    // raised, so "dj amy" becomes "Dj amy". A bpm of 120.7 is cut to 120, not rounded. A length of
    // 3725 seconds is 1 hour, 2 minutes and 5 seconds, or "1:02:05", and hours appear only from
    // 3600 on. When nothing is found, the text is "-".
    const struct
    {
        juce::ValueTree tree;
        const char* key;
        const char* text;
    } cases[] = {
        {row ({{"name", "kick"}}), "name", "Kick"},
        {row ({{"title", "Crab Cut"}}), "name", "Crab Cut"},
        {row ({{"user_name", "dj amy"}}), "user", "Dj amy"},
        {row ({{"user_name", "-"}, {"producer", "crate 9"}}), "user", "Crate 9"},
        {row ({{"artist", "mc x"}}), "creator", "Mc x"},
        {row ({{"pack", "p"}, {"pack_name", "Vinyl Cuts"}}), "pack", "Vinyl Cuts"},
        {row ({{"pack", "p"}, {"pack_subdir", "cuts"}}), "pack", "Cuts"},
        {row ({{"group", "g"}, {"group_name", "drums"}}), "group", "Drums"},
        {row ({{"presetName", "old"}}), "preset", "Old"},
        {row ({{"bpm", 120.7}}), "bpm", "120"},
        {row ({{"length", 59}}), "length", "00:59"},
        {row ({{"length", 65}}), "length", "01:05"},
        {row ({{"length", 3600}}), "length", "1:00:00"},
        {row ({{"length", 3725}}), "length", "1:02:05"},
        {row ({{"name", "x"}}), "length", "-"},
        {row ({{"name", "x"}}), "bpm", "-"},
        {withChild, "genre", "Scratch"},
        {row ({{"name", "x"}}), "comments", "-"},
        {row ({{"name", "x"}}), "", "-"},
    };

    for (const auto& c : cases)
        EXPECT_EQ (CellComponent::displayTextFor (c.tree, c.key), c.text) << c.key << " of " << c.tree.toXmlString();
}

TEST (CellText, LinksAndPreviewSourcesFallBackInOrder)
{
    // Must exist before the base address is read, since the expected preview address is built from
    // it.
    ScopedWebSettings settings;
    const auto base = ApiSettings::getBaseAddress();

    // The two results use different orders. The link takes path whenever the property exists, even
    // when it is empty, and otherwise download_link. The preview takes download_link before
    // preview_link, and either of them before path. An id of 7 also beats path and gives the
    // service's download address, but an id of 0 does not count, so that row falls back to its
    // path.
    const struct
    {
        juce::ValueTree tree;
        juce::String link, preview;
    } cases[] = {
        {row ({{"path", ""}, {"download_link", "https://s.example/a.wav"}}), "", "https://s.example/a.wav"},
        {row ({{"download_link", "https://s.example/a.wav"}, {"preview_link", "https://s.example/a_p.mp3"}}),
         "https://s.example/a.wav", "https://s.example/a.wav"},
        {row ({{"preview_link", "https://s.example/a_p.mp3"}, {"path", "/music/a.wav"}}), "/music/a.wav",
         "https://s.example/a_p.mp3"},
        {row ({{"path", "https://s.example/b.wav"}}), "https://s.example/b.wav", "https://s.example/b.wav"},
        {row ({{"id", 7}, {"path", "/music/a.wav"}}), "/music/a.wav", base + "audioclip/download/7"},
        {row ({{"id", 0}, {"path", "/music/a.wav"}}), "/music/a.wav", "/music/a.wav"},
        {row ({{"name", "nothing"}}), "", ""},
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (CellComponent::linkTextOf (c.tree), c.link) << c.tree.toXmlString();
        EXPECT_EQ (CellComponent::previewSourceOf (c.tree), c.preview) << c.tree.toXmlString();
    }
}

TEST_F (CellTest, ColoursTellWhereTheItemLivesWithoutChangingTheRow)
{
    const auto paleRed = juce::Colour (0xFFFF0000).withSaturation (0.3f);
    const auto greenYellow = juce::Colour (0xFFADFF2F);

    CellComponentTest::OneCell emptyPath (row ({{"name", "a"}, {"path", ""}}), "name");
    EXPECT_EQ (emptyPath.cell->getTextColour(), paleRed);
    // The text "null" is treated like an empty link, so both rows get the same pale red.
    CellComponentTest::OneCell nullLink (row ({{"name", "a"}, {"download_link", "null"}}), "name");
    EXPECT_EQ (nullLink.cell->getTextColour(), paleRed);

    const auto link = address ("clips/crate/kick.wav");
    CellComponentTest::OneCell online (row ({{"name", "kick"}, {"download_link", link}}), "name");
    const auto notYet = online.cell->getTextColour();
    EXPECT_NE (notYet, greenYellow);

    // A file that only shares the last part of the address is another item.
    putDownloaded (address ("kick.wav"), wavBytes (0.1));
    // The match needs the whole address: "kick.wav" and "clips/crate/kick.wav" share a file name
    // but are different items, so the colour must not change.
    EXPECT_EQ (online.cell->getTextColour(), notYet);

    putDownloaded (link, wavBytes (0.1));
    // Nothing tells the cell about the new file, so the colour has to follow from the download
    // folder when it is asked for.
    EXPECT_EQ (online.cell->getTextColour(), greenYellow);
    EXPECT_FALSE (online.rows.getChild (0).hasProperty ("path")) << "painting never writes into the results";
}

TEST_F (CellTest, AnIconPressPreviewsAndASecondPressStops)
{
    const auto file = putDownloaded (address ("clips/local/kick.wav"), wavBytes (2.0));
    CellComponentTest::OneCell local (row ({{"name", "kick"}, {"path", file.getFullPathName()}}), "name");

    local.cell->mouseDown (local.pressAt (30.0f));
    EXPECT_FALSE (player().isPlaying()) << "only the icon square previews";
    EXPECT_EQ (local.table.focusedItem.getNumChildren(), 1) << "every press focuses the row";

    // The local file starts within the press itself, so no pumping is needed before the check.
    local.cell->mouseDown (local.pressAt (5.0f));
    EXPECT_TRUE (player().isPlaying());
    EXPECT_TRUE (local.cell->isBeingPreviewed());

    local.cell->mouseDown (local.pressAt (5.0f));
    EXPECT_FALSE (player().isPlaying()) << "a press on a playing row stops it instead of starting again";
    EXPECT_FALSE (local.cell->isBeingPreviewed());

    CellComponentTest::OneCell preset (row ({{"name", "p"}, {"path", file.getSiblingFile ("p.fx").getFullPathName()}}),
                                       "name");
    preset.cell->mouseDown (preset.pressAt (5.0f));
    EXPECT_FALSE (player().isPlaying()) << "a preset file has no preview";

    // An online clip: the web read runs off the message thread and plays when it arrives.
    auto slow = Answer::file (wavBytes (1.0), "audio/wav");
    // The delay keeps the answer away long enough for the checks after the press to see the
    // pending state.
    slow.delayMs = 300;
    service.setAnswer ("clips/online/snare.wav", slow);
    const auto onlineLink = address ("clips/online/snare.wav");
    CellComponentTest::OneCell online (row ({{"name", "snare"}, {"download_link", onlineLink}}), "name");

    online.cell->mouseDown (online.pressAt (5.0f));
    EXPECT_FALSE (player().isPlaying()) << "the press returns before the web answers";
    EXPECT_TRUE (online.cell->isBeingPreviewed()) << "a pending preview shows its stop icon";
    ASSERT_TRUE (pumpUntil ([&] { return player().isPlaying(); }));
    // The source is the web address and not a local name, which is how the cell can recognise its
    // own preview.
    EXPECT_EQ (player().getCurrentSource(), onlineLink);
    EXPECT_TRUE (online.cell->isBeingPreviewed());
}

TEST_F (CellTest, TheStaffMenuIsForStaffAndItsChoicesGoToTheService)
{
    // The returned tree shares its data with the settings, so this sets the signed-in user's
    // email, which the delete request sends later.
    auto user = ApiSettings::getUserData();
    user.setProperty ("email", "staff@veltrin.example", nullptr);
    // Two packs are stored so that the menu has one to tick, the row's own pack P, and one to move
    // to.
    library().storePack ("Gravik", juce::ValueTree ("pack", {{"id", 3}, {"name", "P"}}));
    library().storePack ("Gravik", juce::ValueTree ("pack", {{"id", 4}, {"name", "Q"}}));

    CellComponentTest::OneCell one (row ({{"id", 12}, {"name", "Kick"}, {"pack", "P"}}), "name");
    ignoreXErrors();
    // The popup menu opens as a real window beside the cell, so the table needs to be on the
    // desktop and visible.
    one.table.addToDesktop (0);
    one.table.setVisible (true);

    one.cell->mouseDown (one.pressAt (60.0f, juce::ModifierKeys::rightButtonModifier));
    // The call returns whether any menu was open and closes it too, so it serves as both check and
    // clean-up.
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus()) << "nobody is staff while the staff list is empty";

    staff = true;
    one.cell->mouseDown (one.pressAt (60.0f, juce::ModifierKeys::rightButtonModifier));
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());

    juce::StringArray items;
    const auto menu = one.cell->createStaffMenu();
    // The second argument makes the iterator enter submenus, so the packs are listed right after
    // their "Packs" heading.
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
    {
        const auto& item = it.getItem();
        items.add (juce::String (item.itemID) + (item.isTicked ? "*" : "") + " " + item.text);
    }
    // The id tells the kinds of item apart: 1 deletes, 1000 plus the pack's id moves the preset,
    // and ids from 2000 count through the row's properties. Pack 4 is therefore 1004, and the
    // third property is 2002. The heading and the separator carry 0.
    EXPECT_EQ (items.joinIntoString ("|"),
               "0 Packs|1003* P|1004 Q|1 Delete|0 |2000 id: 12|2001 name: Kick|2002 pack: P");

    CellComponent::cellMenuFinished (2000, one.cell.get()); // a property line: nothing
    // 1004 - 1000 = 4, the pack_id expected in the request below.
    CellComponent::cellMenuFinished (1004, one.cell.get());
    ASSERT_TRUE (waitForRequestTo ("presets/add_preset_to_pack/"));
    const auto moved = service.getRequestsTo ("presets/add_preset_to_pack/").front();
    EXPECT_EQ (moved.fieldNames().joinIntoString (","), "preset_id,pack_id");
    EXPECT_EQ (moved.field ("preset_id"), "12");
    EXPECT_EQ (moved.field ("pack_id"), "4");

    CellComponent::cellMenuFinished (1, one.cell.get());
    // The row is cleared at once, without waiting for the service. The request must therefore take
    // its id and name from the row before that happens.
    EXPECT_FALSE (one.cell->row.isValid());
    EXPECT_EQ (one.cell->getDisplayText(), "-");
    ASSERT_TRUE (waitForRequestTo ("presets/delete/"));
    const auto deleted = service.getRequestsTo ("presets/delete/").front();
    EXPECT_EQ (deleted.fieldNames().joinIntoString (","), "id,preset_name,email");
    EXPECT_EQ (deleted.field ("id"), "12");
    EXPECT_EQ (deleted.field ("preset_name"), "Kick");
    EXPECT_EQ (deleted.field ("email"), "staff@veltrin.example");

    CellComponent::cellMenuFinished (1, nullptr); // the cell went while the menu was open
    // Leaves time for a stray request to arrive. The counts of one then show that neither the null
    // cell nor the property line sent anything.
    pumpMessages (200);
    EXPECT_EQ (service.getRequestsTo ("presets/delete/").size(), 1u);
    EXPECT_EQ (service.getRequestsTo ("presets/add_preset_to_pack/").size(), 1u);
}
