/*
 * Shows the framework's plug-in list component in self-owned windows and tracks the open ones in
 * one array. A window enters the array in `open` and leaves it in its destructor, where both the
 * close button and `closeAll` end up. The pointer that `open` returns therefore dangles as soon as
 * the user closes the window.
 */
#include "effect_chain/PluginListWindow.h"

#include "core/StoppableMessageLock.h"
#include "effect_chain/KnownPlugins.h"
#include "look/Palette.h"

namespace
{

juce::Array<PluginListWindow*>& openListWindows()
{
    static juce::Array<PluginListWindow*> windows;
    return windows;
}
} // namespace

PluginListWindow* PluginListWindow::open (juce::AudioPluginFormatManager& formats, juce::KnownPluginList& list)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto* window = new PluginListWindow (formats, list);
    openListWindows().add (window);
    return window;
}

void PluginListWindow::closeAll()
{
    // Off the message thread the windows go under its lock (a plug-in's message thread may be one
    // of its own, not the host's thread that ends it); asking again there would never end.
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    if (messageManager != nullptr && !messageManager->currentThreadHasLockedMessageManager())
    {
        const StoppableMessageLock lock (nullptr);
        // With the lock held, the nested call passes the check above and goes straight to the
        // deletion. If the wait for the lock was stopped, the windows stay open.
        if (lock.lockWasGained())
            closeAll();
        return;
    }

    auto& windows = openListWindows();
    // Each destructor removes its own window from the array, so the loop ends without removing
    // anything here.
    while (!windows.isEmpty())
        delete windows.getLast();
}

int PluginListWindow::getNumOpenWindows() { return openListWindows().size(); }

PluginListWindow::PluginListWindow (juce::AudioPluginFormatManager& formats, juce::KnownPluginList& list)
    : juce::DocumentWindow ("Available Plugins", juce::Colours::black, juce::DocumentWindow::closeButton, true)
{
    const auto background = getLookAndFeel().findColour (Palette::backgroundColourId);
    setBackgroundColour (background);
    setColour (juce::DocumentWindow::textColourId, getLookAndFeel().findColour (Palette::accentColourId));

    auto component = std::make_unique<juce::PluginListComponent> (formats, list, KnownPlugins::getCrashedPluginsFile(),
                                                                  nullptr, true);
    // Only a borrowed pointer: the window owns the component from the next line on.
    listComponent = component.get();
    setContentOwned (component.release(), true);

    setTitleBarHeight (titleBarHeight);
    setTitleBarButtonsRequired (juce::DocumentWindow::closeButton, false);
    setResizable (true, false);
    setAlwaysOnTop (true);
    centreWithSize (getWidth() + margin, getHeight() + margin);
    setVisible (true);
}

PluginListWindow::~PluginListWindow()
{
    openListWindows().removeFirstMatchingValue (this);
    clearContentComponent();
}

// Nothing may touch the window after this, as the object is gone.
void PluginListWindow::closeButtonPressed() { delete this; }
