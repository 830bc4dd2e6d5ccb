/*
 * Checks how settings panels are shown, moved and destroyed, and how short messages appear and
 * fade. A Screen is a veil over the work area that centres a component, openSettingsWindow frames
 * a panel and places it on such a veil, and DisplayWindow shows a text. These objects delete
 * themselves, often from a later message, so the tests hold SafePointers and pump the message loop
 * until they turn null. A panel passed in belongs to its window or screen from then on and must be
 * deleted once, however the closing starts.
 */
#include "core/DisplayMessage.h"
#include "tests/support/IgnoreXErrors.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/ViewRender.h"
#include "tests/widgets/WidgetTestSupport.h"
#include "widgets/DisplayWindow.h"
#include "widgets/Screen.h"
#include "widgets/SettingsWindow.h"

namespace SettingsWindowsTests
{
using namespace gravik::test;

/** A panel that paints itself and can tell when it is deleted. */
struct Panel : juce::Component
{
    // The flag may be null when a test does not care. Otherwise it must outlive the panel, since
    // the destructor writes to it.
    explicit Panel (bool* deletedFlag = nullptr) : deleted (deletedFlag) {}
    ~Panel() override
    {
        if (deleted != nullptr)
            *deleted = true;
    }
    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colours::darkslategrey);
        g.setColour (juce::Colours::white);
        g.drawText ("panel", getLocalBounds(), juce::Justification::centred);
    }
    bool* deleted;
};

class SettingsWindowsFixture : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        ignoreXErrors();
    }

    // The primary display without the parts the system reserves, such as task bars. It needs a
    // display to be present.
    static juce::Rectangle<int> workArea()
    {
        return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    }

    /** The screen that holds the component, if any. */
    static Screen* screenOf (juce::Component& c) { return c.findParentComponentOfClass<Screen>(); }
};

//==============================================================================
TEST_F (SettingsWindowsFixture, ScreenCentresAPanelAndSizesOneWithoutSize)
{
    // Left at 0 x 0 on purpose, so that the screen has to supply the default size of 300 x 450.
    auto* panel = new Panel();
    auto* screen = new Screen (panel);
    juce::Component::SafePointer<Screen> alive (screen);

    EXPECT_TRUE (screen->isOnDesktop());
    EXPECT_EQ (screen->getBounds(), workArea());
    EXPECT_EQ (panel->getWidth(), 300);
    EXPECT_EQ (panel->getHeight(), 450);
    // The panel is a child of the screen, so its bounds and the screen's local bounds share one
    // coordinate system.
    EXPECT_EQ (panel->getBounds().getCentre(), screen->getLocalBounds().getCentre());

    // The veil's own pixels are dark and translucent; clicks there reach nothing behind it.
    EXPECT_EQ (screen->getComponentAt (2, 2), screen);

    panel->setVisible (false); // the panel's own close
    ASSERT_TRUE (pumpUntil ([&] { return alive == nullptr; }));
}

TEST_F (SettingsWindowsFixture, PanelDeletedFromOutsideTakesTheScreenWithItOnce)
{
    bool deleted = false;
    auto* panel = new Panel (&deleted);
    panel->setSize (200, 100);
    juce::Component::SafePointer<Screen> alive (new Screen (panel));

    delete panel; // the screen must not delete it again
    EXPECT_TRUE (deleted);
    ASSERT_TRUE (pumpUntil ([&] { return alive == nullptr; }));
}

TEST_F (SettingsWindowsFixture, WindowFramesItsPanelAndFollowsItsSize)
{
    bool deleted = false;
    auto* panel = new Panel (&deleted);
    panel->setSize (300, 400);
    auto window = openSettingsWindow (panel, "Audio Settings");
    ASSERT_NE (window.getComponent(), nullptr);

    // The frame adds 10 pixels left, right and below and 30 above, so 300 x 400 becomes 320 x 440.
    EXPECT_EQ (window->getWidth(), 320);
    EXPECT_EQ (window->getHeight(), 440);
    EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (10, 30, 300, 400));
    // The close button ends 5 pixels from the right edge (320 - 5 - 20 = 295), and the desktop
    // button lies 2 pixels to its left (295 - 2 - 20 = 273).
    EXPECT_EQ (window->getCloseButton().getBounds(), juce::Rectangle<int> (295, 5, 20, 20));
    EXPECT_EQ (window->getDesktopButton().getBounds(), juce::Rectangle<int> (273, 5, 20, 20));
    ASSERT_NE (screenOf (*window), nullptr);

    renderToPng (*window, "settings_window");

    // The window has to follow its panel: 450 + 40 = 490.
    panel->setSize (300, 450);
    EXPECT_EQ (window->getHeight(), 490);

    // The panel hides itself (its own OK button): window and panel go, the panel once.
    panel->setVisible (false);
    ASSERT_TRUE (pumpUntil ([&] { return window == nullptr; }));
    EXPECT_TRUE (deleted);
}

