/*
 * Checks the frame round a processor's view: a top bar with buttons, a menu and a meter, and an
 * editor that scales this bar to its own size. The functions for placement, limits and scale are
 * tested with plain numbers, then real bars and editors are built on test processors. Menu choices
 * pass through a static handler to hooks that all bars share, so the fixture clears them after
 * each of its tests. A processor must outlive the bars and editors that point at it, which the
 * order of declaration ensures, except where one bar is deleted by hand.
 */
#include "effect_chain/PluginListWindow.h"
#include "library_ui/AP_Editor.h"
#include "library_ui/AP_Layout.h"
#include "library_ui/MainMenu.h"
#include "look/SchemeAmounts.h"
#include "tests/library_ui/LibraryViewTestSupport.h"
#include "tests/plugin_base/TestProcessor.h"
#include "tests/support/IgnoreXErrors.h"
#include "widgets/SettingsWindow.h"

#include <gtest/gtest.h>

namespace EditorFrameTests
{
using gravik::test::pumpUntil;
using gravik::test::renderToPng;
using Geometry = AP_Layout::Geometry;

/** A view of a fixed size with something on it, as a processor's own view. */
struct PlainView : juce::Component
{
    PlainView (int w, int h) { setSize (w, h); }
    void paint (juce::Graphics& g) override
    {
        g.setColour (juce::Colours::darkcyan);
        g.fillRoundedRectangle (getLocalBounds().reduced (10).toFloat(), 6.0f);
    }
};

/** The processor is made with the wrapper type the framework would have set while it is built. */
std::unique_ptr<gravik::test::TestProcessor> makeProcessor (juce::AudioProcessor::WrapperType wrapper)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (wrapper);
    auto processor = std::make_unique<gravik::test::TestProcessor>();
    // Put back at once, so that a processor built later by other means does not take on this type.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return processor;
}

/** Top-level entries of a menu above its separator (the program's own additions, "Library" and
    "Manage Plugins", lie below it), and the "Admin" submenu. */
struct MenuCount
{
    // The admin pointer leads into the menu passed in, which owns the submenu, so it may be
    // followed only while that menu lives. Reading the texts is always possible, as they are
    // copies.
    explicit MenuCount (const juce::PopupMenu& menu)
    {
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            if (item.isSeparator)
                break;
            // A submenu is kept apart and its title is not added to the texts, so the expected
            // lists read the same for staff and others. With several submenus the last one would
            // be kept.
            if (item.subMenu != nullptr)
                admin = item.subMenu.get();
            else
                texts.add (item.text);
        }
    }

    juce::StringArray texts;
    const juce::PopupMenu* admin = nullptr;
};

class EditorFrame : public gravik::test::LibraryViewTest
{
protected:
    void SetUp() override
    {
        gravik::test::LibraryViewTest::SetUp();
        gravik::test::ignoreXErrors(); // the plug-in list opens a desktop window
    }

    void TearDown() override
    {
        // Hooks set by a test capture its local variables by reference, so they must not survive
        // the test body. An empty set is also what the next test expects to start from.
        MainMenu::getHooks() = {};
        PluginListWindow::closeAll();
        gravik::test::LibraryViewTest::TearDown();
    }
};

