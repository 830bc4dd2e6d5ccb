#pragma once

#include "parameters/MidiParam.h"
#include "widgets/ShowingTimer.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** One parameter of the main processor as a bar from the view's centre: 1 is the rest position (no
    bar), values above 1 grow it to the right with a square-root law, 0 draws a sixth of the width to
    the left and values below 0 grow it further left. Repaints every 66 ms while it shows; paint
    reads the parameter's plain value (an atomic). Message thread only; a parameter deleted before
    the view leaves it empty.
*/
class FreqBarDisplay : public juce::Component, public juce::Timer
{
public:
    explicit FreqBarDisplay (MidiParam* parameter);
    ~FreqBarDisplay() override;

    /** The bar's signed length in units of a sixth of the width for a value (NaN for none). */
    static float barUnits (float value) noexcept;
    /** The bar's end x for a value in a view of that width (the centre for 1; NaN for none). */
    static float barEnd (float value, int width) noexcept;

    static constexpr int intervalMs = 66;

    void paint (juce::Graphics&) override;
    void timerCallback() override;

private:
    juce::WeakReference<MidiLearner> param;
    ShowingTimer showingTimer{*this, *this, intervalMs};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FreqBarDisplay)
};
