/*
 * Builds the popup menu of a top bar and carries out the entry chosen from it. show() builds the
 * menu, opens it and returns; the chosen id reaches perform() later, in a callback. Some entries
 * lead to panels through the process-wide hooks, which are read twice: by build() to enable the
 * entry, and by perform() to call it. The item ids tie the two halves together, so an entry added
 * to build() needs its case in perform().
 */
#include "library_ui/MainMenu.h"

#include "effect_chain/PluginListWindow.h"
#include "library/PluginScanTarget.h"
#include "library/Preset_Scanner.h"
#include "library_ui/AP_Layout.h"
#include "library_ui/LookIcons.h"
#include "library_ui/PresetBrowserLayout.h"
#include "look/Palette.h"
#include "widgets/AutomationViews.h"
#include "widgets/KW_ComboBox.h"
#include "widgets/SettingsWindow.h"

namespace
{
// Finds the hook that belongs to an item id. Null means that the entry needs no hook, while a
// pointer to an empty function means that the hook was not installed; addIconItem() treats the two
// differently. The pointer stays valid because the hooks are a static object.
const std::function<void (AP_Layout&)>* hookFor (int id)
{
    auto& hooks = MainMenu::getHooks();
    switch (id)
    {
        case MainMenu::accountId:
            return &hooks.openAccount;
        case MainMenu::audioAndMidiId:
            return &hooks.openAudioSettings;
        case MainMenu::changeColorsId:
            return &hooks.openColourPanel;
        case MainMenu::getUpdatesId:
            return &hooks.openUpdater;
        default:
            return nullptr;
    }
}

void addIconItem (juce::PopupMenu& menu, const juce::Component& lookHolder, int id, IconPosition icon,
                  const juce::String& text)
{
    juce::PopupMenu::Item item (text);
    item.itemID = id;
    const auto* hook = hookFor (id);
    // automationId has no hook and so is always enabled; accountId is enabled only while
    // openAccount holds a function.
    item.isEnabled = hook == nullptr || static_cast<bool> (*hook);
    // Without an icon the item stays a plain text entry. The item holds its custom component by a
    // reference-counted pointer, which takes charge of the new object here.
    if (auto drawable = copyLookIcon (lookHolder, icon))
        item.customComponent = new CustomMenuItem (*drawable, text, false);
    menu.addItem (std::move (item));
}
} // namespace

MainMenu::Hooks& MainMenu::getHooks()
{
    // Made at the first call, so code that installs hooks during static initialisation finds them
    // ready.
    static Hooks hooks;
    return hooks;
}

// Inside a plug-in format the host runs the audio device, so there is nothing to set up here.
bool MainMenu::offersAudioSettings (const juce::AudioProcessor& processor)
{
    return processor.wrapperType == juce::AudioProcessor::wrapperType_Standalone
           || processor.wrapperType == juce::AudioProcessor::wrapperType_Undefined;
}

