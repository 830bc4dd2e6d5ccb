/*
 * Tests the main menu from its entries to the windows they open. Each test makes a processor of a
 * chosen wrapper type, puts a top bar over it, lists the built menu as plain text and passes menu
 * ids to the handler directly, without showing a pop-up. The windows are then looked up by title
 * and judged by the type of their content. The fixture sets up process-wide state (shared source,
 * menu hooks, account services and audio device), which TearDown has to put back for the next
 * test.
 */
#include "app/GravikProcessor.h"
#include "app/MySharedData.h"
#include "deck_ui/TurntableDebugView.h"
#include "effect_chain/PluginListWindow.h"
#include "library_ui/AP_Layout.h"
#include "library_ui/AccountServices.h"
#include "library_ui/AccountUI.h"
#include "library_ui/AutoUpdaterUI.h"
#include "library_ui/LibraryServices.h"
#include "library_ui/MainMenu.h"
#include "library_ui/PresetBrowserLayout.h"
#include "online/ApiSettings.h"
#include "tests/support/FakeAudioDevices.h"
#include "tests/support/IgnoreXErrors.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/ScopedWebSettings.h"
#include "tests/support/StandInWebService.h"
#include "tests/support/TempDataRoot.h"
#include "widgets/AudioSettingsLayout.h"
#include "widgets/AutomationViews.h"
#include "widgets/ColorShifter.h"
#include "widgets/SettingsWindow.h"

#include <gtest/gtest.h>

#include <functional>

// The plug-in wrappers' entry (app/plugin), compiled into this suite.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace MainMenuHooksTests
{
using gravik::test::pumpMessages;

/** A processor's view of a fixed size, as the top bar holds one. */
struct PlainView : juce::Component
{
    PlainView() { setSize (600, 300); }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkcyan); }
};

/** The settings window with the title, on its veil or lifted onto the desktop. */
SettingsWindow* findWindow (const juce::String& title)
{
    // Looks at desktop components and their direct children only; a window nested deeper would not
    // be found. The title must match exactly, and the first match wins.
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
    {
        auto* top = juce::Desktop::getInstance().getComponent (i);
        if (auto* window = dynamic_cast<SettingsWindow*> (top); window != nullptr && window->getTitle() == title)
            return window;
        for (auto* child : top->getChildren())
            if (auto* window = dynamic_cast<SettingsWindow*> (child); window != nullptr && window->getTitle() == title)
                return window;
    }
    return nullptr;
}

/** Every entry of the menu and its submenus, in order: its text and whether it can be chosen. */
void collectEntries (const juce::PopupMenu& menu, juce::StringArray& texts, juce::StringArray& disabled)
{
    // The iterator stays on one level by default, so the recursion below visits each submenu once.
    // A parent's text comes before those of its submenu.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSeparator)
            continue;
        texts.add (item.text);
        if (!item.isEnabled)
            disabled.add (item.text);
        if (item.subMenu != nullptr)
            collectEntries (*item.subMenu, texts, disabled);
    }
}

/** The shared state installed as the program installs it, the web service a stand-in on this
    machine, and the shared audio device manager knowing only a fake device (never the machine's). */
class MainMenuHooksTest : public ::testing::Test
{
protected:
    // A failed ASSERT here skips the test body but not TearDown, which is why TearDown checks the
    // shared pointer before using it.
    void SetUp() override
    {
        gravik::test::ignoreXErrors(); // the windows go onto a display without a window manager
        ASSERT_TRUE (service.isRunning());
        // The address is set before the shared state is fetched, so that whatever starts with the
        // shared state already finds the local service.
        ASSERT_TRUE (ApiSettings::setBaseAddress (service.getBaseAddress()));
        MySharedData::installAsSharedSource();
        MySharedData::ensureStyleSheet();
        shared = MySharedData::getInstance();

        auto& devices = shared->getDeviceManager();
        devices.addAudioDeviceType (
            std::make_unique<gravik::test::FakeAudioDeviceType> (juce::StringArray{"Vinyl L", "Vinyl R"}));
        // The type must be registered before it can be selected by name. The check after it
        // matters because a test reads the current device's name without a null check.
        devices.setCurrentAudioDeviceType ("Fake", true);
        ASSERT_NE (devices.getCurrentAudioDevice(), nullptr);
    }

