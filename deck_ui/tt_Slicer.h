#pragma once

#include "deck_ui/DeckModule.h"
#include "deck_ui/LoopWaveform.h"
#include "widgets/ColorShiftingComponent.h"
#include "widgets/KW_Button.h"
#include "widgets/KW_Slider.h"

#include <array>
#include <memory>

class Turntable;

/** The deck module "Slicer": eight buttons that jump to the eighths of the current bar and loop a
    slice there while held, the picture of the current bar (LoopWaveform), a "Stutter" slider for the
    slice length and a "Pitch" slider for the deck's play speed. What the parameters do is the deck's
    business. The deck's module list creates it. Message thread only.
*/
class tt_Slicer : public ColorShiftingComponent, public juce::TooltipClient
{
public:
    explicit tt_Slicer (Turntable* deck);
    ~tt_Slicer() override;

    struct Layout
    {
        std::array<juce::Rectangle<int>, 8> slices;
        juce::Rectangle<int> waveform, stutter, pitch;
    };
    static Layout layoutFor (int width, int height) noexcept;

    KW_Button& getSliceButton (int index) noexcept { return *sliceButtons[(size_t) index]; }
    LoopWaveform& getLoopWaveform() noexcept { return loopWaveform; }
    KW_Slider& getStutterSlider() noexcept { return stutterSlider; }
    KW_Slider& getPitchSlider() noexcept { return pitchSlider; }

    void paint (juce::Graphics&) override {}
    void resized() override;
    juce::String getTooltip() override { return "Slicer \nJump between points in the last measure"; }

private:
    KW_Slider stutterSlider, pitchSlider;
    LoopWaveform loopWaveform;
    std::array<std::unique_ptr<KW_Button>, 8> sliceButtons;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (tt_Slicer)
};