//==============================================================================
TEST (TopBarGeometry, PlacesTheViewBelowTheBarAndGrowsAroundIt)
{
    Geometry::Input in;
    in.width = 608;
    in.content = {4, 26, 600, 400};
    auto g = Geometry::compute (in);
    // The bar adds 8 to the width, 4 on each side, and 34 to the height: 26 above the view and 8
    // below it, so 400 becomes 434.
    EXPECT_EQ (g.size, juce::Point<int> (608, 434));
    EXPECT_EQ (g.content, juce::Rectangle<int> (4, 26, 600, 400));
    // The right-hand items are placed from the right edge inwards: the menu at 608 - 4 - 18 = 586,
    // then the meter at 586 - 4 - 50 = 532.
    EXPECT_EQ (g.menu, juce::Rectangle<int> (586, 4, 18, 18));
    EXPECT_EQ (g.loadMeter, juce::Rectangle<int> (532, 4, 50, 18));
    EXPECT_EQ (g.enabled, juce::Rectangle<int> (4, 4, 18, 18));
    EXPECT_EQ (g.live, juce::Rectangle<int> (22, 4, 18, 18));
    // The left-hand items run from 4: Enabled ends at 22, Live at 40, and a gap of 4 puts the
    // previous button at 44. The preset list follows it directly, at 44 + 18 = 62.
    EXPECT_EQ (g.previous.getX(), 44);
    EXPECT_EQ (g.presetList, juce::Rectangle<int> (62, 4, 100, 18));
    EXPECT_EQ (g.save.getX(), g.next.getRight() + 4);
    EXPECT_EQ (g.favourites.getX(), g.browse.getRight());

    in.quickLaunchShown = true;
    g = Geometry::compute (in);
    // The extra row costs 38 pixels, which move the view from 26 to 64 and are added to the total
    // height. The row itself is 35 high from 25, so it ends at 60 and leaves 4 before the view.
    EXPECT_EQ (g.content.getY(), 64);
    EXPECT_EQ (g.size.y, 434 + 38);
    EXPECT_EQ (g.quickLaunch, juce::Rectangle<int> (4, 25, 600, 35));

    in.showEnableAndLive = false; // the standalone program's main processor
    g = Geometry::compute (in);
    EXPECT_TRUE (g.enabled.isEmpty());
    EXPECT_TRUE (g.live.isEmpty());
    // With both switches gone the buttons close up to the left margin, so no gap is left where
    // they were.
    EXPECT_EQ (g.previous.getX(), 4);
}

TEST (TopBarGeometry, ExtraItemsRunOnFromBrowseWithHeightsLimitedAndTheMarkersFollowTheTempo)
{
    Geometry::Input in;
    in.width = 608;
    in.content = {0, 0, 600, 400};
    in.extraItemSizes = {{50, 30}, {20, 2}, {60, 20}};
    in.debugShown = true;
    auto g = Geometry::compute (in);
    ASSERT_EQ (g.extraItems.size(), 3u);
    const auto start = g.browse.getRight() + 25;
    // Heights are held between 5 and 20: 30 becomes 20, 2 becomes 5, and 20 stays. Widths are
    // taken as they are, so the second item starts at 50 and the third at 50 + 20 = 70 past the
    // first.
    EXPECT_EQ (g.extraItems[0], juce::Rectangle<int> (start, 5, 50, 20));
    EXPECT_EQ (g.extraItems[1], juce::Rectangle<int> (start + 50, 5, 20, 5));
    EXPECT_EQ (g.extraItems[2], juce::Rectangle<int> (start + 70, 5, 60, 20));
    EXPECT_EQ (g.debugMarker, juce::Rectangle<int> (g.loadMeter.getX() - 35, 4, 35, 18));

    in.tempoShown = true;
    g = Geometry::compute (in);
    // The tempo display is 130 wide and keeps 4 from the meter, hence 134. It takes the place the
    // debug marker had, and the marker moves to its left.
    EXPECT_EQ (g.tempo, juce::Rectangle<int> (g.loadMeter.getX() - 134, 4, 130, 18));
    EXPECT_EQ (g.debugMarker.getX(), g.tempo.getX() - 35);
}

