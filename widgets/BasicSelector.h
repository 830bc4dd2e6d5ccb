#pragma once

#include "widgets/ColorShiftingComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** A vertical strip of named tabs, 17 pixels a row, of which one is selected; the selected tab is
    drawn open towards the right so that it joins the panel beside the strip.

    A click selects the row under the mouse and sends a change message; the owner reads the
    selection and repaints (the strip does not repaint by itself). The owner may also write the
    selection directly, -1 for none. Message thread only.
*/
class BasicSelector : public ColorShiftingComponent, public juce::ChangeBroadcaster
{
public:
    static constexpr int rowHeight = 17;

    BasicSelector() = default;

    void addItem (const juce::String& name) { items.add (name); }
    const juce::StringArray& getItems() const noexcept { return items; }

    /** The row a click at y selects (a click below the last row gives an index past the rows). */
    static int rowAt (int y) noexcept { return y / rowHeight; }

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    /** The selected row; any value outside the rows (the owner uses -1) selects none. */
    int selectedIndex = -1;

private:
    juce::StringArray items;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BasicSelector)
};
