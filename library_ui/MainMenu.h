#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class AP_Layout;

/** The main menu behind a top bar's menu button, the same in every editor frame: the account panel,
    the audio and MIDI set-up (standalone program only), the colour panel, the automation list, the
    update panel, and below them the library browser and the plug-in list; users on the staff list also get an "Admin"
   submenu with the debug view and the content-maintenance jobs. The menu keeps no state.

    Panels that live above this floor (account, audio set-up, colours, updates) are reached through
    hooks the program installs once (`getHooks`); an entry whose hook is missing is shown disabled.
    Message thread only.
*/
class MainMenu
{
public:
    enum ItemIds
    {
        accountId = 1,
        audioAndMidiId = 2,
        changeColorsId = 3,
        automationId = 4,
        getUpdatesId = 5,
        showDebugId = 6,
        refreshCurrentPresetId = 7,
        refreshAllPresetsId = 8,
        downloadAllPackPresetsId = 9,
        exportCurrentId = 10,
        exportAllPacksId = 11,
        managePluginsId = 12,
        libraryId = 13
    };

    /** What the program installs: each opens its panel for the top bar the menu was shown from. */
    struct Hooks
    {
        std::function<void (AP_Layout&)> openAccount;       // "My Account"
        std::function<void (AP_Layout&)> openAudioSettings; // "Audio & Midi"
        std::function<void (AP_Layout&)> openColourPanel;   // "Change Colors"
        std::function<void (AP_Layout&)> openUpdater;       // "Get Updates"
    };

    /** The process-wide hooks (message thread). */
    static Hooks& getHooks();

    /** True where the audio set-up is offered: the standalone program (and an undefined wrapper). */
    static bool offersAudioSettings (const juce::AudioProcessor& processor);

    /** The menu for the top bar; staff decides whether "Admin" is appended. */
    static juce::PopupMenu build (AP_Layout& topBar, bool staff);

    /** Builds the menu and shows it asynchronously at the top bar's menu button. */
    static void show (AP_Layout& topBar);

    /** Performs the entry's action; 0 (dismissed) and unknown ids do nothing, and nothing happens
        when the top bar has gone meanwhile. */
    static void perform (int result, AP_Layout* topBar);
};
