/*
 * Checks how a details panel places tag chips, shows the maker of the chosen item or falls back to
 * a welcome, and how a search field reacts to being pressed and cleared. Chip layout is a static
 * function, so arithmetic alone tests it. The other tests use a fixture with a fake web service,
 * whose answer must be set before the action that asks for it. Answers arrive through the message
 * loop, so a check on fetched text pumps messages first.
 */
#include "library_ui/PropertiesBox.h"
#include "library_ui/SearchBox.h"

#include "tests/library_ui/LibraryViewTestSupport.h"

using namespace gravik::test;

namespace DetailsAndSearchBoxTest
{
// Used for failure messages only: a chip "a" at 10, 38 prints as a@10,38.
juce::String describe (const std::vector<PropertiesBox::Chip>& chips)
{
    juce::StringArray parts;
    for (const auto& chip : chips)
        parts.add (chip.text + "@" + juce::String (chip.area.getX()) + "," + juce::String (chip.area.getY()));
    return parts.joinIntoString (" ");
}

class DetailsTest : public LibraryViewTest
{
};

/** Records what a label's listeners are told. */
struct Heard : juce::Label::Listener
{
    void labelTextChanged (juce::Label* label) override { texts.add (label->getText()); }
    juce::StringArray texts;
};
} // namespace DetailsAndSearchBoxTest

using DetailsAndSearchBoxTest::DetailsTest;

TEST (TagChips, QuotedWordsStayTogetherAndAWideRowWraps)
{
    const juce::Font font (13.0f);
    const auto chips = PropertiesBox::layoutChips ("a \"b c\"\td\n", 300, font);
    ASSERT_EQ (chips.size(), 3u);
    EXPECT_EQ (chips[0].text, "a");
    EXPECT_EQ (chips[1].text, "b c");
    EXPECT_EQ (chips[2].text, "d");

    // One short row is centred: its chips and gaps measured as width + 10 each.
    int sum = 0;
    for (const auto& chip : chips)
        sum += chip.area.getWidth() + 10;
    // 150 is the middle of the 300 pixel box. The sum counts 10 for each chip, while the next chip
    // starts only 5 after the last one's right edge, so the two numbers are not interchangeable.
    EXPECT_EQ (chips[0].area.getX(), 150 - sum / 2);
    EXPECT_EQ (chips[1].area.getX(), chips[0].area.getRight() + 5);
    for (const auto& chip : chips)
        EXPECT_EQ (chip.area.getY(), 38);

    // A row wider than the box starts at 10 and wraps 12 pixels lower.
    const auto many = PropertiesBox::layoutChips ("scratch battle vinyl turntable crossfader juggle", 160, font);
    EXPECT_EQ (many.front().area.getPosition(), juce::Point<int> (10, 38));
    EXPECT_GT (many.back().area.getY(), 38);
    for (const auto& chip : many)
    {
        // Rows may only lie at 38, 50, 62 and so on.
        EXPECT_EQ ((chip.area.getY() - 38) % 12, 0) << DetailsAndSearchBoxTest::describe (many);
        // The width stands on both sides, so this limits the left edge alone: a chip must start
        // before 150, and a long one may reach past it.
        EXPECT_LT (chip.area.getX() + chip.area.getWidth(), 160 - 10 + chip.area.getWidth());
    }

    EXPECT_TRUE (PropertiesBox::layoutChips ("  \t ", 300, font).empty());
}

