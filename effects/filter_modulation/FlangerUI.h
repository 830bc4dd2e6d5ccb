#pragma once

#include "widgets/ColorShiftingComponent.h"
#include "widgets/Goniometer.h"
#include "widgets/KW_Slider.h"
#include "widgets/WaveGeneratorGraph.h"

#include <memory>
#include <vector>

class FlangerProcessor;

/** The flanger's editor: the LFO's wave view (rate across, depth up) and the stereo scope of the wet
    signal (feedback across, spread up), with a bar for each parameter around them. The vibrato's
    editor shares the layout. Message thread only. */
class FlangerUI : public ColorShiftingComponent, public juce::SettableTooltipClient
{
public:
    struct Layout
    {
        juce::Rectangle<int> warp, mix, depth, wave, freq, spread, scope, feedback;
    };

    /** Two bars along the top, the wave view and the scope side by side under them, each with a bar
        to its left and one below. */
    static Layout layoutFor (int width, int height) noexcept;

    explicit FlangerUI (FlangerProcessor& processor);
    ~FlangerUI() override;

    KW_Slider& getSlider (int parameterIndex) noexcept { return *sliders[(size_t) parameterIndex]; }
    WaveGeneratorGraph& getWaveGraph() noexcept { return *waveGraph; }
    Goniometer& getScope() noexcept { return scope; }

    void paint (juce::Graphics&) override;
    void resized() override;

    static constexpr int initialWidth = 400;
    static constexpr int initialHeight = 250;

private:
    std::unique_ptr<WaveGeneratorGraph> waveGraph;
    Goniometer scope;
    std::vector<std::unique_ptr<KW_Slider>> sliders;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FlangerUI)
};
