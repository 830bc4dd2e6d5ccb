#pragma once

#include "deck_ui/TT_DiscUI.h"
#include "deck_ui/TT_FreqGraph.h"
#include "deck_ui/VinylInAudioLevel.h"
#include "widgets/ColorShiftingComponent.h"
#include "widgets/KW_Slider.h"

#include <memory>

class Turntable;
class VinylAdaptor;

/** The tuning controls of a deck's timecode input: its input meter with the gain and the gate level
    ("Cutoff"), the noise filter with its sharpness, the control filter with its frequency and
    bandwidth, and the deck's platter and speed graph beside them, so the user sees what the tuning
    does while the record plays. The vinyl control panel embeds it.

    The layout itself takes no clicks (the panel's own controls may lie under its empty half); its
    children do. Message thread only; every child turns inert once the deck is gone.
*/
class VinylSetupLayout : public ColorShiftingComponent
{
public:
    explicit VinylSetupLayout (Turntable& deck);
    ~VinylSetupLayout() override;

    void resized() override;
    void paintOverChildren (juce::Graphics&) override;

    /** Where each child goes in a layout of that size. */
    struct Geometry
    {
        juce::Rectangle<int> inputMeter, gain, cutoff, platter, speedGraph;
        juce::Rectangle<int> noiseFilter, sharpness, controlFilter, freq, bandwidth;
    };
    static Geometry layout (int width, int height);

    VinylInAudioLevel& getInputMeter() noexcept { return *inputMeter; }
    juce::TextButton& getNoiseFilterButton() noexcept { return noiseFilterButton; }
    juce::TextButton& getControlFilterButton() noexcept { return controlFilterButton; }
    KW_Slider& getGainSlider() noexcept { return *gainSlider; }

private:
    VinylAdaptor* input() const noexcept;

    ProcessorReference<Turntable> deck;
    std::unique_ptr<KW_Slider> cutoffSlider;
    std::unique_ptr<VinylInAudioLevel> inputMeter;
    std::unique_ptr<KW_Slider> gainSlider;
    std::unique_ptr<TT_DiscUI> platter;
    std::unique_ptr<TT_FreqGraph> speedGraph;
    std::unique_ptr<KW_Slider> freqSlider, bandwidthSlider;
    juce::TextButton controlFilterButton{"Control Filter"}, noiseFilterButton{"Noise Filter"};
    std::unique_ptr<KW_Slider> sharpnessSlider;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VinylSetupLayout)
};
