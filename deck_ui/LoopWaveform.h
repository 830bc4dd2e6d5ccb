#pragma once

#include "plugin_base/ProcessorReference.h"
#include "plugin_base/ProcessorServices.h"
#include "widgets/ColorShiftingComponent.h"
#include "widgets/ShowingTimer.h"

#include <memory>
#include <vector>

class Turntable;

/** The slicer's picture of the current bar: the deck's audio from the play position over one bar,
    captured once when each bar begins (and not while a slice loops, so the picture stays still while
    the user juggles slices), with the eight slice divisions and the deck's position in the bar.

    Message thread only; it reads the shared play head and the deck's platter phase (atomics the
    audio thread writes) and asks the deck for its waveform strip. It repaints every 50 ms while it
    shows; a deck that has been deleted leaves the divisions only.
*/
class LoopWaveform : public ColorShiftingComponent, public juce::Timer
{
public:
    explicit LoopWaveform (Turntable* deck);
    ~LoopWaveform() override;

    /** The bar number of a position: trunc(ppq / numerator). */
    static int barNumber (double ppq, int numerator) noexcept;

    /** Takes a new strip when a new bar has begun and no slice loops. True when it captured. */
    bool captureIfNewBar();
    const std::vector<float>& getStrip() const noexcept { return strip; }
    int getLastBar() const noexcept { return lastBar; }

    void paint (juce::Graphics&) override;
    void timerCallback() override;

    static constexpr int intervalMs = 50;

private:
    ProcessorReference<Turntable> deck;
    std::shared_ptr<ProcessorServices> services = ProcessorServices::getShared();
    int lastBar = 0;
    std::vector<float> strip;
    ShowingTimer showingTimer{*this, *this, intervalMs};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoopWaveform)
};