TEST (EditorFrameSizes, LimitsInitialSizeAndDesktopScale)
{
    const auto limits = AP_Editor::limitsFor (1000, 600);
    // The smallest size is two thirds of the natural one, rounded down, so 1000 gives 666 and 600
    // gives 400. The largest is twice the natural size.
    EXPECT_EQ (limits.minWidth, 666);
    EXPECT_EQ (limits.minHeight, 400);
    EXPECT_EQ (limits.maxWidth, 2000);
    EXPECT_EQ (limits.maxHeight, 1200);
    EXPECT_NEAR (limits.aspect, 1.6667, 1.0e-4);

    struct Case
    {
        int stored, w, h, tallest;
        juce::Point<int> size;
    };
    // A stored width of 1500 gives 1500 * 600 / 1000 = 900 in height. With a limit of 800 that is
    // too tall, so the height becomes 760 and the width follows as 760 * 1000 / 600, cut to 1266.
    // A stored width of 0 means the natural size, and a view with no usable width or height gets
    // 100 by 100.
    for (const auto& c :
         {Case{1500, 1000, 600, 2000, {1500, 900}}, Case{1500, 1000, 600, 800, {1266, 760}},
          Case{0, 1000, 600, 800, {1000, 600}}, Case{1500, 0, 600, 800, {100, 100}}, Case{0, 608, -2, 800, {100, 100}}})
        EXPECT_EQ (AP_Editor::initialSize (c.stored, c.w, c.h, c.tallest), c.size) << c.stored << " " << c.tallest;

    using Areas = juce::Array<juce::Rectangle<int>>;
    using Area = juce::Rectangle<int>;
    EXPECT_FLOAT_EQ (AP_Editor::globalScaleFor (Areas (Area (0, 0, 1920, 1080), Area (1920, 0, 1024, 768))), 0.8f);
    EXPECT_FLOAT_EQ (AP_Editor::globalScaleFor (Areas (Area (0, 0, 2560, 1440))), 1.0f);
    // An empty area does not count as a very small screen, so the scale stays at 1.
    EXPECT_FLOAT_EQ (AP_Editor::globalScaleFor (Areas (Area (0, 0, 0, 0), Area (0, 0, 1280, 800))), 1.0f);
}

//==============================================================================
TEST_F (EditorFrame, TheTopBarWrapsTheViewAndFavouritesAddTheQuickLaunchRow)
{
    // Declared before the bar and so destroyed after it, since the bar is given a plain pointer.
    auto processor = makeProcessor (juce::AudioProcessor::wrapperType_VST3);
    AP_Layout bar (new PlainView (600, 400), processor.get());
    EXPECT_EQ (bar.getWidth(), 608);
    EXPECT_EQ (bar.getHeight(), 434);
    EXPECT_EQ (bar.getContent()->getPosition(), juce::Point<int> (4, 26));
    EXPECT_FALSE (bar.getEnabledButton().getBounds().isEmpty());
    EXPECT_FALSE (bar.getMetronome().isVisible());
    EXPECT_FALSE (bar.getNotification().isVisible());
    renderToPng (bar, "top_bar");

    bar.getFavouritesButton().triggerClick();
    // JUCE posts a triggered click as a message, so the row appears only once messages have run.
    // The new height is 434 + 38 = 472.
    ASSERT_TRUE (pumpUntil ([&] { return bar.getHeight() == 472; }));
    EXPECT_TRUE (bar.getQuickLaunch().isVisible());
    EXPECT_EQ (bar.getContent()->getY(), 64);
    renderToPng (bar, "top_bar_quick_launch");

    bar.getPreviousButton().triggerClick();
    bar.getNextButton().triggerClick();
    // Both clicks are still waiting in the message queue here. Each counter has to reach exactly
    // 1, which also shows that neither button is wired to the other's action.
    ASSERT_TRUE (pumpUntil ([&] { return processor->nextPresetCalls == 1 && processor->previousPresetCalls == 1; }));

    auto standalone = makeProcessor (juce::AudioProcessor::wrapperType_Standalone);
    AP_Layout standaloneBar (new PlainView (600, 400), standalone.get());
    EXPECT_TRUE (standaloneBar.getEnabledButton().getBounds().isEmpty());
    EXPECT_EQ (standaloneBar.getPreviousButton().getX(), 4);
    standaloneBar.showMetronome();
    // The metronome goes where the geometry puts the tempo display, 134 pixels left of the meter.
    EXPECT_EQ (standaloneBar.getMetronome().getBounds(),
               juce::Rectangle<int> (standaloneBar.getLoadMeter().getX() - 134, 4, 130, 18));
    renderToPng (standaloneBar, "top_bar_standalone");
}

