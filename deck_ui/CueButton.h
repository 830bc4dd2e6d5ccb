#pragma once

#include "widgets/KW_Button.h"

/** A hot-cue button (or a cue's clear button): a KW_Button on a cue parameter that shows whether its
    cue holds a position by a darker fill and an outline in its colour. The cue modules set isSet
    from the player's cues. Message thread only.
*/
class CueButton : public KW_Button
{
public:
    explicit CueButton (MidiParam* parameter);

    void setCueSet (bool set);
    bool isCueSet() const noexcept { return isSet; }

    void paint (juce::Graphics&) override;

private:
    bool isSet = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CueButton)
};
