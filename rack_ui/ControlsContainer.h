#pragma once

#include "rack_ui/DynamicControl.h"

#include <memory>
#include <vector>

/** The panel that shows the modules of its chain's owner: first a column grid of buttons, one per
    module name the owner offers (RackOwnerViews), then, when one is clicked, that module inside the
    panel with a small "load" button that returns to the list. The chain's row layout remembers which
    module each container shows.

    Message thread only.
*/
class ControlsContainer : public DynamicControl,
                          public EffectsHost::ControlChoice,
                          public juce::Button::Listener,
                          public juce::ChangeListener
{
public:
    /** The module buttons are made once from the chain given here (none without a chain). */
    explicit ControlsContainer (EffectsHost* chain);
    ~ControlsContainer() override;

    /** Shows the component (owned from now on); null changes nothing. */
    void setControl (std::unique_ptr<juce::Component> component);
    /** Deletes the shown component and returns to the list. */
    void clearControl();
    /** Shows the module of that name, or returns to the list when the owner offers none. */
    void selectControl (const juce::String& controlName) override;

    juce::Component* getContent() const noexcept { return content.get(); }
    int getNumModuleButtons() const noexcept { return (int) moduleButtons.size(); }
    juce::TextButton& getModuleButton (int index) { return *moduleButtons[(size_t) index]; }
    juce::DrawableButton& getLoadButton() noexcept { return loadButton; }

    juce::String getTooltip() override;
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override { resized(); }
    bool keyPressed (const juce::KeyPress&, juce::Component* originatingComponent) override;

private:
    /** Gives every module button the one caption height at which all their names fit. */
    void shareCaptionHeight();

    std::vector<std::unique_ptr<juce::TextButton>> moduleButtons;
    juce::DrawableButton loadButton{"load", juce::DrawableButton::ImageFitted};
    std::unique_ptr<juce::Component> content;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControlsContainer)
};
