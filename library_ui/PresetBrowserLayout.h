#pragma once

#include "library_ui/PropertiesBox.h"
#include "library_ui/SearchLayout.h"
#include "widgets/ColorShiftingComponent.h"
#include "widgets/SettingsWindow.h"
#include "widgets/ShowingTimer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class InternalPlugin;

/** The content of the preset browser window: a search panel (SearchLayout) made for one processor,
    on the window's plain background, 450 by 700 pixels, so that the panel opens with its result
    columns. A details box follows the search panel's focused item; it stays hidden in this window.

    The editor frame's browse button, the sample player's browse menu and the effect rows open it
    through `open`, in a settings window titled with the processor's name and " Presets" on a veil.
    The browser closes itself (and so its window) when its processor goes away.

    Message thread only.
*/
class PresetBrowserLayout : public ColorShiftingComponent, public juce::Button::Listener, private juce::Timer
{
public:
    explicit PresetBrowserLayout (InternalPlugin& owner);
    ~PresetBrowserLayout() override;

    /** Opens a browser for the processor in a new settings window on a veil; the window belongs to
        the processor (SettingsWindow::setOwner). The pointer returned goes null when it closes. */
    static juce::Component::SafePointer<SettingsWindow> open (InternalPlugin& owner);

    /** The window title of the processor's browser. */
    static juce::String titleFor (const InternalPlugin& owner);

    SearchLayout& getSearchPanel() noexcept { return *searchPanel; }
    PropertiesBox& getDetailsBox() noexcept { return *detailsBox; }
    juce::ValueTree getShownItem() const { return shownItem; }

    static constexpr int initialWidth = 450, initialHeight = 700;
    static constexpr int timerIntervalMs = 100;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void buttonClicked (juce::Button*) override {}

    /** What the timer does: closes a browser whose processor has gone, else hands a newly focused
        item to the details box. */
    void timerCallback() override;

private:
    juce::WeakReference<InternalPlugin> owner;
    juce::ValueTree shownItem{"preset"};
    std::unique_ptr<SearchLayout> searchPanel;
    std::unique_ptr<PropertiesBox> detailsBox;
    ShowingTimer showingTimer{*this, *this, timerIntervalMs};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBrowserLayout)
};