    void TearDown() override
    {
        // The plug-in list windows are closed while the shared state and its device manager are
        // still in place.
        PluginListWindow::closeAll();
        if (shared != nullptr)
            shared->getDeviceManager().closeAudioDevice();
        MainMenu::getHooks() = {};
        LibraryServices::setSharedSource ({});
        AccountServices::reset();
        pumpMessages (10);
    }

    /** The main processor as the standalone program or a plug-in host makes it. */
    static std::unique_ptr<GravikProcessor> makeProcessor (juce::AudioProcessor::WrapperType wrapper)
    {
        // The type is read by the constructor inside createPluginFilter and is set back right
        // after, so a processor made later by other means does not inherit it.
        juce::AudioProcessor::setTypeOfNextNewPlugin (wrapper);
        std::unique_ptr<GravikProcessor> made (dynamic_cast<GravikProcessor*> (createPluginFilter()));
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        return made;
    }

    gravik::test::ScopedWebSettings webSettings;
    gravik::test::TempDataRoot folders;
    gravik::test::StandInWebService service;
    std::shared_ptr<MySharedData> shared;
};

TEST_F (MainMenuHooksTest, EveryEntryCanBeChosenAndOpensItsPanelWhichClosesWithItsProcessor)
{
    auto processor = makeProcessor (juce::AudioProcessor::wrapperType_Standalone);
    ASSERT_NE (processor, nullptr);
    // Held by pointers, both bar and processor, so that the test can destroy them in a chosen
    // order before it ends.
    auto bar = std::make_unique<AP_Layout> (new PlainView(), processor.get());

    juce::StringArray texts, disabled;
    // The second argument says whether staff tools are shown. Without them the whole menu is these
    // seven entries, and a new, renamed or moved entry changes the joined text.
    collectEntries (MainMenu::build (*bar, false), texts, disabled);
    EXPECT_EQ (texts.joinIntoString ("|"),
               "My Account|Audio & Midi|Change Colors|Automation|Get Updates|Library|Manage Plugins");
    EXPECT_TRUE (disabled.isEmpty()) << disabled.joinIntoString (", ");

    struct Case
    {
        int id;
        juce::String title;
        // Tells whether the window's content is the expected panel. It may be handed null, which
        // the casts turn into false.
        std::function<bool (juce::Component*)> showsItsPanel;
    };
    const Case cases[] = {
        {MainMenu::accountId, "My Account",
         [] (juce::Component* c) { return dynamic_cast<AccountUI*> (c) != nullptr; }},
        {MainMenu::audioAndMidiId, "Audio & Midi",
         [this] (juce::Component* c)
         {
             // The framework's selector on the shared device manager, showing the fake device.
             auto* panel = dynamic_cast<AudioSettingsLayout*> (c);
             return panel != nullptr && &panel->getSelector().deviceManager == &shared->getDeviceManager()
                    && shared->getDeviceManager().getCurrentAudioDevice()->getName() == "Fake Interface";
         }},
        {MainMenu::automationId, "Automation",
         [] (juce::Component* c) { return dynamic_cast<AutomationControl*> (c) != nullptr; }},
        {MainMenu::getUpdatesId, "Veltrin Software Plugins",
         [] (juce::Component* c) { return dynamic_cast<AutoUpdaterUI*> (c) != nullptr; }},
        {MainMenu::libraryId, PresetBrowserLayout::titleFor (*processor),
         [] (juce::Component* c) { return dynamic_cast<PresetBrowserLayout*> (c) != nullptr; }},
    };

    // Safe pointers, in the order of the cases, so that index i below names the panel that stayed
    // open.
    std::vector<juce::Component::SafePointer<SettingsWindow>> opened;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.title);
        // No window of this title may exist beforehand; otherwise the one found after the choice
        // could be left over from something else.
        EXPECT_EQ (findWindow (c.title), nullptr);
        AP_Layout::menuItemChosen (c.id, bar.get());
        // The window is looked up without pumping messages, so the choice has to open it before
        // menuItemChosen returns.
        auto* window = findWindow (c.title);
        ASSERT_NE (window, nullptr);
        EXPECT_TRUE (c.showsItsPanel (window->getContent()));
        opened.emplace_back (window);
    }

    // The colour pop-up is a child of the top bar, centred on its top edge, not a window.
    AP_Layout::menuItemChosen (MainMenu::changeColorsId, bar.get());
    ColorShifter* colours = nullptr;
    for (auto* child : bar->getChildren())
        if (auto* shifter = dynamic_cast<ColorShifter*> (child))
            colours = shifter;
    ASSERT_NE (colours, nullptr);
    // The x position is half the pop-up's width left of the bar's middle: a bar 600 wide gives 300
    // - 75 = 225, so the pop-up spans 225 to 375.
    EXPECT_EQ (colours->getBounds(), juce::Rectangle<int> (bar->getWidth() / 2 - 75, 0, 150, 150));
    EXPECT_TRUE (colours->isVisible());
    // A JUCE component takes itself out of its parent when deleted, so the bar is left without a
    // dangling child.
    delete colours;

    AP_Layout::menuItemChosen (MainMenu::managePluginsId, bar.get());
    EXPECT_EQ (PluginListWindow::getNumOpenWindows(), 1);

    // The processor goes with its editor closed: every panel it opened closes first.
    bar.reset();
    processor.reset();
    for (size_t i = 0; i < opened.size(); ++i)
        EXPECT_EQ (opened[i], nullptr) << cases[i].title;
}

