#pragma once

#include "library_ui/LoginLayout.h"
#include "widgets/ColorShiftingComponent.h"
#include "widgets/SettingsWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class InternalPlugin;

/** The "My Account" panel: the log-in and sign-up form while nobody is signed in; once a user is
    signed in, a list of sections on the left ("NEWS", "MY ACCOUNT", "LATEST PRESETS") and the chosen
    section on the right (the news list, the user's profile page, or the online preset browser for
    the processor). It switches between the two by itself whenever the log-in state changes.

    The panel is always 640 x 422. The main menu's "My Account" opens one with showAccountWindow.
    Message thread only.
*/
class AccountUI : public ColorShiftingComponent, public juce::ChangeListener
{
public:
    class SectionSelector;

    /** The panel for the processor (not owned; may be null): the preset browser section searches for
        it. The whole panel must be closed before the processor goes. */
    explicit AccountUI (InternalPlugin* processor);
    ~AccountUI() override;

    /** Opens a new panel for the processor in a settings window titled "My Account" on a veil; the
        window owns the panel. Returns the window (null once it has closed). */
    static juce::Component::SafePointer<SettingsWindow> showAccountWindow (InternalPlugin* processor);

    static constexpr int panelWidth = 640, panelHeight = 422;
    static constexpr int numSections = 3;
    enum Section
    {
        news = 0,
        myAccount = 1,
        latestPresets = 2
    };

    /** Where the parts sit in a panel of the size. */
    struct Layout
    {
        juce::Rectangle<int> loginForm, selector, section, viewport;
    };
    static Layout layoutFor (int width, int height);

    static bool isLoggedOut();

    SectionSelector& getSelector() noexcept { return *selector; }
    LoginLayout& getLoginForm() noexcept { return loginForm; }
    juce::Viewport& getViewport() noexcept { return viewport; }
    juce::Component* getSection (int index) const noexcept { return sections[index]; }

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void resized() override;
    void paint (juce::Graphics&) override;

private:
    juce::OwnedArray<juce::Component> sections; // news list, profile page, preset browser
    juce::Viewport viewport;
    std::unique_ptr<SectionSelector> selector;
    LoginLayout loginForm;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AccountUI)
};

/** The list of sections: one row per section, the chosen one highlighted with a marker bar. */
class AccountUI::SectionSelector : public juce::Component, public juce::ChangeBroadcaster
{
public:
    SectionSelector() = default;

    int getSelectedIndex() const noexcept { return selectedIndex; }
    /** Chooses the row under the height y (one third of the height each); repaints and tells the
        listeners. */
    void selectAt (int y);

    static const juce::StringArray& rowTexts();

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    int selectedIndex = 0;
};
