#pragma once

#include "plugin_base/ProcessorReference.h"
#include "widgets/ColorShiftingComponent.h"
#include "widgets/ShowingTimer.h"

#include <vector>

class Turntable;

/** The staff debug window over a deck: a trace of the speeds its timecode input decoded over the
    last blocks (what the record says, before the deck's motor and filters), so a badly tuned input
    shows as a jagged or broken line. The main processor hands it out as its debug view.

    Message thread only; it repaints every 100 ms while it shows and turns inert once its deck goes.
*/
class TurntableDebugView : public ColorShiftingComponent, public juce::Timer, public juce::Button::Listener
{
public:
    explicit TurntableDebugView (Turntable* deck);
    ~TurntableDebugView() override;

    void paint (juce::Graphics&) override;
    void timerCallback() override;
    void buttonClicked (juce::Button*) override {}

    /** Rebuilds the trace from the values when they span at least 0.1 (a flat input keeps the last
        trace) and answers whether it did. The trace is in its own units: points (i, v[i]) over an
        area that always spans −1..1 vertically. */
    bool rebuildTrace (const std::vector<float>& values);
    const juce::Path& getTrace() const noexcept { return trace; }
    juce::Rectangle<float> getTraceArea() const noexcept { return traceArea; }

    static constexpr int intervalMs = 100;

private:
    ProcessorReference<Turntable> deck;
    juce::Path trace;
    juce::Rectangle<float> traceArea;
    ShowingTimer showingTimer{*this, *this, intervalMs};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TurntableDebugView)
};
