#pragma once

#include "widgets/ColorShiftingComponent.h"
#include "widgets/KW_Slider.h"
#include "widgets/WaveGeneratorGraph.h"

#include <memory>
#include <vector>

class TremoloProcessor;

/** The tremolo's editor: the LFO's wave view (rate across, depth up) with bars for "Skew" and "Mix"
    above it, "Depth" beside it and "Freq" under it. Message thread only. */
class TremoloUI : public ColorShiftingComponent, public juce::SettableTooltipClient
{
public:
    enum SliderIndex
    {
        mixSlider = 0,
        depthSlider,
        freqSlider,
        skewSlider,
        numSliders
    };

    struct Layout
    {
        juce::Rectangle<int> skew, mix, depth, wave, freq;
    };

    static Layout layoutFor (int width, int height) noexcept;

    explicit TremoloUI (TremoloProcessor& processor);
    ~TremoloUI() override;

    KW_Slider& getSlider (int index) noexcept { return *sliders[(size_t) index]; }
    WaveGeneratorGraph& getWaveGraph() noexcept { return *waveGraph; }

    void paint (juce::Graphics&) override;
    void resized() override;

    static constexpr int initialWidth = 250;
    static constexpr int initialHeight = 150;

private:
    std::unique_ptr<WaveGeneratorGraph> waveGraph;
    std::vector<std::unique_ptr<KW_Slider>> sliders;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TremoloUI)
};
