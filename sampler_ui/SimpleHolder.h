#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The plain frame of one control in a rack row: it owns exactly one child, takes the child's size
    as its own when made, and keeps the child filling it less a 4-pixel margin on every side.
    Message thread only. */
class SimpleHolder : public juce::Component
{
public:
    static constexpr int margin = 4;

    /** Takes ownership of the child (null makes an empty holder) and shows it. */
    explicit SimpleHolder (std::unique_ptr<juce::Component> child);

    juce::Component* getChild() const noexcept { return child.get(); }

    void resized() override;

private:
    std::unique_ptr<juce::Component> child;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SimpleHolder)
};
