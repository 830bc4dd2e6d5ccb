#pragma once

#include "effects/filter_modulation/ADSR_GenGraph.h"
#include "widgets/KW_Slider.h"

#include <array>
#include <memory>

/** The editor of one envelope generator: its curve view over four sliders, "Attack", "Decay",
    "Sustain" and "Release" (the slopes are bent in the curve). "Decay" and "Sustain" are greyed while
    the generator goes from the attack straight to the sustain, as they do nothing then.

    The sample player's envelope module and the glitch effect show it. Message thread only; the
    generator and the controls must outlive it.
*/
class ADSR_ControlUI : public ColorShiftingComponent, public juce::ChangeListener
{
public:
    struct Layout
    {
        juce::Rectangle<int> graph;
        std::array<juce::Rectangle<int>, 4> sliders; // attack, decay, sustain, release
    };

    /** The graph takes the top 60 % (80 % when 110 px high or less), the sliders share the rest. */
    static Layout layoutFor (int width, int height) noexcept;

    ADSR_ControlUI (ADSR_Generator* generator, ADSR_Controls controls);
    ~ADSR_ControlUI() override;

    ADSR_GenGraph& getGraph() noexcept { return graph; }
    /** 0 attack, 1 decay, 2 sustain, 3 release. */
    KW_Slider& getSlider (int index) noexcept { return *sliders[(size_t) index]; }

    /** Greys "Decay" and "Sustain" unless the generator runs the decay. */
    void updateFromGenerator();

    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override { updateFromGenerator(); }

private:
    ADSR_Generator* generator = nullptr;
    ADSR_GenGraph graph;
    std::array<std::unique_ptr<KW_Slider>, 4> sliders;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ADSR_ControlUI)
};
