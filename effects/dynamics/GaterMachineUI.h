#pragma once

#include "widgets/ChanceSequenceUI.h"
#include "widgets/ColorShiftingComponent.h"
#include "widgets/KW_Slider.h"

#include <memory>
#include <vector>

class GaterProcessor;

/** The chance gate's editor: the sixteen step chances over the envelope's "Attack" and "Release"
    knobs. Message thread only.
*/
class GaterMachineUI : public ColorShiftingComponent, public juce::SettableTooltipClient
{
public:
    explicit GaterMachineUI (GaterProcessor&);

    ChanceSequenceUI& getSequenceEditor() noexcept { return sequenceEditor; }
    KW_Slider& getSlider (int parameterIndex) noexcept { return *sliders[(size_t) parameterIndex]; }

    void paint (juce::Graphics&) override;
    void resized() override;

    static constexpr int initialWidth = 250;
    static constexpr int initialHeight = 200;

private:
    ChanceSequenceUI sequenceEditor;
    std::vector<std::unique_ptr<KW_Slider>> sliders;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GaterMachineUI)
};
