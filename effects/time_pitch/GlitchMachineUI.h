#pragma once

#include "effects/filter_modulation/ADSR_ControlUI.h"
#include "effects/time_pitch/StutterViewer.h"
#include "widgets/AudioLevelIndicator.h"
#include "widgets/BrickWallChart.h"
#include "widgets/ChanceSequenceUI.h"
#include "widgets/ColorShiftingComponent.h"
#include "widgets/KW_Slider.h"
#include "widgets/WaveGeneratorGraph.h"

#include <memory>
#include <vector>

class GlitchMachineProcessor;

/** The Glitch Machine's editor: the recorded input with the grain span and read position, the sixteen
    step chances, an input meter carrying "Thru" (the dry level) and a meter of the glitches carrying
    their level, knobs for the grain ("Length", "Repeats", "Decay", pan) and the pitch ("Chance",
    "Amount", "Ramp", "Reverse"), the inner filter's response chart and its LFO's wave view with their
    strips, and the envelope's editor (its curve, with the slopes to bend, over its four times).

    It renames the dry parameter "Thru" for good (its state key stays that of "Dry"); it changes no
    value. Message thread only; the processor must outlive the editor (its host deletes the editor
    first), and the views that poll it turn inert when it goes.
*/
class GlitchMachineUI : public ColorShiftingComponent, public juce::SettableTooltipClient
{
public:
    explicit GlitchMachineUI (GlitchMachineProcessor& processor);
    ~GlitchMachineUI() override;

    /** Where everything goes at a size (pure). Sliders by parameter index; empty = not shown. laidOut
        is false below 50 x 50, where the editor leaves its children where they were. */
    struct Layout
    {
        bool laidOut = false;
        juce::Rectangle<int> inputMeter, wetMeter, inputView, stepEditor, lfoView, chart, envelope;
        juce::Rectangle<int> grainCaption, pitchCaption;
        std::vector<juce::Rectangle<int>> sliders;
    };
    static Layout layoutFor (int width, int height);

    /** The parameters whose sliders sit in the knob row, in their order across. */
    static const std::vector<int>& knobRow();

    KW_Slider& getSlider (int parameterIndex) noexcept { return *sliders[(size_t) parameterIndex]; }
    StutterViewer& getInputView() noexcept { return inputView; }
    ChanceSequenceUI& getStepEditor() noexcept { return stepEditor; }
    AudioLevelIndicator& getInputMeter() noexcept { return inputMeter; }
    AudioLevelIndicator& getWetMeter() noexcept { return wetMeter; }
    BrickWallChart& getChart() noexcept { return chart; }
    WaveGeneratorGraph& getLfoView() noexcept { return *lfoView; }
    ADSR_ControlUI& getEnvelopeEditor() noexcept { return envelopeEditor; }

    void paint (juce::Graphics&) override;
    void resized() override;

    static constexpr int initialWidth = 720;
    static constexpr int initialHeight = 300;

private:
    StutterViewer inputView;
    ChanceSequenceUI stepEditor;
    std::vector<std::unique_ptr<KW_Slider>> sliders;
    AudioLevelIndicator inputMeter, wetMeter;
    BrickWallChart chart;
    std::unique_ptr<WaveGeneratorGraph> lfoView;
    ADSR_ControlUI envelopeEditor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlitchMachineUI)
};
