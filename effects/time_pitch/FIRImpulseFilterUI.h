#pragma once

#include "effects/time_pitch/IR_Histogram.h"
#include "plugin_base/ProcessorReference.h"
#include "widgets/ColorShiftingComponent.h"
#include "widgets/KW_Slider.h"

#include <memory>
#include <vector>

class ConvolutionProcessor;

/** The convolution block's own small editor: a "load" button that opens an asynchronous chooser for an
    impulse-response file, the framed panel and a knob per parameter (only the first is placed).
    Message thread only; a block that has been deleted leaves the button doing nothing.
*/
class FIRImpulseFilterUI : public ColorShiftingComponent
{
public:
    explicit FIRImpulseFilterUI (ConvolutionProcessor& processor);
    ~FIRImpulseFilterUI() override;

    /** The load button, the first slider and the panel at a size (pure). */
    struct Layout
    {
        juce::Rectangle<int> loadButton, firstSlider, histogram;
    };
    static Layout layoutFor (int width, int height) noexcept;

    /** The file patterns the load chooser offers. */
    static constexpr const char* impulseFilePatterns = "*.wav;*.aif;*.aiff;*.mp3";

    juce::DrawableButton& getLoadButton() noexcept { return loadButton; }
    IR_Histogram& getHistogram() noexcept { return histogram; }
    KW_Slider& getSlider (int parameterIndex) noexcept { return *sliders[(size_t) parameterIndex]; }

    void paint (juce::Graphics&) override;
    void resized() override;

    static constexpr int initialWidth = 300;
    static constexpr int initialHeight = 120;

private:
    void chooseImpulseFile();

    ProcessorReference<ConvolutionProcessor> processor;
    juce::DrawableButton loadButton{"load", juce::DrawableButton::ImageOnButtonBackground};
    IR_Histogram histogram;
    std::vector<std::unique_ptr<KW_Slider>> sliders;
    std::unique_ptr<juce::FileChooser> chooser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FIRImpulseFilterUI)
};
