#pragma once

#include "plugin_base/ProcessorReference.h"
#include "widgets/KW_Slider.h"
#include "widgets/ShowingTimer.h"

class Turntable;

/** The deck's "Play Speed" slider that also shows how far the deck's current speed is from normal:
    a violet bar from the middle, growing downwards when the deck runs faster and upwards when it
    runs slower, reaching 10 pixels from the bottom at double speed and from the top at standstill.
    The loop roll module and the main editor build it.

    Message thread only. It reads the deck's current speed (an atomic the audio thread writes) every
    100 ms while it shows; a deck that has been deleted shows as standing.
*/
class PlaySpeedControl : public KW_Slider, public juce::Timer
{
public:
    explicit PlaySpeedControl (Turntable* deck);
    ~PlaySpeedControl() override;

    /** The bar's end for a speed (1 normal) in a view of that height. */
    static int barEnd (float speed, int height) noexcept;

    /** Stores a plain value as the default of the slider's parameter (what a double click restores
        and the host reads), normalised over the parameter's active range; the value stays. */
    static void setLinkedParamValue (KW_Slider& slider, float plainValue);

    /** Sets the slider's parameter to a plain value (given as a variant), normalised over its active
        range, with host notification. */
    static void updateFromParam (KW_Slider& slider, const juce::var& plainValue);
    using KW_Slider::updateFromParam;

    void paint (juce::Graphics&) override;
    void timerCallback() override;

    static constexpr int intervalMs = 100;

private:
    ProcessorReference<Turntable> deck;
    ShowingTimer showingTimer{*this, *this, intervalMs};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlaySpeedControl)
};
