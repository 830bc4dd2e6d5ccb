#pragma once

#include "plugin_base/ProcessorReference.h"
#include "widgets/ColorShiftingComponent.h"
#include "widgets/KW_Slider.h"

#include <memory>
#include <vector>

class Vocoder;

/** The pitch shifter's editor: one "Pitch Shift" knob. The re-exposed "Mix" has a slider that is never
    placed (the effect does not read it). Lays itself out again on the processor's change messages.
    Message thread only; a processor that has been deleted leaves it inert.
*/
class VocoderUI : public ColorShiftingComponent, public juce::ChangeListener
{
public:
    explicit VocoderUI (Vocoder& processor);
    ~VocoderUI() override;

    KW_Slider& getSlider (int parameterIndex) noexcept { return *sliders[(size_t) parameterIndex]; }

    /** Where the "Pitch Shift" knob goes (fixed, whatever the size). */
    static juce::Rectangle<int> pitchKnobBounds() noexcept { return {10, 10, 80, 80}; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override { resized(); }

    static constexpr int initialWidth = 400;
    static constexpr int initialHeight = 200;

private:
    ProcessorReference<Vocoder> processor;
    std::vector<std::unique_ptr<KW_Slider>> sliders;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VocoderUI)
};