TEST_F (EditorFrame, ADisabledProcessorIsShadedOnlyWhenEnabledIsExactlyZero)
{
    auto processor = makeProcessor (juce::AudioProcessor::wrapperType_VST3);
    AP_Layout bar (new PlainView (300, 120), processor.get());
    // The bar is drawn afresh at each call, so a pixel shows the parameters as they are then. This
    // point lies inside the view, well within its filled shape, and the next one in the top rows
    // of the bar above the buttons.
    const auto viewPixel = [&] { return gravik::test::render (bar).getPixelAt (150, 80); };
    const auto barPixel = [&] { return gravik::test::render (bar).getPixelAt (150, 2); };

    const auto on = viewPixel();
    const auto barOn = barPixel();
    // Half way is not zero, so the view must look the same as when fully enabled.
    processor->getEnabledParam().setPlainValue (0.5f);
    EXPECT_EQ (viewPixel(), on);
    processor->getEnabledParam().setPlainValue (0.0f);
    const auto shaded = viewPixel();
    EXPECT_NE (shaded, on);
    EXPECT_EQ (barPixel(), barOn) << "the bar's own row and its glare stay as they were";
    // Enabled is still 0 here, so this compares two shades of a disabled view, not a shaded one
    // with a plain one.
    processor->getLiveParam().setPlainValue (1.0f);
    EXPECT_NE (viewPixel(), shaded) << "lighter shade while live";
    EXPECT_EQ (barPixel(), barOn);
    renderToPng (bar, "top_bar_disabled_live");
}

//==============================================================================
TEST_F (EditorFrame, TheMenuOffersAudioOnlyInTheStandaloneAndAdminOnlyToStaff)
{
    auto standalone = makeProcessor (juce::AudioProcessor::wrapperType_Standalone);
    auto plugin = makeProcessor (juce::AudioProcessor::wrapperType_VST3);
    AP_Layout standaloneBar (new PlainView (300, 100), standalone.get());
    AP_Layout pluginBar (new PlainView (300, 100), plugin.get());

    // This menu is a temporary and is gone after the line, which is fine because the admin pointer
    // is only compared with null.
    const MenuCount inStandalone (MainMenu::build (standaloneBar, false));
    EXPECT_EQ (inStandalone.texts.joinIntoString ("|"), "My Account|Audio & Midi|Change Colors|Automation|Get Updates");
    EXPECT_EQ (inStandalone.admin, nullptr);

    const MenuCount inPlugin (MainMenu::build (pluginBar, false));
    EXPECT_EQ (inPlugin.texts.joinIntoString ("|"), "My Account|Change Colors|Automation|Get Updates");

    // Kept in a variable, unlike the two menus above, because the admin submenu inside it is
    // walked below.
    const auto staffMenu = MainMenu::build (pluginBar, true);
    const MenuCount forStaff (staffMenu);
    ASSERT_NE (forStaff.admin, nullptr);
    juce::StringArray adminTexts;
    for (juce::PopupMenu::MenuItemIterator it (*forStaff.admin); it.next();)
        adminTexts.add (it.getItem().text);
    EXPECT_EQ (adminTexts.joinIntoString ("|"), "Show Debug|Refresh Current Preset|Refresh All Presets|"
                                                "Download All Pack Presets|Export Current|Export All Packs");

    // Without its hook an entry is shown but cannot be chosen; the program's hook makes it work.
    const auto accountEnabled = [&]
    {
        // The menu is built again at each call, as an entry's enabled state is settled while it is
        // built. A missing entry also gives false, so the later check for true is what proves that
        // the entry exists.
        const auto menu = MainMenu::build (pluginBar, false);
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().itemID == MainMenu::accountId)
                return it.getItem().isEnabled;
        return false;
    };
    // This relies on no hook being left over from another test, which TearDown takes care of.
    EXPECT_FALSE (accountEnabled());
    AP_Layout* accountFor = nullptr;
    MainMenu::getHooks().openAccount = [&] (AP_Layout& bar) { accountFor = &bar; };
    EXPECT_TRUE (accountEnabled());
    AP_Layout::menuItemChosen (MainMenu::accountId, &pluginBar);
    EXPECT_EQ (accountFor, &pluginBar);

    // A stale "Audio & Midi" choice in a plug-in does nothing.
    bool audioOpened = false;
    // The menu never offers this entry to a plug-in, so the handler has to look at the bar's
    // processor for itself. The same choice made for the standalone bar shows that the hook is
    // wired at all.
    MainMenu::getHooks().openAudioSettings = [&] (AP_Layout&) { audioOpened = true; };
    AP_Layout::menuItemChosen (MainMenu::audioAndMidiId, &pluginBar);
    EXPECT_FALSE (audioOpened);
    AP_Layout::menuItemChosen (MainMenu::audioAndMidiId, &standaloneBar);
    EXPECT_TRUE (audioOpened);

    // JUCE reports 0 when a menu is dismissed without a choice. These calls carry no expectation
    // of their own and pass by returning.
    AP_Layout::menuItemChosen (0, &pluginBar);
    AP_Layout::menuItemChosen (99, &pluginBar);
    // JUCE passes a null component to a menu callback when the component was deleted while the
    // menu was open.
    AP_Layout::menuItemChosen (MainMenu::accountId, nullptr);
}

