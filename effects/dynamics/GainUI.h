#pragma once

#include "widgets/ColorShiftingComponent.h"
#include "widgets/KW_Slider.h"

class GainProcessor;

/** The Gain effect's editor: one knob in the middle. Message thread only. */
class GainUI : public ColorShiftingComponent
{
public:
    explicit GainUI (GainProcessor&);

    KW_Slider& getSlider() noexcept { return slider; }

    void paint (juce::Graphics&) override;
    void resized() override;

    static constexpr int initialWidth = 150;
    static constexpr int initialHeight = 150;

private:
    KW_Slider slider;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GainUI)
};