TEST_F (MainMenuHooksTest, ThePluginOffersNoAudioSetUpAndAStaleChoiceOpensNothing)
{
    auto processor = makeProcessor (juce::AudioProcessor::wrapperType_VST3);
    ASSERT_NE (processor, nullptr);
    // Declared after the processor, so the bar is destroyed before it when the test ends.
    AP_Layout bar (new PlainView(), processor.get());

    juce::StringArray texts, disabled;
    collectEntries (MainMenu::build (bar, false), texts, disabled);
    EXPECT_FALSE (texts.contains ("Audio & Midi"));
    EXPECT_TRUE (disabled.isEmpty()) << disabled.joinIntoString (", ");

    // The id is passed in although this menu lacks the entry, as if chosen from a menu built
    // earlier. The handler has to refuse it by itself, since hiding the entry does not stop the id
    // from arriving.
    AP_Layout::menuItemChosen (MainMenu::audioAndMidiId, &bar);
    EXPECT_EQ (findWindow ("Audio & Midi"), nullptr);
}

TEST_F (MainMenuHooksTest, StaffToolsAppearOnlyForAStaffAccountAndShowDebugOpensTheDecksDebugView)
{
    shared->setStaffEmails ({"staff@veltrin.example"});
    auto processor = makeProcessor (juce::AudioProcessor::wrapperType_Standalone);
    ASSERT_NE (processor, nullptr);
    AP_Layout bar (new PlainView(), processor.get());
    auto& services = processor->getProcessorServices();

    // Merges a new email into the user data of the shared state. A second call replaces the first
    // email, which is how the test moves from an ordinary user to a staff member.
    const auto logIn = [this] (const juce::String& email) {
        shared->mergeUserData (juce::ValueTree ("response", {{"id", 7}, {"email", email}}));
    };

    // What the menu shows, decided as the top bar decides it when its button is pressed.
    const auto entries = [&]
    {
        juce::StringArray texts, disabled;
        collectEntries (MainMenu::build (bar, services.isStaffUser()), texts, disabled);
        EXPECT_TRUE (disabled.isEmpty()) << disabled.joinIntoString (", ");
        return texts;
    };

    EXPECT_FALSE (entries().contains ("Admin")) << "logged out";
    logIn ("dj@veltrin.example");
    EXPECT_FALSE (entries().contains ("Admin")) << "a user who is not staff";

    logIn ("staff@veltrin.example");
    // The menu is built anew on each call of entries, so a change of account shows without making
    // another bar or processor.
    const auto forStaff = entries();
    for (const auto* tool : {"Admin", "Show Debug", "Refresh Current Preset", "Refresh All Presets",
                             "Download All Pack Presets", "Export Current", "Export All Packs"})
        EXPECT_TRUE (forStaff.contains (tool)) << tool;

    AP_Layout::menuItemChosen (MainMenu::showDebugId, &bar);
    auto* debug = findWindow ("DEBUG");
    ASSERT_NE (debug, nullptr);
    EXPECT_NE (dynamic_cast<TurntableDebugView*> (debug->getContent()), nullptr);
}
} // namespace MainMenuHooksTests