TEST_F (EditorFrame, MenuEntriesOpenTheirWindowsAndAProcessorsWindowsCloseBeforeItGoes)
{
    auto processor = makeProcessor (juce::AudioProcessor::wrapperType_VST3);
    auto other = makeProcessor (juce::AudioProcessor::wrapperType_VST3);
    // Held by a safe pointer, not as a local object, because the test deletes this bar before its
    // processor.
    juce::Component::SafePointer<AP_Layout> bar (new AP_Layout (new PlainView (400, 200), processor.get()));
    AP_Layout otherBar (new PlainView (400, 200), other.get());

    // A window may stand on the desktop itself or be a child of a component there, so both levels
    // are searched. The first match wins, which is why the windows of two processors have to be
    // counted separately further down.
    const auto findWindow = [] (const juce::String& title) -> SettingsWindow*
    {
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        {
            auto* top = juce::Desktop::getInstance().getComponent (i);
            if (auto* window = dynamic_cast<SettingsWindow*> (top))
                if (window->getTitle() == title)
                    return window;
            for (auto* child : top->getChildren())
                if (auto* window = dynamic_cast<SettingsWindow*> (child))
                    if (window->getTitle() == title)
                        return window;
        }
        return nullptr;
    };

    AP_Layout::menuItemChosen (MainMenu::automationId, bar.getComponent());
    // Looked up before the other bar opens its own window of the same title, so this pointer
    // surely belongs to the first processor.
    juce::Component::SafePointer<SettingsWindow> automation (findWindow ("Automation"));
    ASSERT_NE (automation, nullptr);
    AP_Layout::menuItemChosen (MainMenu::automationId, &otherBar);

    AP_Layout::menuItemChosen (MainMenu::managePluginsId, bar.getComponent());
    EXPECT_EQ (PluginListWindow::getNumOpenWindows(), 1);

    // The base debug hook opens nothing but makes every top bar show its marker at its next layout.
    AP_Layout::menuItemChosen (MainMenu::showDebugId, bar.getComponent());
    // The bar whose menu was used shows its marker at once; the other one needs a layout pass,
    // which the next line runs by hand.
    EXPECT_TRUE (bar->getDebugMarker().isVisible());
    otherBar.resized();
    EXPECT_TRUE (otherBar.getDebugMarker().isVisible());

    int automationWindows = 0;
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        for (auto* child : juce::Desktop::getInstance().getComponent (i)->getChildren())
            if (auto* window = dynamic_cast<SettingsWindow*> (child);
                window != nullptr && window->getTitle() == "Automation")
                ++automationWindows;
    // One for each processor: the second choice did not reuse or replace the first processor's
    // window.
    EXPECT_EQ (automationWindows, 2);

    // The processor goes with its editor closed: its window closes first, the other instance's stays.
    delete bar.getComponent();
    processor.reset();
    // A safe pointer becomes null only when its component is deleted, so a window that was merely
    // hidden would fail here.
    EXPECT_EQ (automation, nullptr);
    EXPECT_NE (findWindow ("Automation"), nullptr) << "the other instance keeps its window";
}

