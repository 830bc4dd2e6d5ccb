#pragma once

#include "effects/filter_modulation/CircleScope.h"
#include "plugin_base/ProcessorReference.h"
#include "widgets/KW_Slider.h"
#include "widgets/WaveGeneratorGraph.h"

#include <array>
#include <memory>
#include <vector>

class RingModProcessor;

/** The ring modulator's editor: the polar scope, which doubles as the pad for the carrier's
    frequency and the mix, the carrier's wave view with its shape chooser and shape controls, and three
    columns for the flanger, chorus and filter sections, each switched by a coloured button over it.

    The buttons and the greyed columns follow the section switches whoever moves them (a click, the
    host, a loaded preset); opening the editor changes nothing in the effect. Message thread only; a
    ring modulator that has been deleted leaves the controls doing nothing.
*/
class RingModUI : public ColorShiftingComponent, public juce::ChangeListener
{
public:
    enum SectionIndex
    {
        flangerSection = 0,
        chorusSection,
        filterSection,
        numSections
    };

    struct Layout
    {
        juce::Rectangle<int> mix, scope, freq, wave, skew, phase, tone, toneDepth;
        std::array<juce::Rectangle<int>, numSections> buttons;
        /** Per section its three controls, top to bottom. */
        std::array<std::array<juce::Rectangle<int>, 3>, numSections> columns;
    };

    static Layout layoutFor (int width, int height) noexcept;

    /** The section's switch parameter, and its first control (the three follow it). */
    static int switchParamOf (int section) noexcept;

    explicit RingModUI (RingModProcessor& processor);
    ~RingModUI() override;

    /** The shape chooser, the buttons and the greyed columns from the effect. */
    void update();

    KW_Slider& getSlider (int parameterIndex) noexcept { return *sliders[(size_t) parameterIndex]; }
    juce::TextButton& getSectionButton (int section) noexcept { return buttons[(size_t) section]; }
    CircleScope& getScope() noexcept { return scope; }
    WaveGeneratorGraph& getWaveGraph() noexcept { return *waveGraph; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override { update(); }

    static constexpr int initialWidth = 620;
    static constexpr int initialHeight = 400;

private:
    void sectionClicked (int section);
    void enableSection (int section, bool on);

    ProcessorReference<RingModProcessor> processor;
    std::unique_ptr<WaveGeneratorGraph> waveGraph;
    CircleScope scope;
    std::array<juce::TextButton, numSections> buttons;
    std::array<juce::WeakReference<MidiLearner>, numSections> switches; // listened to while they exist
    std::vector<std::unique_ptr<KW_Slider>> sliders;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RingModUI)
};
