/*
 * Drives the account panel as a user would, against a test service with prepared answers, and
 * checks which of its parts show in each log-in state. The fixture prepares the answers before a
 * panel exists, because opening the panel already sends a request. The tests then click, pump the
 * message loop until the effect appears and read the panel's state. Log-in state lives in the
 * shared user data behind ApiSettings, so a test can sign in either through the form or by writing
 * that data directly. The last test covers the windows that hold the account and updater panels.
 */
#include "library_ui/AccountUI.h"
#include "library_ui/AutoUpdaterUI.h"
#include "library_ui/NewsList.h"
#include "library_ui/SearchLayout.h"
#include "library_ui/UserProfileLayout.h"
#include "tests/library_ui/AccountViewTestSupport.h"
#include "tests/support/IgnoreXErrors.h"

namespace AccountUITests
{
using namespace gravik::test;

class AccountPanelTest : public AccountViewTest
{
protected:
    void SetUp() override
    {
        AccountViewTest::SetUp();
        serveAccount();
        // One news item is served, so a count of 1 in the news list proves that the answer was
        // fetched and parsed.
        service.setAnswer (
            "marketing/get_news/",
            Answer::json (R"([{"headline":"Crab Pack out now","body":"Forty new crab cuts.","action":"Get"}])"));
    }

    // The synchronous notification lets the field's listeners run before the next line, so a click
    // that follows works on the new text.
    static void type (juce::Label& field, const juce::String& text)
    {
        field.setText (text, juce::sendNotificationSync);
    }
};

TEST (AccountPanelLayout, PartsSitInTheFixedPanel)
{
    // The viewport ends at 250 + 380 = 630 across and 40 + 372 = 412 down, ten pixels inside the
    // 640 by 422 panel. The section is 382 high, ten more than the viewport that scrolls it.
    const auto l = AccountUI::layoutFor (AccountUI::panelWidth, AccountUI::panelHeight);
    EXPECT_EQ (l.loginForm, juce::Rectangle<int> (20, 140, 200, 322));
    EXPECT_EQ (l.selector, juce::Rectangle<int> (20, 50, 200, 352));
    EXPECT_EQ (l.viewport, juce::Rectangle<int> (250, 40, 380, 372));
    EXPECT_EQ (l.section, juce::Rectangle<int> (0, 0, 380, 382));
}

TEST_F (AccountPanelTest, LoggedOutItShowsTheFormAndALogInSwitchesItToTheNews)
{
    AccountUI panel (nullptr);
    EXPECT_EQ (panel.getBounds().getWidth(), 640) << "the first layout fixes the size";
    EXPECT_EQ (panel.getHeight(), 422);

    panel.setSize (900, 300);
    EXPECT_EQ (panel.getWidth(), 640) << "a window never resizes the panel";
    EXPECT_EQ (panel.getHeight(), 422);

    EXPECT_TRUE (panel.getLoginForm().isVisible());
    EXPECT_FALSE (panel.getSelector().isVisible());
    EXPECT_FALSE (panel.getViewport().isVisible());
    renderToPng (panel, "library_ui_account_panel_logged_out");

    // The news are asked when the panel opens, whatever the log-in state.
    ASSERT_TRUE (waitForRequestTo ("marketing/get_news/"));

    auto& form = panel.getLoginForm();
    form.getLoginTab().triggerClick();
    // triggerClick only posts a message, so the tab has not switched until the loop has run.
    // Submitting earlier could still use the sign-up mode.
    pumpUntil ([&] { return !form.isSignUpMode(); });
    type (form.getUserField(), "dj@veltrin.example");
    type (form.getPasswordField(), "pw");
    form.getSubmitButton().triggerClick();

    ASSERT_TRUE (pumpUntil ([&] { return panel.getSelector().isVisible(); }));
    EXPECT_FALSE (panel.getLoginForm().isVisible());
    EXPECT_TRUE (panel.getViewport().isVisible());
    EXPECT_EQ (panel.getSelector().getSelectedIndex(), AccountUI::news);
    EXPECT_EQ (panel.getViewport().getViewedComponent(), panel.getSection (AccountUI::news));
    // The list fills when the news answer has been handled, which may be later than the switch of
    // views, hence a second wait.
    ASSERT_TRUE (pumpUntil ([&] { return dynamic_cast<NewsList*> (panel.getSection (0))->getNumItems() == 1; }));
    renderToPng (panel, "library_ui_account_panel_news");
}

TEST_F (AccountPanelTest, TheMiddleRowShowsTheProfileAndItsLogOutBringsTheFormBack)
{
    // Signing in before the panel is built makes it open on the selector, without passing through
    // the form.
    logIn();
    AccountUI panel (nullptr);
    ASSERT_TRUE (panel.getSelector().isVisible());

    ChangeCounter heard;
    panel.getSelector().addChangeListener (&heard);
    // y = 180 lies just past half of the selector's height of 352, so the press lands in the
    // middle row.
    panel.getSelector().mouseDown (mouseAt (panel.getSelector(), {60.0f, 180.0f}, {60.0f, 180.0f}));
    ASSERT_TRUE (pumpUntil ([&] { return heard.count == 1; }));
    // The counter is declared after the panel and is destroyed first, so it must leave the
    // listener list here or the selector would keep a dangling pointer.
    panel.getSelector().removeChangeListener (&heard);

    EXPECT_EQ (panel.getSelector().getSelectedIndex(), AccountUI::myAccount);
    auto* profile = dynamic_cast<UserProfileLayout*> (panel.getSection (AccountUI::myAccount));
    ASSERT_NE (profile, nullptr);
    ASSERT_TRUE (pumpUntil ([&] { return panel.getViewport().getViewedComponent() == profile; }));
    EXPECT_EQ (profile->getAccountButton().getButtonText(), "Logout");
    renderToPng (panel, "library_ui_account_panel_profile");

    // A click below the last row stays on the last row.
    panel.getSelector().selectAt (10000);
    EXPECT_EQ (panel.getSelector().getSelectedIndex(), AccountUI::latestPresets);
    // Goes back to the middle row, which the last check expects to find still selected after the
    // log-out.
    panel.getSelector().selectAt (180);

    profile->getAccountButton().triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return panel.getLoginForm().isVisible(); }));
    EXPECT_FALSE (panel.getSelector().isVisible());
    EXPECT_FALSE (panel.getViewport().isVisible());
    EXPECT_EQ (ApiSettings::getUserId(), -1);
    EXPECT_EQ (panel.getSelector().getSelectedIndex(), AccountUI::myAccount) << "the choice survives a log-out";
}
} // namespace AccountUITests