//==============================================================================
TEST_F (EditorFrame, OpeningAndClosingTheEditorChangesNoParameterAndNoState)
{
    auto processor = makeProcessor (juce::AudioProcessor::wrapperType_VST3);
    processor->createEffectsHost();
    processor->getParam (0)->setPlainValue (0.3f);
    processor->getParam (1)->setPlainValue (0.7f);
    // The values are set before the snapshot, so a frame that reset the parameters or switched the
    // processor on while opening would change the text compared below.
    processor->getEnabledParam().setPlainValue (0.0f);
    const auto before = processor->createStateTree (false).toXmlString();
    // Kept apart from the state text, because a change that is undone again can leave the text
    // equal and still mark the processor as changed.
    const bool dirtyBefore = processor->isDirty();

    // Each round destroys its editor at the closing brace, so opening and closing are both
    // repeated and a small drift has twenty chances to add up.
    for (int i = 0; i < 20; ++i)
    {
        auto editor = std::make_unique<AP_Editor> (new PlainView (500, 300), processor.get());
        editor->setVisible (true);
        editor->resized();
    }

    EXPECT_EQ (processor->createStateTree (false).toXmlString(), before);
    EXPECT_EQ (processor->isDirty(), dirtyBefore);
}

TEST_F (EditorFrame, TheFrameScalesTheBarKeepsItsAspectAndRemembersItsWidth)
{
    auto processor = makeProcessor (juce::AudioProcessor::wrapperType_VST3);
    {
        AP_Editor editor (new PlainView (992, 566), processor.get());
        // The view is chosen to give round numbers: 992 + 8 = 1000 and 566 + 34 = 600. The limits
        // below are therefore those tested above for 1000 by 600.
        EXPECT_EQ (editor.getTopBar().getWidth(), 1000);
        EXPECT_EQ (editor.getTopBar().getHeight(), 600);
        EXPECT_EQ (editor.getWidth(), 1000);
        EXPECT_EQ (editor.getHeight(), 600);
        ASSERT_NE (editor.getConstrainer(), nullptr);
        EXPECT_EQ (editor.getConstrainer()->getMinimumWidth(), 666);
        EXPECT_EQ (editor.getConstrainer()->getMaximumHeight(), 1200);

        // Only the width counts: 1500 / 1000 is a scale of 1.5, so the height becomes 600 * 1.5 =
        // 900 and the 400 asked for is dropped.
        editor.setSize (1500, 400);
        EXPECT_EQ (editor.getHeight(), 900) << "the height follows the scaled bar";
        EXPECT_NEAR (editor.getTopBar().getTransform().mat00, 1.5f, 1.0e-5f);
        renderToPng (editor, "editor_frame");
    }

    // The first editor was destroyed at the end of the block above, so the width of 1500 can only
    // come from what it left behind.
    AP_Editor reopened (new PlainView (992, 566), processor.get());
    EXPECT_EQ (reopened.getWidth(), 1500);
    EXPECT_EQ (reopened.getHeight(), 900);
}

