#pragma once

#include "widgets/ColorShiftingComponent.h"
#include "widgets/ShowingTimer.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The 150 × 150 colour pop-up of the main menu: Color, Saturation and Brightness sliders re-derive
    the whole palette of the program's look live while they move. It closes (and deletes itself) as
    soon as the keyboard focus has left it. Storing the chosen scheme is the editor frame's business.

    The caller gives it its bounds, adds it to a parent and gives it the keyboard focus. Message
    thread only.
*/
class ColorShifter : public ColorShiftingComponent,
                     public juce::Slider::Listener,
                     public juce::Timer,
                     private juce::DeletedAtShutdown
{
public:
    /** The sliders start from the seed colour (saturation at most 0.33, brightness inside
        0.05..0.65) and the look's present contrast. */
    explicit ColorShifter (juce::Colour seed);
    ~ColorShifter() override;

    void mouseDrag (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void sliderValueChanged (juce::Slider*) override;
    void timerCallback() override;

    /** Applies the sliders' scheme to the look in effect for the panel and tells every view. */
    void applyScheme();

    juce::Slider& getColourSlider() noexcept { return colour; }
    juce::Slider& getSaturationSlider() noexcept { return saturation; }
    juce::Slider& getBrightnessSlider() noexcept { return brightness; }
    juce::Slider& getContrastSlider() noexcept { return contrast; }

    static constexpr int intervalMs = 100;

private:
    juce::Slider colour, contrast, saturation, brightness;
    ShowingTimer showingTimer{*this, *this, intervalMs};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ColorShifter)
};
