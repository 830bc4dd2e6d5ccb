#pragma once

#include "deck_ui/TT_DiscUI.h"
#include "parameters/MidiParam.h"
#include "widgets/KW_Slider.h"

#include <memory>

class SamplePlayer;
class Turntable;

/** The "Turntable" module of a sample player's rack: two toggles link the player to the first or
    the second deck (pressed again, they release it), and while the player is linked the row shows
    that deck's platter and its "Play Speed" and "Scratch" sliders, so the player can be scratched
    from its own rack.

    Which deck a player follows is the player's own field; the row reads it at construction and
    after each of its toggles. Message thread only; the player outlives the row, and a deck that
    goes leaves the platter idle.
*/
class ttControlRowUI : public juce::Component, public juce::Button::Listener, public juce::TooltipClient
{
public:
    explicit ttControlRowUI (SamplePlayer& player);
    ~ttControlRowUI() override;

    /** Mirrors the player's link: sliders, platter and toggles. */
    void updateLink();

    void buttonClicked (juce::Button*) override;
    void resized() override;
    void paint (juce::Graphics&) override {}
    void mouseDown (const juce::MouseEvent&) override {}
    void mouseUp (const juce::MouseEvent&) override {}
    juce::String getTooltip() override { return "Turntable \nLink this item to a turntable and scratch it"; }

    juce::TextButton& getToggle (int oneOrTwo) noexcept { return oneOrTwo == 1 ? toggleOne : toggleTwo; }
    KW_Slider& getSpeedSlider() noexcept { return *speedSlider; }
    KW_Slider& getScratchSlider() noexcept { return *scratchSlider; }
    TT_DiscUI& getPlatter() noexcept { return platter; }

private:
    /** The deck at a place of the player's deck list, or null. */
    Turntable* deckAt (int index) const;

    SamplePlayer& player;
    TT_DiscUI platter{nullptr};
    std::unique_ptr<MidiParam> freq, scratch; // held by the sliders while no deck is linked
    std::unique_ptr<KW_Slider> speedSlider, scratchSlider;
    juce::TextButton toggleOne{"Toggle I "}, toggleTwo{"Toggle II"};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ttControlRowUI)
};