TEST_F (EditorFrame, LiveModeSwitchesEnabledWhileTheMouseIsHeldInsideTheFrame)
{
    auto processor = makeProcessor (juce::AudioProcessor::wrapperType_VST3);
    AP_Editor editor (new PlainView (400, 200), processor.get());
    auto& view = *editor.getTopBar().getContent();
    auto& enabled = processor->getEnabledParam();

    enabled.setPlainValue (0.0f);
    // The event names the view as its component but is handed to the editor, as it would be if the
    // editor listened to the mouse of its children.
    editor.mouseDown (gravik::test::mouseAt (view, {10.0f, 10.0f}, {10.0f, 10.0f}));
    EXPECT_EQ (enabled.getPlainValue(), 0.0f) << "Live off leaves Enabled alone";

    processor->setLive (true);
    // Set to zero again after Live is switched on, so the press starts from a known value whatever
    // that call did. The press must then give 1 and the release 0.
    enabled.setPlainValue (0.0f);
    editor.mouseDown (gravik::test::mouseAt (view, {10.0f, 10.0f}, {10.0f, 10.0f}));
    EXPECT_EQ (enabled.getPlainValue(), 1.0f);
    editor.mouseUp (gravik::test::mouseAt (view, {10.0f, 10.0f}, {10.0f, 10.0f}));
    EXPECT_EQ (enabled.getPlainValue(), 0.0f);
}

TEST_F (EditorFrame, TheTopLevelFrameRestoresTheStoredLookAndStoresItWhenItCloses)
{
    auto processor = makeProcessor (juce::AudioProcessor::wrapperType_VST3);
    // This call is what sets this processor apart from the inner one at the end of the test, which
    // is made without it.
    processor->createEffectsHost();
    // A ValueTree is a handle to shared data, so values written here reach the editor, and what
    // the editor stores on closing can be read through the same variable.
    auto userData = AP_Editor::getStore().productUserData();
    userData.setProperty ("UISeedColor", "ff8b2252", nullptr);
    userData.setProperty ("sat", 0.2, nullptr);
    userData.setProperty ("contrast", 0.4, nullptr);

    {
        AP_Editor editor (new PlainView (400, 200), processor.get());
        // The store keeps the colour as hexadecimal text with the alpha first, so "ff8b2252" must
        // come back as 0xff8b2252.
        EXPECT_EQ (sheet.findColour (Palette::seedColourId), juce::Colour (0xff8b2252));
        EXPECT_FLOAT_EQ (SchemeAmounts::of (&sheet).saturation, 0.2f);
        EXPECT_FLOAT_EQ (SchemeAmounts::of (&sheet).contrast, 0.4f);

        // The user picks another look while the editor is open.
        sheet.setColourScheme (juce::Colour (0xff2e8b57), 0.1f, 0.3f);
    }

    // The editor closed at the end of the block, and the look in use at that moment has replaced
    // the values stored at the start.
    EXPECT_EQ (userData["UISeedColor"].toString(), "ff2e8b57");
    EXPECT_FLOAT_EQ ((float) (double) userData["sat"], 0.1f);
    EXPECT_FLOAT_EQ ((float) (double) userData["contrast"], 0.3f);
    // A property that was never written also reads as false here.
    EXPECT_FALSE ((bool) userData["useGL"]);

    // The look is changed while no editor is open, so the reopened one has to load the stored
    // colour and cannot pass by leaving the sheet alone.
    sheet.setColourScheme (juce::Colour (0xff102030), 0.0f, 0.0f);
    AP_Editor reopened (new PlainView (400, 200), processor.get());
    EXPECT_EQ (sheet.findColour (Palette::seedColourId), juce::Colour (0xff2e8b57));

    // An inner processor's frame never reads the look.
    auto inner = makeProcessor (juce::AudioProcessor::wrapperType_VST3);
    // The store now differs from the look in use, so an inner frame that did read it would turn
    // the seed colour to ff000080.
    userData.setProperty ("UISeedColor", "ff000080", nullptr);
    AP_Editor innerEditor (new PlainView (400, 200), inner.get());
    EXPECT_EQ (sheet.findColour (Palette::seedColourId), juce::Colour (0xff2e8b57));
}
} // namespace EditorFrameTests
