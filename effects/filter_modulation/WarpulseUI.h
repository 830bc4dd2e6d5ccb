#pragma once

#include "effects/filter_modulation/ADSR_GenGraph.h"
#include "effects/filter_modulation/EnvGraph.h"
#include "plugin_base/ProcessorReference.h"
#include "widgets/BrickWallChart.h"
#include "widgets/KW_Button.h"
#include "widgets/KW_Slider.h"
#include "widgets/WaveGeneratorGraph.h"

#include <memory>
#include <vector>

class WarpulseProcessor;

/** The modulated filter's editor: on the left the follower (its level history with the threshold
    fader, the track/trigger switch, the envelope's shape over its A, D, S, R bars), in the middle the
    five modulation amounts, on the right the filter (chart with cutoff and resonance, its LFO's wave
    view with rate, amount, skew and phase), and the mix along the right edge.

    Opening it changes nothing in the effect. Message thread only.
*/
class WarpulseUI : public ColorShiftingComponent, public juce::ChangeListener, private juce::AsyncUpdater
{
public:
    struct Layout
    {
        juce::Rectangle<int> envelopeGraph, threshold, modeButton, shapeGraph, chart, res, base, wave, lfoFreq, lfoAmp,
            skew, phase, mix;
        std::array<juce::Rectangle<int>, 5> modulation;
        std::array<juce::Rectangle<int>, 4> adsr;
    };

    static Layout layoutFor (int width, int height) noexcept;

    explicit WarpulseUI (WarpulseProcessor& processor);
    ~WarpulseUI() override;

    KW_Slider& getSlider (int parameterIndex) noexcept { return *sliders[(size_t) parameterIndex]; }
    EnvGraph& getEnvelopeGraph() noexcept { return envelopeGraph; }
    KW_Button& getModeButton() noexcept { return modeButton; }
    BrickWallChart& getChart() noexcept { return *chart; }
    ADSR_GenGraph& getShapeGraph() noexcept { return *shapeGraph; }
    WaveGeneratorGraph& getWaveGraph() noexcept { return *waveGraph; }

    /** The switch green in trigger mode, blue in track mode. */
    void showMode();

    void paint (juce::Graphics&) override;
    void resized() override;
    /** After the button has taken its colours from the parameter (listeners run in no set order). */
    void changeListenerCallback (juce::ChangeBroadcaster*) override { triggerAsyncUpdate(); }

    static constexpr int initialWidth = 400;
    static constexpr int initialHeight = 250;

private:
    void handleAsyncUpdate() override { showMode(); }

    ProcessorReference<WarpulseProcessor> processor;
    EnvGraph envelopeGraph;
    KW_Button modeButton;
    std::unique_ptr<BrickWallChart> chart;
    std::unique_ptr<ADSR_GenGraph> shapeGraph;
    std::unique_ptr<WaveGeneratorGraph> waveGraph;
    std::vector<std::unique_ptr<KW_Slider>> sliders;
    juce::WeakReference<MidiLearner> modeAlive; // the mode parameter, listened to while it exists

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WarpulseUI)
};
