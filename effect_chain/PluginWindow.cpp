#include "effect_chain/PluginWindow.h"

#include "core/StoppableMessageLock.h"

namespace
{

/** Every open plug-in window of the process; a window adds itself when made and leaves when deleted. */
juce::Array<PluginWindow*>& openPluginWindows()
{
    static juce::Array<PluginWindow*> windows;
    return windows;
}

juce::AudioProcessorEditor* makeEditor (juce::AudioProcessor& processor)
{
    juce::AudioProcessorEditor* editor = processor.hasEditor() ? processor.createEditorIfNeeded() : nullptr;
    if (editor == nullptr)
        editor = new juce::GenericAudioProcessorEditor (processor);

    editor->setName (processor.getName());
    return editor;
}
} // namespace

PluginWindow* PluginWindow::getWindowFor (juce::AudioProcessor& processor)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (auto* open = findWindowFor (processor))
    {
        open->toFront (true);
        return open;
    }

    auto* window = new PluginWindow (processor, makeEditor (processor));
    openPluginWindows().add (window);
    return window;
}

PluginWindow* PluginWindow::findWindowFor (const juce::AudioProcessor& processor)
{
    for (auto* window : openPluginWindows())
        if (&window->processor == &processor)
            return window;

    return nullptr;
}

void PluginWindow::closeWindowsFor (juce::AudioProcessor& processor)
{
    if (!juce::MessageManager::existsAndIsCurrentThread())
    {
        // A processor that leaves on another thread still must not leave a window behind.
        const StoppableMessageLock lock (nullptr);
        if (lock.lockWasGained())
            closeWindowsFor (processor);
        return;
    }

    auto& windows = openPluginWindows();
    for (int i = windows.size(); --i >= 0;)
        if (i < windows.size() && &windows.getUnchecked (i)->processor == &processor)
            delete windows.getUnchecked (i);
}

int PluginWindow::getNumOpenWindows() { return openPluginWindows().size(); }

PluginWindow::PluginWindow (juce::AudioProcessor& owner, juce::AudioProcessorEditor* editor)
    : juce::DocumentWindow (editor->getName(), juce::Colour (0xFF000000),
                            juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton, true),
      processor (owner)
{
    setTitleBarHeight (titleBarHeight);
    setContentOwned (editor, true);
    setAlwaysOnTop (true);
    setVisible (true);
    toFront (true);
}

PluginWindow::~PluginWindow()
{
    // The editor tells its processor it is going (the framework's editor-being-deleted notice) as it
    // is deleted with the content.
    openPluginWindows().removeFirstMatchingValue (this);
    openPluginWindows().minimiseStorageOverheads();
    clearContentComponent();
}

void PluginWindow::closeButtonPressed() { delete this; }
