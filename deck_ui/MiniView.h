#pragma once

#include "widgets/ColorShiftingComponent.h"

#include <memory>
#include <vector>

/** A column of icon buttons beside the panels they open: button i shows or hides panel i, and at most
    one panel is open at a time (opening one closes the other; clicking the open one's button closes
    it). The deck waveform view carries one in its corner. It paints nothing itself.

    Message thread only. It owns its buttons and panels.
*/
class MiniView : public ColorShiftingComponent
{
public:
    MiniView() = default;
    ~MiniView() override;

    /** Adds a button and the panel it opens (hidden at first). */
    void addView (std::unique_ptr<juce::DrawableButton> button, std::unique_ptr<juce::Component> view);

    /** What a click on button k does: toggles panel k and closes every other. */
    void buttonPressed (int index);
    /** Closes every panel. */
    void closeAll();

    int getNumViews() const noexcept { return (int) views.size(); }
    juce::DrawableButton& getButton (int index) const { return *buttons[(size_t) index]; }
    juce::Component& getView (int index) const { return *views[(size_t) index]; }
    /** The open panel's index, or -1. */
    int getOpenIndex() const;

    void resized() override;

private:
    std::vector<std::unique_ptr<juce::DrawableButton>> buttons;
    std::vector<std::unique_ptr<juce::Component>> views;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MiniView)
};