juce::PopupMenu MainMenu::build (AP_Layout& topBar, bool staff)
{
    juce::PopupMenu menu;
    addIconItem (menu, topBar, accountId, IconPosition::user, "My Account");
    if (offersAudioSettings (*topBar.getProcessor()))
        addIconItem (menu, topBar, audioAndMidiId, IconPosition::speaker, "Audio & Midi");
    addIconItem (menu, topBar, changeColorsId, IconPosition::colours, "Change Colors");
    addIconItem (menu, topBar, automationId, IconPosition::sine, "Automation");
    addIconItem (menu, topBar, getUpdatesId, IconPosition::download, "Get Updates");

    if (staff)
    {
        juce::PopupMenu admin;
        auto colour = topBar.findColour (Palette::textColourId);
        const std::pair<int, const char*> entries[] = {{showDebugId, "Show Debug"},
                                                       {refreshCurrentPresetId, "Refresh Current Preset"},
                                                       {refreshAllPresetsId, "Refresh All Presets"},
                                                       {downloadAllPackPresetsId, "Download All Pack Presets"},
                                                       {exportCurrentId, "Export Current"},
                                                       {exportAllPacksId, "Export All Packs"}};
        for (const auto& [id, text] : entries)
        {
            admin.addColouredItem (id, text, colour);
            // Each entry's hue moves on by 0.02 of the colour circle: the first keeps the text
            // colour, the sixth is 0.10, or 36 degrees, away. A grey text colour has no hue to
            // turn, so all six then look alike.
            colour = colour.withRotatedHue (0.02f);
        }

        juce::PopupMenu::Item adminItem ("Admin");
        adminItem.subMenu = std::make_unique<juce::PopupMenu> (std::move (admin));
        adminItem.image = copyLookIcon (topBar, IconPosition::gear);
        menu.addItem (std::move (adminItem));
    }

    menu.addSeparator();
    addIconItem (menu, topBar, libraryId, IconPosition::list, "Library");
    menu.addItem (managePluginsId, "Manage Plugins");
    return menu;
}

void MainMenu::show (AP_Layout& topBar)
{
    auto* processor = topBar.getProcessor();
    const bool staff = processor != nullptr && processor->getProcessorServices().isStaffUser();
    // The editor can be closed while the menu is open. The safe pointer then turns null, and
    // perform() returns before it touches the top bar.
    juce::Component::SafePointer<AP_Layout> target (&topBar);
    build (topBar, staff)
        .showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&topBar.getMenuButton()),
                        [target] (int result) { perform (result, target.getComponent()); });
}

void MainMenu::perform (int result, AP_Layout* topBar)
{
    if (result == 0 || topBar == nullptr)
        return;

    auto& processor = *topBar->getProcessor();
    // The window is tied to the processor only if one was opened, as the returned pointer may be
    // null.
    const auto openOwned = [&] (juce::Component* panel, const juce::String& title)
    {
        if (auto window = openSettingsWindow (panel, title))
            window->setOwner (&processor);
    };

    switch (result)
    {
        case accountId:
        case changeColorsId:
        case getUpdatesId:
            // hookFor() gives a non-null pointer for these three ids, so it can be dereferenced;
            // an id added to this group needs its case there too. The hook itself may still be
            // empty.
            if (const auto& hook = *hookFor (result))
                hook (*topBar);
            break;

        case audioAndMidiId:
            // The entry is only offered in the standalone program; a stale choice elsewhere does nothing.
            if (offersAudioSettings (processor))
                if (const auto& hook = getHooks().openAudioSettings)
                    hook (*topBar);
            break;

        case automationId:
        {
            auto* automation = new AutomationControl();
            automation->setProcessor (&processor);
            openOwned (automation, "Automation");
            break;
        }

        case showDebugId:
            if (auto* view = processor.createDebugComponent())
                openOwned (view, "DEBUG");
            // Runs even when the processor has no debug view to show.
            topBar->resized();
            break;

        case refreshCurrentPresetId:
        case refreshAllPresetsId:
        case downloadAllPackPresetsId:
        case exportCurrentId:
        case exportAllPacksId:
            // The job number is the id's distance from firstMenuId, so these five ids must stay
            // consecutive and in the order of the scanner's jobs. For example, exportCurrentId
            // (10) gives a number three above that of refreshCurrentPresetId (7).
            processor.startStaffJob (std::make_unique<Preset_Scanner> (std::make_unique<PluginScanTarget> (processor),
                                                                       result - Preset_Scanner::firstMenuId));
            break;

        case libraryId:
            // The processor's browser, as the top bar's browse button opens it; it goes with the processor.
            PresetBrowserLayout::open (processor);
            break;

        case managePluginsId:
        {
            auto& services = processor.getProcessorServices();
            PluginListWindow::open (services.getFormatManager(), services.getKnownPluginList());
            break;
        }

        default:
            break;
    }
}
