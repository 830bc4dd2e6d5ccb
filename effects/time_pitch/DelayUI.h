#pragma once

#include "plugin_base/ProcessorReference.h"
#include "widgets/BrickWallChart.h"
#include "widgets/ColorShiftingComponent.h"
#include "widgets/KW_Slider.h"

#include <array>
#include <memory>
#include <vector>

class DelayProcessor;

/** The delay's editor: two identical tap panels side by side (level, feedback, pan and time bars over
    the tap filter's response chart, the filter's frequency, resonance and LFO bars under it), with the
    "Dry" and "Wet" faders at the right. Each tap's "Offset" and the base's switch have sliders that
    are never placed.

    It listens to the delay's change messages and lays itself out again. Opening it changes nothing in
    the delay. Message thread only; a delay that has been deleted leaves the editor inert.
*/
class DelayUI : public ColorShiftingComponent, public juce::ChangeListener
{
public:
    explicit DelayUI (DelayProcessor& processor);
    ~DelayUI() override;

    /** Where every slider (by parameter index; empty = not shown) and both charts go at a size (pure). */
    struct Layout
    {
        std::vector<juce::Rectangle<int>> sliders;
        std::array<juce::Rectangle<int>, 2> charts;
    };
    static Layout layoutFor (int width, int height);

    KW_Slider& getSlider (int parameterIndex) noexcept { return *sliders[(size_t) parameterIndex]; }
    BrickWallChart& getChart (int tap) noexcept { return *charts[(size_t) tap]; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    static constexpr int initialWidth = 550;
    static constexpr int initialHeight = 250;

private:
    ProcessorReference<DelayProcessor> processor;
    std::vector<std::unique_ptr<KW_Slider>> sliders;
    std::array<std::unique_ptr<BrickWallChart>, 2> charts;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DelayUI)
};
