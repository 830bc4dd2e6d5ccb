#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

/** The "Available Plugins" window: the framework's plug-in list component over the known plug-in
    list, where the user scans the VST3 folders (by default ~/.vst3, /usr/lib/vst3 and
    /usr/local/lib/vst3) and manages what was found. The list's owner saves every change.

    A scan that crashes or hangs the program leaves the plug-in it was reading in the crashed-plug-ins
    record (`KnownPlugins::getCrashedPluginsFile`); the next list load or scan marks it as failed,
    so it is not read again at every start.

    The windows are tracked: `closeAll` deletes every open one, and the owner of the list calls it
    before the list goes, so no window outlives the list or the plug-in module. Message thread.
*/
class PluginListWindow : public juce::DocumentWindow
{
public:
    /** Creates and shows a new window over the list; it is deleted by its close button or `closeAll`. */
    static PluginListWindow* open (juce::AudioPluginFormatManager& formats, juce::KnownPluginList& list);

    /** Deletes every open list window (the message-manager lock is taken when called elsewhere). */
    static void closeAll();

    static int getNumOpenWindows();

    ~PluginListWindow() override;

    void closeButtonPressed() override;

    juce::PluginListComponent& getListComponent() const noexcept { return *listComponent; }

    static constexpr int titleBarHeight = 20;
    static constexpr int margin = 20;

private:
    PluginListWindow (juce::AudioPluginFormatManager& formats, juce::KnownPluginList& list);

    juce::PluginListComponent* listComponent = nullptr; // owned as the content

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginListWindow)
};
