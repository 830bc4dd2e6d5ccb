#pragma once

#include "effects/filter_modulation/AutoFilterUI.h"
#include "widgets/ColorShiftingComponent.h"
#include "widgets/KW_Slider.h"

#include <memory>
#include <vector>

class ReverbProcessor;

/** The reverb's editor: "Size", "Damping", "Width" and "PreDelay" as four knobs in a square, the inner
    filter's own editor beside them in its compact layout (chart over the LFO's wave) and a "Mix"
    strip at the right. "Freeze" has no control here. Message thread only.
*/
class Reverb_Editor : public ColorShiftingComponent
{
public:
    explicit Reverb_Editor (ReverbProcessor& processor);
    ~Reverb_Editor() override;

    /** Where each parameter's slider (by index; empty = not shown) and the filter's editor go (pure). */
    struct Layout
    {
        std::vector<juce::Rectangle<int>> sliders;
        juce::Rectangle<int> filterEditor;
    };
    static Layout layoutFor (int width, int height);

    KW_Slider& getSlider (int parameterIndex) noexcept { return *sliders[(size_t) parameterIndex]; }
    AutoFilterUI& getFilterEditor() noexcept { return filterEditor; }

    void paint (juce::Graphics&) override;
    void resized() override;

    static constexpr int initialWidth = 400;
    static constexpr int initialHeight = 200;

private:
    std::vector<std::unique_ptr<KW_Slider>> sliders;
    AutoFilterUI filterEditor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Reverb_Editor)
};