namespace AccountUITests
{
TEST_F (AccountPanelTest, TheMenuOpenersShowEachPanelInItsOwnWindow)
{
    ignoreXErrors(); // the veils are real windows on the test display
    auto account = AccountUI::showAccountWindow (nullptr);
    auto updates = AutoUpdaterUI::showUpdaterWindow();
    ASSERT_NE (account, nullptr);
    ASSERT_NE (updates, nullptr);

    EXPECT_EQ (account->getTitle(), "My Account");
    EXPECT_NE (dynamic_cast<AccountUI*> (account->getContent()), nullptr);
    EXPECT_EQ (updates->getTitle(), "Veltrin Software Plugins");
    auto* updater = dynamic_cast<AutoUpdaterUI*> (updates->getContent());
    ASSERT_NE (updater, nullptr);
    EXPECT_EQ (updater->getInstalledVersion ("nothing"), 0.0f);

    // Each choice of the menu item opens a new panel.
    auto second = AutoUpdaterUI::showUpdaterWindow();
    EXPECT_NE (second.getComponent(), updates.getComponent());

    // The contents can be reached only through their windows, so these pointers are taken before
    // closing. They turn null when a panel is deleted, which the final loop checks.
    juce::Component::SafePointer<juce::Component> panels[] = {account->getContent(), updates->getContent(),
                                                              second->getContent()};
    for (auto* window : {account.getComponent(), updates.getComponent(), second.getComponent()})
        window->getCloseButton().triggerClick();
    // The clicks are handled asynchronously, so the windows go away while the loop is pumped.
    ASSERT_TRUE (pumpUntil ([&] { return account == nullptr && updates == nullptr && second == nullptr; }));
    for (auto& panel : panels)
        EXPECT_EQ (panel.getComponent(), nullptr) << "the window takes its panel with it";
}
} // namespace AccountUITests
