#pragma once

#include "deck_ui/PhaseMonitor.h"
#include "deck_ui/TrackLoopControl.h"
#include "widgets/ColorShiftingComponent.h"
#include "widgets/KW_Button.h"
#include "widgets/KW_Slider.h"

#include <memory>

class SamplePlayer;
class Turntable;

/** The module "Loop Roll": a loop rolls while the user holds a cell of the loop-length strip. Beside
    the strip: a slider for the loop length, the loop trigger button, a vertical speed slider and one
    more slider. For a deck it also shows the bar-phase monitor above the strip, and its speed slider
    shows the deck's current speed (PlaySpeedControl); for a sample player the speed slider is a plain
    slider on the player's "Speed".

    The deck's module list and the sampler's create it. Message thread only; the controls are bound to
    the owner's parameters (the deck's 42 Friction, 31 Slice Length, 30 Slice Trigger; the player's
    33 Speed, 37 Slice Length, 36 Slice Trigger).
*/
class LoopRoller : public ColorShiftingComponent, public juce::TooltipClient
{
public:
    explicit LoopRoller (Turntable* deck);
    explicit LoopRoller (SamplePlayer* player);
    ~LoopRoller() override;

    /** Where the module puts its controls at a size, with or without the phase monitor. */
    struct Layout
    {
        juce::Rectangle<int> monitor, strip, length, trigger, speed, side;
    };
    static Layout layoutFor (int width, int height, bool withMonitor) noexcept;

    PhaseMonitor* getPhaseMonitor() const noexcept { return phaseMonitor.get(); }
    TrackLoopControl& getStrip() noexcept { return *strip; }
    KW_Slider& getSpeedControl() noexcept { return *speedControl; }
    KW_Slider& getSideSlider() noexcept { return *sideSlider; }
    KW_Slider& getLengthSlider() noexcept { return *lengthSlider; }
    KW_Button& getTriggerButton() noexcept { return *triggerButton; }

    void paint (juce::Graphics&) override {}
    void resized() override;
    juce::String getTooltip() override { return "Loop Controls \nControl loops rolls, and play speed"; }

private:
    /** The controls on the owner's parameters, in the order the module adds them. */
    void build (juce::Array<MidiParam*> parameters);

    std::unique_ptr<PhaseMonitor> phaseMonitor;
    std::unique_ptr<TrackLoopControl> strip;
    std::unique_ptr<KW_Slider> speedControl, sideSlider, lengthSlider;
    std::unique_ptr<KW_Button> triggerButton, hiddenButton, syncButton, slipButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoopRoller)
};
