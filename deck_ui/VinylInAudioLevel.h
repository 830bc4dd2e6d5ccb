#pragma once

#include "plugin_base/ProcessorReference.h"
#include "widgets/AudioLevelIndicator.h"

class Turntable;

/** The input meter of a deck's timecode set-up: the two levels of the timecode input with its
    "Gain" slider laid over them, and the gate level ("Cutoff") drawn as a line with a shade below
    it, so the user sees at a glance whether the record plays above the gate.

    Message thread only. It reads the deck's timecode input only while the deck exists; once the
    deck is gone it draws nothing.
*/
class VinylInAudioLevel : public AudioLevelIndicator
{
public:
    explicit VinylInAudioLevel (Turntable& deck);

    void paint (juce::Graphics&) override;

    /** Where the gate line of a "Cutoff" in dB lies in a meter of that height: −80 dB at the bottom,
        0 dB at the top, clamped inside. */
    static float gateLineY (float cutoffDb, int height) noexcept;

private:
    ProcessorReference<Turntable> deck;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VinylInAudioLevel)
};
