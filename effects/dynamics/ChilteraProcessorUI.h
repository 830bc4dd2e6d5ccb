#pragma once

#include "effects/dynamics/InnerEditorPanel.h"
#include "widgets/ColorShiftingComponent.h"
#include "widgets/KW_Button.h"
#include "widgets/KW_Slider.h"

#include <memory>
#include <vector>

class ChilteraProcessor;

/** Chiltera's editor: the graphic equaliser across most of the editor, and at its right the "Limit"
    and "Filter" switches over the equaliser's Q and the mix. Opening it changes nothing in the
    effect. Message thread only.
*/
class ChilteraProcessorUI : public ColorShiftingComponent
{
public:
    struct Layout
    {
        juce::Rectangle<int> equaliser, limit, filter, q, mix;
    };

    /** The layout at a size (pure). */
    static Layout layoutFor (int width, int height);

    explicit ChilteraProcessorUI (ChilteraProcessor&);
    ~ChilteraProcessorUI() override;

    KW_Button& getLimitButton() noexcept { return limitButton; }
    KW_Button& getFilterButton() noexcept { return filterButton; }
    KW_Slider& getSlider (int parameterIndex) noexcept { return *sliders[(size_t) parameterIndex]; }
    InnerEditorPanel& getEqualiserEditor() noexcept { return *equaliserEditor; }

    void paint (juce::Graphics&) override;
    void resized() override;

    static constexpr int initialWidth = 670;
    static constexpr int initialHeight = 280;

private:
    KW_Button limitButton, filterButton;
    std::vector<std::unique_ptr<KW_Slider>> sliders;
    std::unique_ptr<InnerEditorPanel> equaliserEditor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChilteraProcessorUI)
};
