#pragma once

#include "widgets/ColorShiftingComponent.h"
#include "widgets/KW_Slider.h"
#include "widgets/WaveGeneratorGraph.h"

#include <memory>
#include <vector>

class ChorusProcessor;

/** The chorus's editor: the LFO's wave view over four knobs, "Mix", "Freq", "Delay" and "Depth"
    ("Stereo" has no place). Message thread only. */
class ChorusUI : public ColorShiftingComponent
{
public:
    struct Layout
    {
        juce::Rectangle<int> wave;
        std::array<juce::Rectangle<int>, 4> knobs; // mix, freq, delay, depth
    };

    static Layout layoutFor (int width, int height) noexcept;

    explicit ChorusUI (ChorusProcessor& processor);
    ~ChorusUI() override;

    KW_Slider& getSlider (int parameterIndex) noexcept { return *sliders[(size_t) parameterIndex]; }
    WaveGeneratorGraph& getWaveGraph() noexcept { return *waveGraph; }

    void paint (juce::Graphics&) override;
    void resized() override;

    static constexpr int initialWidth = 250;
    static constexpr int initialHeight = 150;

private:
    std::unique_ptr<WaveGeneratorGraph> waveGraph;
    std::vector<std::unique_ptr<KW_Slider>> sliders;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChorusUI)
};
