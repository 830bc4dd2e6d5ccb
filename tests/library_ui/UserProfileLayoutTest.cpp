/*
 * Checks the profile page: its geometry by plain numbers, then a live page against the fixture's
 * test service. The page shows the cached picture at once and takes the service's record when the
 * message loop delivers it. Edits go to the shared user tree and to the service when a field loses
 * focus, and logging out empties that tree and notifies the listeners.
 */
#include "library_ui/UserProfileLayout.h"
#include "tests/library_ui/AccountViewTestSupport.h"

namespace UserProfileLayoutTests
{
using namespace gravik::test;

// Gives the page's tests a suite name of their own. The layout test needs a different one, as
// googletest does not allow TEST and TEST_F in the same suite.
class ProfilePageTest : public AccountViewTest
{
};

TEST (ProfilePageLayout, ThePageOfTheAccountPanel)
{
    const auto l = UserProfileLayout::layoutFor (380);
    EXPECT_EQ (l.picture, juce::Rectangle<int> (10, 20, 95, 95));
    // The button ends level with the picture: 95 + 20 and 20 + 95 are both 115.
    EXPECT_EQ (l.accountButton, juce::Rectangle<int> (253, 95, 116, 20));
    EXPECT_EQ (l.caption.getPosition(), juce::Point<int> (125, 20));
    EXPECT_EQ (l.nameField, juce::Rectangle<int> (215, 22, 145, 16));
}

TEST_F (ProfilePageTest, TheServicesRecordFillsThePageAndAnEditedNameIsKeptAndSent)
{
    logIn();
    serveAccount();

    // The cached picture shows until the service's arrives.
    juce::Image cached (juce::Image::RGB, 80, 80, true);
    cached.clear (cached.getBounds(), juce::Colours::orange);
    // A FileOutputStream does not create missing folders. The block below closes it, so the file
    // is complete before the page reads it.
    UserImageBox::getPictureFile().getParentDirectory().createDirectory();
    {
        juce::FileOutputStream out (UserImageBox::getPictureFile());
        juce::JPEGImageFormat().writeImageToStream (cached, out);
    }

    UserProfileLayout page;
    page.setBounds (0, 0, 380, 150);
    EXPECT_EQ (page.getHeight(), UserProfileLayout::minimumHeight) << "a lower page grows back";
    EXPECT_EQ (page.getAccountButton().getButtonText(), "Logout");
    // Read before any pumping, so this is the cached picture, 80 wide.
    EXPECT_EQ (page.getPicture().getPicture().getWidth(), 80);
    EXPECT_EQ (page.getPicture().getBounds(), juce::Rectangle<int> (10, 20, 95, 95));

    ASSERT_TRUE (pumpUntil ([&] { return page.getNameField().getText() == "crab"; }))
        << "the answer's user name wins over the stored name";
    EXPECT_EQ (user["headline"].toString(), "Battle DJ");
    EXPECT_EQ (service.getRequestsTo ("registration/get_user_info/").front().field ("user_id"), "42");
    renderToPng (page, "library_ui_profile_logged_in");

    page.getNameField().setText ("crab_cutter", false);
    page.textEditorFocusLost (page.getNameField());
    EXPECT_EQ (user["user_name"].toString(), "crab_cutter");
    const auto sent = service.getRequestsTo ("registration/set_user_info/");
    ASSERT_EQ (sent.size(), 1u);
    // The request calls the value "name", while the user tree keeps it as "user_name".
    EXPECT_EQ (sent.front().field ("name"), "crab_cutter");
    EXPECT_EQ (sent.front().field ("user_email"), "dj@veltrin.example");
}

TEST_F (ProfilePageTest, LoggingOutClearsTheUserAndTellsThePanel)
{
    logIn();
    UserProfileLayout page;
    page.setBounds (0, 0, 380, 382);
    ChangeCounter told;
    page.addChangeListener (&told);

    page.getAccountButton().triggerClick();
    // triggerClick posts the click instead of running it, so nothing has changed until the loop
    // runs.
    ASSERT_TRUE (pumpUntil ([&] { return told.count == 1; }));
    EXPECT_EQ (ApiSettings::getUserId(), -1);
    EXPECT_EQ (user.getNumProperties(), 0);
    EXPECT_EQ (page.getAccountButton().getButtonText(), "Login");
    EXPECT_TRUE (page.getNameField().getText().isEmpty());
    EXPECT_FALSE (page.getNameField().isEnabled());
    renderToPng (page, "library_ui_profile_logged_out");

    // Logged out, an edit is neither kept nor sent.
    page.getNameField().setText ("ghost", false);
    page.textEditorFocusLost (page.getNameField());
    EXPECT_FALSE (user.hasProperty ("user_name"));
    pumpMessages (100);
    EXPECT_TRUE (service.getRequestsTo ("registration/set_user_info/").empty());
    // The counter was made after the page and is destroyed before it, so it must be removed first
    // or the page would keep a dangling pointer.
    page.removeChangeListener (&told);
}
} // namespace UserProfileLayoutTests
