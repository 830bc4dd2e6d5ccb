#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A veil in front of everything that holds one panel: a temporary top-level window over the work
    area of the main display, dark and translucent, with the panel centred on it. Settings windows
    (and through them the preset browser, the save panel and the other set-up panels) are shown this
    way.

    The veil owns the panel and goes with it: when the panel is hidden, taken away (a settings window
    lifted onto the desktop) or deleted from outside, the veil deletes itself, and it deletes the
    panel with it unless the panel went first. Clicks on the veil outside the panel reach nothing
    behind it.

    Callers create it on the heap and keep no pointer; a veil still open when the framework shuts
    down is deleted then. The veil deletes itself at the message loop's next turn, never inside the
    panel's own call that hid or removed it. Message thread only.
*/
class Screen : public juce::Component, private juce::ComponentListener, private juce::DeletedAtShutdown
{
public:
    /** Shows the panel on a new veil; a null panel gives an invisible veil that does nothing. */
    explicit Screen (juce::Component* panel);
    ~Screen() override;

    /** The panel while the veil holds it, else null. */
    juce::Component* getContent() const noexcept { return content; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void childrenChanged() override;

    /** The size a panel without one is given. */
    static constexpr int defaultPanelWidth = 300, defaultPanelHeight = 450;

private:
    void componentVisibilityChanged (juce::Component&) override;
    void componentBeingDeleted (juce::Component&) override;
    void releaseContent();
    void deleteSoon();
    void centrePanel();

    juce::Component* content = nullptr; // owned while set
    bool deletionPending = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Screen)
};
