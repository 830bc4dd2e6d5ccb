#pragma once

#include "effects/filter_modulation/EnvGraph.h"
#include "widgets/KW_Slider.h"

#include <memory>
#include <vector>

class EnvFollowerProcessor;

/** The envelope follower's editor: its history view over the upper half and a knob for each of its
    parameters side by side in the lower half. Message thread only. */
class EnvFollowerUI : public ColorShiftingComponent
{
public:
    explicit EnvFollowerUI (EnvFollowerProcessor& processor);
    ~EnvFollowerUI() override;

    /** The graph over the upper half; slider i of n in the i-th of n columns of the lower half. */
    static juce::Rectangle<int> graphBounds (int width, int height) noexcept { return {0, 0, width, height / 2}; }
    static juce::Rectangle<int> sliderBounds (int index, int count, int width, int height) noexcept;

    EnvGraph& getGraph() noexcept { return graph; }
    KW_Slider& getSlider (int parameterIndex) noexcept { return *sliders[(size_t) parameterIndex]; }
    int getNumSliders() const noexcept { return (int) sliders.size(); }

    void resized() override;

    static constexpr int initialWidth = 400;
    static constexpr int initialHeight = 200;

private:
    EnvGraph graph;
    std::vector<std::unique_ptr<KW_Slider>> sliders;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EnvFollowerUI)
};
