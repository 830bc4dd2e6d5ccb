#pragma once

#include "plugin_base/ProcessorReference.h"
#include "widgets/BrickWallChart.h"
#include "widgets/ColorShiftingComponent.h"
#include "widgets/Goniometer.h"
#include "widgets/KW_Slider.h"
#include "widgets/WaveGeneratorGraph.h"

#include <memory>
#include <vector>

class BitCrusherProcessor;

/** The bit crusher's editor: "Bits" and "Rate Redux" knobs, the stereo scope of the crushed output
    with "Spread" and "Noise" along it, the noise filter's chart and its LFO's wave view with their
    controls, the mix, and the noise switch (the noise hisses on its own, or follows the signal).

    The switch follows "Noise Mode" whoever changes it (a click, the host, a loaded state); the wave
    view's shape chooser follows the LFO after a state load. Opening the editor changes nothing in the
    crusher. Message thread only.
*/
class BitCrusherUI : public ColorShiftingComponent, public juce::ChangeListener
{
public:
    explicit BitCrusherUI (BitCrusherProcessor&);
    ~BitCrusherUI() override;

    /** The switch and the wave chooser from the crusher. */
    void synchronise();

    KW_Slider& getSlider (int parameterIndex) noexcept { return *sliders[(size_t) parameterIndex]; }
    juce::DrawableButton& getNoiseSwitch() noexcept { return noiseSwitch; }
    Goniometer& getScope() noexcept { return scope; }
    BrickWallChart& getChart() noexcept { return chart; }
    WaveGeneratorGraph& getWaveGraph() noexcept { return *waveGraph; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override { synchronise(); }

    static constexpr int initialWidth = 450;
    static constexpr int initialHeight = 250;

private:
    ProcessorReference<BitCrusherProcessor> processor;
    std::vector<std::unique_ptr<KW_Slider>> sliders;
    BrickWallChart chart;
    std::unique_ptr<WaveGeneratorGraph> waveGraph;
    Goniometer scope;
    juce::DrawableButton noiseSwitch{"noise", juce::DrawableButton::ImageOnButtonBackground};
    juce::WeakReference<MidiLearner> noiseModeAlive; // "Noise Mode", which the switch listens to

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BitCrusherUI)
};
