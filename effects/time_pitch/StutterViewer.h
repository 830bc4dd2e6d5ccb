#pragma once

#include "plugin_base/ProcessorReference.h"
#include "plugin_base/ProcessorServices.h"
#include "widgets/ColorShiftingComponent.h"
#include "widgets/ShowingTimer.h"

#include <memory>

class GlitchMachineProcessor;

/** The Glitch Machine's input view: the level of the recorded two-measure ring as a mirrored outline,
    the current grain's span within the measure (shading what lies outside it) and the read position.
    It reads the processor's ring and readouts only, never writes them; redraws every 100 ms while it
    shows. Message thread only; a processor that has been deleted leaves it drawing its background.
*/
class StutterViewer : public ColorShiftingComponent, public juce::Timer
{
public:
    explicit StutterViewer (GlitchMachineProcessor& processor);
    ~StutterViewer() override;

    /** The outline's level of an RMS value: (log2 r + 9) / 15, at least 0 (0 for silence). */
    static float levelOf (float rms) noexcept;

    /** The strips shaded outside a grain span within a view of width w: s and e are the span's ends
        in pixels; a span whose end wrapped before its start shades only the gap between them. */
    static juce::Array<juce::Rectangle<float>> shadedStrips (float s, float e, float w, float h);

    void paint (juce::Graphics&) override;
    void timerCallback() override;

    static constexpr int intervalMs = 100;

private:
    void paintOutline (juce::Graphics&, GlitchMachineProcessor&, float w, float h);

    ProcessorReference<GlitchMachineProcessor> processor;
    std::shared_ptr<ProcessorServices> sharedData = ProcessorServices::getShared();
    ShowingTimer showingTimer{*this, *this, intervalMs};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StutterViewer)
};
