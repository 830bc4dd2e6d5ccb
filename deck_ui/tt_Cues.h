#pragma once

#include "deck_ui/CueButton.h"
#include "deck_ui/CueWaveform.h"
#include "deck_ui/DeckModule.h"
#include "plugin_base/ProcessorReference.h"
#include "widgets/ColorShiftingComponent.h"

#include <array>
#include <memory>

class SamplePlayer;
class Turntable;

/** The deck module "Cues": the hot cues of the sampler the deck currently focuses (its main player),
    driven through the deck's own cue parameters: a cue waveform above eight cue buttons, each with
    its clear button. It follows the deck: every change message of the deck attaches the waveform to
    the main player of that moment.

    The deck's module list and the deck waveform view create it. Message thread only; a deck or player
    that has been deleted leaves it showing nothing.
*/
class tt_Cues : public ColorShiftingComponent, public juce::ChangeListener, public juce::TooltipClient
{
public:
    explicit tt_Cues (Turntable* deck);
    ~tt_Cues() override;

    /** Where the module puts its waveform and buttons: one row when W > 16 m + 28, else two. */
    struct Layout
    {
        juce::Rectangle<int> waveform;
        std::array<juce::Rectangle<int>, 8> cues, clears;
        bool oneRow = true;
    };
    static Layout layoutFor (int width, int height) noexcept;

    /** Marks each button pair set or unset from the main player's cues. */
    void updateCueButtons();

    CueWaveform& getWaveform() noexcept { return *waveform; }
    CueButton& getCueButton (int index) noexcept { return *cueButtons[(size_t) index]; }
    CueButton& getClearButton (int index) noexcept { return *clearButtons[(size_t) index]; }

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override {}
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    juce::String getTooltip() override { return "Cues \nHot cues for the current sample or track"; }

private:
    void followMainPlayer();

    ProcessorReference<Turntable> deck;
    ProcessorReference<SamplePlayer> listenedPlayer; // the main player whose changes it hears
    std::unique_ptr<CueWaveform> waveform;
    std::array<std::unique_ptr<CueButton>, 8> cueButtons, clearButtons;
    DeckModule::ChildMouseEvents childEvents{*this};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (tt_Cues)
};
