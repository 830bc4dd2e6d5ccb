#pragma once

#include "widgets/ColorShiftingComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** A framed panel window: a title bar, a close button "X" and a "Desktop" button around one panel
    (a set-up panel, the account panel, the preset browser, the preset saver...).

    It is first shown on the veil of a `Screen` (`openSettingsWindow`), which dims everything behind
    it; a press on the title bar or on "Desktop" lifts it off the veil onto the desktop, where it
    floats free and can be dragged while the user works in the rest of the program.

    The window owns its panel. It deletes itself (and the panel) when the close button is pressed or
    the panel hides itself, and forgets a panel that is deleted from outside; the veil goes with it.
    Self-deletion happens at the message loop's next turn, so a panel may hide itself from inside
    its own callbacks. A window may name the object it belongs to (`setOwner`), so that the owner's
    windows can be closed when it goes (`deleteAllOwnedBy`).

    Message thread only.
*/
class SettingsWindow : public ColorShiftingComponent, private juce::ComponentListener, private juce::DeletedAtShutdown
{
public:
    /** Frames the panel (not null): the window takes it over and sizes itself around it. */
    SettingsWindow (const juce::String& title, juce::Component* panel);
    ~SettingsWindow() override;

    /** Lifts the window off its veil onto the desktop, where it stays in place; nothing when it is
        on the desktop already or has no parent. */
    void moveToDesktop();

    /** Takes every settings window that was lifted onto the desktop off it (the windows stay alive). */
    static void removeAllFromDesktop();

    /** Names the object the window belongs to (not owned; only compared). */
    void setOwner (const void* owningObject) noexcept { owner = owningObject; }

    /** Deletes every settings window that belongs to the object, with its panel (and veil). */
    static void deleteAllOwnedBy (const void* owningObject);

    const juce::String& getTitle() const noexcept { return title; }
    juce::Component* getContent() const noexcept { return content; }
    juce::Button& getCloseButton() noexcept { return closeButton; }
    juce::Button& getDesktopButton() noexcept { return desktopButton; }

    /** Where the panel sits in a window of the size, and the window's size around a panel. */
    static juce::Rectangle<int> panelBoundsFor (juce::Rectangle<int> window)
    {
        return {10, 30, window.getWidth() - 20, window.getHeight() - 40};
    }
    static juce::Rectangle<int> windowSizeFor (juce::Rectangle<int> panel)
    {
        return {panel.getWidth() + 20, panel.getHeight() + 40};
    }
    static constexpr int titleBarHeight = 30;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void childBoundsChanged (juce::Component* child) override;

private:
    void componentVisibilityChanged (juce::Component&) override;
    void componentBeingDeleted (juce::Component&) override;
    void releaseContent();
    void deleteSoon();

    const juce::String title;
    juce::Component* content = nullptr; // owned while set
    juce::TextButton closeButton{"X"};
    juce::DrawableButton desktopButton{"Desktop", juce::DrawableButton::ImageOnButtonBackground};
    juce::ComponentDragger dragger;
    const void* owner = nullptr;
    bool deletionPending = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsWindow)
};

/** Shows the panel in a new settings window with the title, on a new veil. Both manage their own
    lives; the pointer returned goes null when the window is gone. */
juce::Component::SafePointer<SettingsWindow> openSettingsWindow (juce::Component* panel, const juce::String& title);
