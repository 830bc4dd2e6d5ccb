#pragma once

#include "effects/dynamics/DynamicsCurveGraph.h"
#include "effects/dynamics/InnerEditorPanel.h"
#include "plugin_base/ProcessorReference.h"
#include "widgets/ColorShiftingComponent.h"
#include "widgets/KW_Slider.h"
#include "widgets/ShowingTimer.h"

#include <array>
#include <memory>
#include <vector>

class OverdriveProcessor;

/** The overdrive's scope: the decimated output the overdrive pushes into its scope ring, drawn as a
    glowing trace into a picture that fades and wanders a little with every frame, brighter and more
    coloured the louder the signal. The wandering is a random walk of bounded size, so the trail
    drifts but never streaks away however long the editor stays open.

    It is the ring's only reader (the audio thread its only writer). Every 50 ms while it shows it
    moves its drift on and repaints. Message thread only; a processor that has been deleted leaves it
    showing its background.
*/
class AmpOscScope : public ColorShiftingComponent, public juce::Timer
{
public:
    /** seed: the random walk's (a new one for every scope unless a test picks one). */
    explicit AmpOscScope (OverdriveProcessor* processor, juce::int64 seed = juce::Time::currentTimeMillis());
    ~AmpOscScope() override;

    static constexpr int traceLength = 300;
    static constexpr int intervalMs = 50;
    static constexpr float maximumDriftAcross = 1.5f;
    static constexpr float maximumDriftDown = 5.0f;

    /** One step of the random walk of the drift and the persistence. The timer calls it. */
    void wander();

    float getDriftAcross() const noexcept { return driftAcross; }
    float getDriftDown() const noexcept { return driftDown; }
    float getPersistence() const noexcept { return persistence; }
    int getTracePosition() const noexcept { return tracePosition; }
    const juce::Image& getTrail() const noexcept { return trail; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;

private:
    ProcessorReference<OverdriveProcessor> processor;
    juce::Image trail{juce::Image::ARGB, 500, 100, true};
    juce::Random random;
    float driftAcross = 0.0f, driftDown = 0.0f, persistence = 0.8f, driftRate = 0.0f;
    std::array<float, traceLength> trace{};
    int tracePosition = 0;
    ShowingTimer showingTimer{*this, *this, intervalMs};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AmpOscScope)
};

/** The overdrive's editor: the input gain, the scope over the drive knobs ("Fatten", "Dist B" ..
    "Dist E"), the equaliser, and the curve of the inner compressor with its Threshold and Ratio
    along it, the output gain and the mix. Opening it changes nothing in the overdrive. Message
    thread only.
*/
class OverdriveUI : public ColorShiftingComponent
{
public:
    struct Layout
    {
        std::array<juce::Rectangle<int>, 15> sliders; // by parameter index; empty: not shown
        juce::Rectangle<int> scope, equaliser, curve;
    };

    /** The layout at a size (pure). */
    static Layout layoutFor (int width, int height);

    explicit OverdriveUI (OverdriveProcessor&);
    ~OverdriveUI() override;

    KW_Slider& getSlider (int parameterIndex) noexcept { return *sliders[(size_t) parameterIndex]; }
    AmpOscScope& getScope() noexcept { return scope; }
    DynamicsCurveGraph& getCurveGraph() noexcept { return *curveGraph; }
    InnerEditorPanel& getEqualiserEditor() noexcept { return *equaliserEditor; }

    void paint (juce::Graphics&) override;
    void resized() override;

    static constexpr int initialWidth = 700;
    static constexpr int initialHeight = 220;

private:
    std::vector<std::unique_ptr<KW_Slider>> sliders;
    AmpOscScope scope;
    std::unique_ptr<DynamicsCurveGraph> curveGraph;
    std::unique_ptr<InnerEditorPanel> equaliserEditor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OverdriveUI)
};
