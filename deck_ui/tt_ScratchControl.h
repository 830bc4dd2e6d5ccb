#pragma once

#include "deck_ui/DeckModule.h"
#include "plugin_base/ProcessorReference.h"
#include "widgets/ColorShiftingComponent.h"
#include "widgets/KW_Button.h"
#include "widgets/KW_Slider.h"

class Turntable;

/** The deck module "Scratch" (listed as "Scratching"): the deck's scratch controls as controls that
    can be learnt to MIDI: a thin "Scratch" fader that holds the platter while it is held (the deck's
    "Touch" is on from its press to its release), the "Touch" button, "Friction" and "Sensitivity".
    The deck's module list creates it. Message thread only.
*/
class tt_ScratchControl : public ColorShiftingComponent, public juce::TooltipClient
{
public:
    explicit tt_ScratchControl (Turntable* deck);
    ~tt_ScratchControl() override;

    struct Layout
    {
        juce::Rectangle<int> scratch, friction, sensitivity, touch;
    };
    /** The scratch fader along the left edge; the others at fractions of the size, each product
        rounded to the nearest integer (halves to even). */
    static Layout layoutFor (int width, int height) noexcept;

    KW_Slider& getScratchSlider() noexcept { return scratchSlider; }
    KW_Slider& getFrictionSlider() noexcept { return frictionSlider; }
    KW_Slider& getSensitivitySlider() noexcept { return sensitivitySlider; }
    KW_Button& getTouchButton() noexcept { return touchButton; }

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override {}
    void resized() override;
    juce::String getTooltip() override { return "Scratching \nScratching controls - for midi mapping"; }

private:
    void setTouch (float value);

    ProcessorReference<Turntable> deck;
    KW_Slider scratchSlider;
    KW_Button touchButton;
    KW_Slider frictionSlider, sensitivitySlider;
    DeckModule::ChildMouseEvents childEvents{*this};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (tt_ScratchControl)
};
