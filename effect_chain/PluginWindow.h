#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

/** A desktop window showing the editor of the processor held by a chain slot: the processor's own
    editor, or the framework's generic parameter editor when it has none. There is at most one window
    per processor, kept in a process-wide list (shared by every instance of the plug-in in a host).

    Every path that takes a processor out of a slot or deletes it closes its windows first
    (`closeWindowsFor`), so no editor outlives its processor or the module that made it.

    Message thread; `closeWindowsFor` takes the message-manager lock when called from elsewhere.
*/
class PluginWindow : public juce::DocumentWindow
{
public:
    /** The processor's open window brought to the front, else a new one. */
    static PluginWindow* getWindowFor (juce::AudioProcessor& processor);

    /** Deletes every open window of the processor. */
    static void closeWindowsFor (juce::AudioProcessor& processor);

    /** The open window of the processor, or null. */
    static PluginWindow* findWindowFor (const juce::AudioProcessor& processor);

    static int getNumOpenWindows();

    ~PluginWindow() override;

    juce::AudioProcessor& getProcessor() const noexcept { return processor; }
    void closeButtonPressed() override;

    static constexpr int titleBarHeight = 15;

private:
    PluginWindow (juce::AudioProcessor& processor, juce::AudioProcessorEditor* editor);

    juce::AudioProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginWindow)
};