TEST_F (SettingsWindowsFixture, TitleBarPressLiftsTheWindowOffItsVeil)
{
    auto* panel = new Panel();
    panel->setSize (300, 200);
    auto window = openSettingsWindow (panel, "Vinyl");
    ASSERT_NE (window.getComponent(), nullptr);
    juce::Component::SafePointer<Screen> veil (screenOf (*window));
    ASSERT_NE (veil.getComponent(), nullptr);
    // Kept in screen coordinates because the press turns the window from a child of the veil into
    // a desktop window, and its own bounds change their origin with that.
    const auto onScreen = window->getScreenBounds();

    // y 10 lies in the 30 pixel strip above the panel, and x 50 is well clear of the two buttons
    // at the right.
    window->mouseDown (mouseAt (*window, {50.0f, 10.0f}, {50.0f, 10.0f}));
    EXPECT_TRUE (window->isOnDesktop());
    EXPECT_EQ (window->getScreenBounds(), onScreen);
    EXPECT_FALSE (window->getDesktopButton().isVisible());
    ASSERT_TRUE (pumpUntil ([&] { return veil == nullptr; }));

    // A second press only starts a drag; the window stays.
    window->mouseDown (mouseAt (*window, {50.0f, 10.0f}, {50.0f, 10.0f}));
    // Gives a deferred deletion time to happen, so that the check below means something.
    pumpMessages (50);
    ASSERT_NE (window.getComponent(), nullptr);

    // Taken off the desktop with the processor, then closed with its owner.
    int owner = 0;
    // Only the address matters: it is the key by which deleteAllOwnedBy finds the window.
    window->setOwner (&owner);
    SettingsWindow::removeAllFromDesktop();
    EXPECT_FALSE (window->isOnDesktop());
    // Deletes at once, so the pointer is checked without pumping; removeAllFromDesktop before it
    // only hid the window and left it alive.
    SettingsWindow::deleteAllOwnedBy (&owner);
    EXPECT_EQ (window.getComponent(), nullptr);
}

TEST_F (SettingsWindowsFixture, CloseButtonDeletesWindowPanelAndVeil)
{
    bool deleted = false;
    auto* panel = new Panel (&deleted);
    panel->setSize (200, 200);
    auto window = openSettingsWindow (panel, "Account");
    juce::Component::SafePointer<Screen> veil (screenOf (*window));

    // triggerClick posts the click as a message, so nothing happens until the loop is pumped.
    window->getCloseButton().triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return window == nullptr && veil == nullptr; }));
    EXPECT_TRUE (deleted);
}

//==============================================================================
TEST_F (SettingsWindowsFixture, MessageWindowFadesAwayWithoutTakingInput)
{
    // The width is 15 pixels for each character plus 80: this text has 20 characters, so 20 * 15 +
    // 80 = 380.
    EXPECT_EQ (DisplayWindow::sizeFor ("You must name the pr"), juce::Rectangle<int> (0, 0, 380, 60));

    juce::Component::SafePointer<DisplayWindow> window (new DisplayWindow ("No Empty Players"));
    EXPECT_EQ (window->getBounds().getCentre(), workArea().getCentre());
    EXPECT_EQ (window->getWidth(), 16 * 15 + 80);

    // Both start as true, so the call has to clear them for the checks to pass.
    bool clicks = true, childClicks = true;
    window->getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks);
    EXPECT_FALSE (childClicks);
    EXPECT_FALSE (window->getWantsKeyboardFocus());

    renderToPng (*window, "display_window");

    ASSERT_TRUE (pumpUntil ([&] { return window != nullptr && window->isOnDesktop(); }));
    // The longer limit leaves room for the whole fade.
    ASSERT_TRUE (pumpUntil ([&] { return window == nullptr; }, 10000));
}

TEST_F (SettingsWindowsFixture, PostedTextsOpenMessageWindows)
{
    DisplayWindow::showPostedMessages();
    // Posts from a second thread. The join ensures that the text is posted before the loop runs,
    // and the window is then made on the message thread.
    std::thread poster ([] { showDisplayMessage ("Waiting for Midi"); });
    poster.join();

    // A plain pointer is enough, because no message runs between the end of the pumping and the
    // reading of the text.
    DisplayWindow* found = nullptr;
    ASSERT_TRUE (pumpUntil (
        [&]
        {
            for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
                if (auto* w = dynamic_cast<DisplayWindow*> (juce::Desktop::getInstance().getComponent (i)))
                    found = w;
            return found != nullptr;
        }));
    EXPECT_EQ (found->getText(), "Waiting for Midi");
}
} // namespace SettingsWindowsTests
