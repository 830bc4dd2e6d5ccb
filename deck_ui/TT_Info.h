#pragma once

#include "plugin_base/ProcessorReference.h"
#include "widgets/ColorShiftingComponent.h"

class Turntable;

/** The three label rows beside the platter in the deck control: placeholders ("-", "-" and
    "- 0:0:0") on the background colour, their text in the left half. They carry no live data, so the
    view repaints only when it is resized or shown. Message thread only.
*/
class TT_Info : public ColorShiftingComponent
{
public:
    explicit TT_Info (Turntable* deck);

    /** The rows of a view of that height: row r covers y from rowTop (height, r), row height high. */
    static int rowHeight (int height) noexcept;
    static int rowTop (int height, int row) noexcept;

    void paint (juce::Graphics&) override;

private:
    ProcessorReference<Turntable> deck;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TT_Info)
};
