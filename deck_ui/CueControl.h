#pragma once

#include "deck_ui/CueButton.h"
#include "deck_ui/CueWaveform.h"
#include "plugin_base/ProcessorReference.h"
#include "widgets/ColorShiftingComponent.h"

#include <array>
#include <memory>

class SamplePlayer;

/** The sampler module "Sampler Cues": the hot cues of one sample player, for beat juggling: a cue
    waveform above eight pairs of cue and clear buttons, driven through the player's cue parameters.
    The sampler's module list creates it for "Cues". Message thread only; a player that has been
    deleted leaves it showing nothing.
*/
class CueControl : public ColorShiftingComponent, public juce::TooltipClient, public juce::ChangeListener
{
public:
    explicit CueControl (SamplePlayer* player);
    ~CueControl() override;

    struct Layout
    {
        juce::Rectangle<int> waveform;
        std::array<juce::Rectangle<int>, 8> cues, clears;
    };
    static Layout layoutFor (int width, int height) noexcept;

    void updateCueButtons();

    CueWaveform& getWaveform() noexcept { return *waveform; }
    CueButton& getCueButton (int index) noexcept { return *cueButtons[(size_t) index]; }
    CueButton& getClearButton (int index) noexcept { return *clearButtons[(size_t) index]; }

    void paint (juce::Graphics&) override { updateShiftedColours(); }
    void resized() override;
    juce::String getTooltip() override { return "Sampler Cues \nHot cues for this sampler, for beat juggling"; }
    void changeListenerCallback (juce::ChangeBroadcaster*) override { updateCueButtons(); }

private:
    ProcessorReference<SamplePlayer> player;
    std::unique_ptr<CueWaveform> waveform;
    std::array<std::unique_ptr<CueButton>, 8> cueButtons, clearButtons;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CueControl)
};
