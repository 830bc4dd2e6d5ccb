#pragma once

#include "plugin_base/InternalPlugin.h"
#include "widgets/ShowingTimer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The top bar's load meter: a 50 x 18 bar showing how much of each block's time the processor
    uses, rising at once and falling slowly, with the percentage written on it.

    It reads the processor's load (an atomic the audio thread writes) through a weak reference, so
    a meter whose processor has gone shows only its background. Message thread only.
*/
class CPU_Monitor : public juce::Component, private juce::Timer
{
public:
    explicit CPU_Monitor (InternalPlugin* processor);

    /** The shown load after one paint that read the load L: L when it is higher, else 5 % of the way
        from the shown load to L. NaN leaves the shown load as it was. Pure. */
    static float smooth (float shown, float load);
    /** The bar's colour for the shown load s (0 ... 1) and the current load L: green, blended towards
        red by (L - 0.5) x 2 once s is above 0.5; alpha s x 255. Pure. */
    static juce::Colour barColour (float shown, float load);
    /** The text colour on that bar: its brightness replaced by 1 - s, times 0.3 on a light theme. */
    static juce::Colour textColour (juce::Colour bar, float shown, bool lightTheme);

    float getShownLoad() const noexcept { return shownLoad; }
    /** Tests: where the meter reads the load in place of the processor. */
    void setLoadSourceForTesting (std::function<float()> source) { readLoad = std::move (source); }

    void paint (juce::Graphics&) override;

private:
    void timerCallback() override;

    juce::WeakReference<InternalPlugin> processor;
    std::function<float()> readLoad;
    float shownLoad = 0.0f;
    ShowingTimer showing{*this, *this, 100};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CPU_Monitor)
};
