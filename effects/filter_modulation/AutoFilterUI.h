#pragma once

#include "plugin_base/ProcessorReference.h"
#include "widgets/BrickWallChart.h"
#include "widgets/ColorShiftingComponent.h"
#include "widgets/KW_Slider.h"
#include "widgets/WaveGeneratorGraph.h"

#include <memory>
#include <vector>

class AutoFilterProcessor;

/** The auto filter's editor: the filter chart (response, live spectrum, kind picker; a drag moves
    "Freq" and "Res"), the LFO's wave view with its shape chooser, and a bar for each control around
    them. The reverb embeds it in a small area with the compact layout.

    Opening it changes nothing in the filter; a kind loaded with a state reaches the pickers through
    the filter's change message. Message thread only; a filter that has been deleted leaves the
    controls doing nothing.
*/
class AutoFilterUI : public ColorShiftingComponent, public juce::ChangeListener
{
public:
    /** Where everything goes; an empty rectangle is not shown. */
    struct Layout
    {
        juce::Rectangle<int> chart, wave, freq, res, lfoFreq, lfoAmp, warp, phase, mix;
    };

    /** The normal layout: chart on the left two thirds, the LFO column on the right. Compact: chart
        over the wave view, without "Mix" and "Phase". */
    static Layout layoutFor (int width, int height, bool compact) noexcept;

    explicit AutoFilterUI (AutoFilterProcessor& processor);
    ~AutoFilterUI() override;

    void setCompact (bool shouldBeCompact);
    bool isCompact() const noexcept { return compact; }

    /** Slider names and the pickers from the filter. */
    void refresh();

    KW_Slider& getSlider (int parameterIndex) noexcept { return *sliders[(size_t) parameterIndex]; }
    BrickWallChart& getChart() noexcept { return chart; }
    WaveGeneratorGraph& getWaveGraph() noexcept { return *waveGraph; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override { refresh(); }

    static constexpr int initialWidth = 500;
    static constexpr int initialHeight = 312;

private:
    ProcessorReference<AutoFilterProcessor> processor;
    BrickWallChart chart;
    std::unique_ptr<WaveGeneratorGraph> waveGraph;
    std::vector<std::unique_ptr<KW_Slider>> sliders;
    bool compact = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AutoFilterUI)
};
