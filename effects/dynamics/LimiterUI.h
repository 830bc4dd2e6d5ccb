#pragma once

#include "effects/dynamics/LimiterGraph.h"
#include "plugin_base/ProcessorReference.h"
#include "widgets/ColorShiftingComponent.h"
#include "widgets/KW_Slider.h"

#include <memory>
#include <vector>

class LimiterProcessor;

/** The limiter's editor: the stage graph over the whole editor, with a panel of twelve knobs in
    three coloured rows (Compress, Expand, Gate: threshold, ratio, attack and release each) over its
    right third, and the pre- and post-gain as bars left of the graph and left of the panel, where the
    signal enters and leaves. Opening it changes nothing in the limiter. Message thread only.
*/
class LimiterUI : public ColorShiftingComponent, public juce::SettableTooltipClient
{
public:
    /** The three rows of knobs on their stage-coloured panels. */
    class LimiterControls : public ColorShiftingComponent
    {
    public:
        explicit LimiterControls (LimiterProcessor&);

        /** Where knob i (0..11, parameter i + 1) goes in a panel of that size. */
        static juce::Rectangle<int> knobBounds (int i, int width, int height) noexcept;

        KW_Slider& getSlider (int parameterIndex) noexcept { return *sliders[(size_t) parameterIndex]; }

        void paint (juce::Graphics&) override;
        void resized() override;

    private:
        std::vector<std::unique_ptr<KW_Slider>> sliders;
    };

    explicit LimiterUI (LimiterProcessor& processor);
    ~LimiterUI() override;

    LimiterGraph& getGraph() noexcept { return graph; }
    LimiterControls& getControls() noexcept { return controls; }

    void paint (juce::Graphics&) override;
    void resized() override;

    static constexpr int initialWidth = 650;
    static constexpr int initialHeight = 350;

private:
    LimiterGraph graph;
    LimiterControls controls;
    KW_Slider& preGain;
    KW_Slider& postGain;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LimiterUI)
};
