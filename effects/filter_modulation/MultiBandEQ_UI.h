#pragma once

#include "effects/filter_modulation/FFTGraphView.h"
#include "effects/filter_modulation/MultiBandEQProcessor.h"
#include "plugin_base/ProcessorReference.h"
#include "widgets/ColorShiftingComponent.h"
#include "widgets/KW_Slider.h"

#include <vector>

/** The multiband EQ's editor: the spectrum of its output over the four bands' response curve (louder
    bands draw higher), and a slider per band gain below. Message thread only; it reads the processor's
    atomic display curve and turns inert once the processor has gone.
*/
class MultiBandEQ_UI : public ColorShiftingComponent
{
public:
    explicit MultiBandEQ_UI (MultiBandEQProcessor& processor);
    ~MultiBandEQ_UI() override;

    /** The display curve mapped into an editor of that size: the curve's box (at least 0..1 high) fills
        the top half inside a 10-pixel margin; empty when the curve has no width or height. */
    static juce::Path curveInPixels (const std::vector<float>& curve, int width, int height);

    /** Fractions of the editor (x, y, width, height) of the spectrum view and the four sliders in
        their order on screen: low, mid, mid hi, hi. */
    static juce::Rectangle<int> boundsOf (int child, int width, int height) noexcept;

    KW_Slider& getLowSlider() noexcept { return lowSlider; }
    KW_Slider& getMidSlider() noexcept { return midSlider; }
    KW_Slider& getMidHiSlider() noexcept { return midHiSlider; }
    KW_Slider& getHiSlider() noexcept { return hiSlider; }
    FFTGraphView& getSpectrumView() noexcept { return spectrumView; }

    static constexpr int initialWidth = 450;
    static constexpr int initialHeight = 150;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    ProcessorReference<MultiBandEQProcessor> processor;
    KW_Slider hiSlider, midSlider, midHiSlider, lowSlider;
    FFTGraphView spectrumView;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MultiBandEQ_UI)
};
