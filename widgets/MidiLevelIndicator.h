#pragma once

#include "plugin_base/ProcessorReference.h"

#include "widgets/ColorShiftingComponent.h"
#include "widgets/ShowingTimer.h"

#include <juce_gui_basics/juce_gui_basics.h>

class InternalPlugin;

/** A column of yellow dots that lights up from the bottom with the MIDI activity of a processor:
    a level of 1 lights every dot, 0.5 half of them, and the dot at the edge glows partly.

    It reads the processor's activity level (an atomic the audio thread writes) every 66 ms while it
    is showing, and repaints only while there is activity to show. Message thread only; the
    view reads nothing of a processor that has gone.
*/
class MidiLevelIndicator : public ColorShiftingComponent, public juce::Timer
{
public:
    explicit MidiLevelIndicator (InternalPlugin* processor);
    ~MidiLevelIndicator() override;

    /** Show the MIDI that leaves the processor (true) or the MIDI that arrives (false, the default). */
    void setShowOutput (bool shouldShowOutput) noexcept { showOutput = shouldShowOutput; }

    /** The level shown now. */
    float getLevel() const noexcept;

    /** How many dots a view of that size shows: height / width, at least 4 and at most 12. */
    static int numDots (int width, int height) noexcept;

    void paint (juce::Graphics&) override;
    void timerCallback() override;

    static constexpr int intervalMs = 66;
    /** Below this level the view stops repainting (the last dots drawn stay). */
    static constexpr float repaintThreshold = 0.05f;

private:
    ProcessorReference<InternalPlugin> processor; // reads nothing once the processor is gone
    bool showOutput = false;
    ShowingTimer showingTimer{*this, *this, intervalMs};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiLevelIndicator)
};