TEST_F (DetailsTest, AnItemShowsItsMakerAndNoItemTheWelcome)
{
    service.setAnswer ("registration/get_user_info/",
                       Answer::json (R"({"userId":5,"id":5,"name":"Amy","headline":"Battle DJ","url":"amy.example"})"));

    PropertiesBox box ({});
    box.setBounds (0, 0, 300, 420);
    EXPECT_FALSE (box.getUserInfoBox().isVisible());
    renderOnWindow (box, "library_ui_details_welcome");

    box.setItem (juce::ValueTree ("preset"));
    EXPECT_FALSE (box.getUserInfoBox().isVisible()) << "an item without properties shows the welcome";

    // The record's own id is the preset's: the box asks for the user the record names.
    juce::ValueTree item ("preset", {{"id", 77},
                                     {"user_id", 5},
                                     {"preset_name", "Crab Cutter"},
                                     {"tags", "scratch \"battle ready\" crab"},
                                     {"comments", "Two crabs and a flare, tuned for a fast fader."}});
    box.setItem (item);
    EXPECT_TRUE (box.getUserInfoBox().isVisible());
    ASSERT_TRUE (waitForRequestTo ("registration/get_user_info/"));
    // The answer also carries an id of 5, so only the request itself shows that 5 was sent and not
    // the preset's 77.
    const auto asked = service.getRequestsTo ("registration/get_user_info/").front();
    EXPECT_EQ (asked.field ("user_id"), "5");

    ASSERT_TRUE (pumpUntil ([&] { return box.getUserInfoBox().getNameField().getText() == "Amy"; }));
    EXPECT_EQ (box.getUserInfoBox().getHeadlineField().getText(), "Battle DJ");
    renderOnWindow (box, "library_ui_details_item");

    // A record that names no user shows the name it carries and asks nothing.
    const auto before = service.getRequestsTo ("registration/get_user_info/").size();
    box.setItem (
        juce::ValueTree ("preset", {{"id", 78}, {"name", "Tear"}, {"user_name", "kim"}, {"comments", "comments"}}));
    EXPECT_EQ (box.getUserInfoBox().getNameField().getText(), "kim");
    EXPECT_FALSE (box.getUserInfoBox().getHeadlineField().isVisible()) << "a missing headline is hidden";
    // A request that should not happen can only be ruled out by giving it time to arrive.
    pumpMessages (300);
    EXPECT_EQ (service.getRequestsTo ("registration/get_user_info/").size(), before);
}

TEST_F (DetailsTest, AUserBoxTallerThan90LaysOutThreeRows)
{
    UserInfoBox user;
    user.setBounds (0, 0, 300, 100);
    user.showUser (
        juce::ValueTree ("userData", {{"label_name", "Crate Nine"}, {"name", "amy"}, {"url", "nine.example"}}));

    // The picture is a square of the height less 4 at each edge: 100 - 8 = 92. The name then
    // starts at 4 + 92 + 4 = 100 and is 300 - 100 - 5 = 195 wide.
    EXPECT_EQ (user.getPicture().getBounds(), juce::Rectangle<int> (4, 4, 92, 92));
    EXPECT_EQ (user.getNameField().getText(), "Crate Nine") << "a producer shows its label name";
    // This record has no headline, and the field then holds a dash.
    EXPECT_EQ (user.getHeadlineField().getText(), "-");
    EXPECT_EQ (user.getNameField().getBounds(), juce::Rectangle<int> (100, 4, 195, 20));
    EXPECT_EQ (user.getWebSiteField().getY(), 54);
    user.resized();
    EXPECT_FALSE (user.getWebSiteField().isVisible()) << "hidden by the layout until shown again";
}

TEST_F (DetailsTest, ClearingTheSearchBoxBringsThePlaceholderBack)
{
    SearchBox box ("search", "search");
    box.setBounds (0, 0, 221, 20);
    DetailsAndSearchBoxTest::Heard heard;
    box.addListener (&heard);

    EXPECT_TRUE (box.showsPlaceholder());
    renderOnWindow (box, "library_ui_search_box_empty");

    // A press on the placeholder opens on a blank field, quietly.
    box.mouseDown (mouseAt (box, {20.0f, 10.0f}, {20.0f, 10.0f}));
    EXPECT_EQ (box.getText(), " ");
    EXPECT_TRUE (box.showsPlaceholder());
    EXPECT_TRUE (heard.texts.isEmpty());
    // Passing true discards the editor's text, so closing it neither changes the label nor tells
    // the listener.
    box.hideEditor (true);

    // Set without a notification, so the listener's list is still empty when the clearing press
    // comes and holds only what that press causes.
    box.setText ("crab", juce::dontSendNotification);
    EXPECT_FALSE (box.showsPlaceholder());
    renderOnWindow (box, "library_ui_search_box_query");

    // At x 215 of 221 the press lands near the right end, where it clears the query; the press at
    // 20 above opened the field for typing instead.
    box.mouseDown (mouseAt (box, {215.0f, 10.0f}, {215.0f, 10.0f}));
    EXPECT_EQ (box.getText(), "search");
    // Told twice, of the empty text and of the placeholder; both times the placeholder is what listeners
    // read, so none of them ever sees an empty search.
    EXPECT_EQ (heard.texts.joinIntoString ("|"), "search|search");
    box.hideEditor (true);
    // The listener is declared after the box and so is destroyed first; without this the box would
    // keep a pointer to a dead object.
    box.removeListener (&heard);
}
