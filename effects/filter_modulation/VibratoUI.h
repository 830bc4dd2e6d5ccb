#pragma once

#include "widgets/ColorShiftingComponent.h"
#include "widgets/Goniometer.h"
#include "widgets/KW_Slider.h"
#include "widgets/WaveGeneratorGraph.h"

#include <memory>
#include <vector>

class VibratoProcessor;

/** The vibrato's editor, laid out as the flanger's with "Skew" in the warp's place: the LFO's wave
    view and the stereo scope of the output (feedback across, spread up), a bar for each parameter
    around them. Message thread only. */
class VibratoUI : public ColorShiftingComponent
{
public:
    explicit VibratoUI (VibratoProcessor& processor);
    ~VibratoUI() override;

    KW_Slider& getSlider (int parameterIndex) noexcept { return *sliders[(size_t) parameterIndex]; }
    WaveGeneratorGraph& getWaveGraph() noexcept { return *waveGraph; }
    Goniometer& getScope() noexcept { return scope; }

    void paint (juce::Graphics&) override;
    void resized() override;

    static constexpr int initialWidth = 250;
    static constexpr int initialHeight = 150;

private:
    std::unique_ptr<WaveGeneratorGraph> waveGraph;
    Goniometer scope;
    std::vector<std::unique_ptr<KW_Slider>> sliders;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VibratoUI)
};
