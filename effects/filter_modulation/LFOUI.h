#pragma once

#include "plugin_base/ProcessorReference.h"
#include "widgets/ColorShiftingComponent.h"
#include "widgets/KW_Slider.h"
#include "widgets/WaveGeneratorGraph.h"

#include <memory>
#include <vector>

class WaveGenProcessor;

/** The LFO's own editor: its wave view (shape chooser shown, "Freq" across and "Amp" up on the pad)
    over a row of knobs, one for each of its seven parameters. Message thread only. */
class LFOUI : public ColorShiftingComponent
{
public:
    explicit LFOUI (WaveGenProcessor& processor);
    ~LFOUI() override;

    static juce::Rectangle<int> waveBounds (int width, int height) noexcept { return {0, 5, width, height / 2}; }
    /** Slider i of n in the i-th of n columns of the lower half. */
    static juce::Rectangle<int> sliderBounds (int index, int count, int width, int height) noexcept;

    KW_Slider& getSlider (int parameterIndex) noexcept { return *sliders[(size_t) parameterIndex]; }
    WaveGeneratorGraph& getWaveGraph() noexcept { return *waveGraph; }

    void paint (juce::Graphics&) override;
    void resized() override;

    static constexpr int initialWidth = 300;
    static constexpr int initialHeight = 200;

private:
    std::unique_ptr<WaveGeneratorGraph> waveGraph;
    std::vector<std::unique_ptr<KW_Slider>> sliders;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LFOUI)
};
