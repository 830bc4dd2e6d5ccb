#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class SamplePlayer;

/** Turns every change of a sample player's parameters (other than its triggers) into the player's
    action, so that MIDI learn, host automation, pads and the transport module all drive the player
    the same way: "Record", "Stop", "Stack", "Clear", the eight "Clear Cue"s, "Tempo", "Pitch",
    "Speed", "syncedLength_Measures", "Resync" and "Sync Lock".

    Each change is taken twice, in order, so that a press and its release in one block both act:
    `reactNow` (the player passes each change on: at once on the audio thread for MIDI, else on the
    message thread) does what is safe on the audio thread; `parameterValueChanged`, a parameter
    listener, hears the same changes later on the message thread and does what must happen there
    (emptying the player, re-applying the play mode).
*/
class SamplePlayerMidiAdaptor : private juce::AudioProcessorParameter::Listener
{
public:
    /** Listens to every parameter of the player. */
    explicit SamplePlayerMidiAdaptor (SamplePlayer& player);
    ~SamplePlayerMidiAdaptor() override;

    /** The part of a change's action that the audio thread may run: index in the player's parameter
        array, normalised value. Neither allocates nor waits there. */
    void reactNow (int parameterIndex, float newValue);

    /** The part that needs the message thread, from the queued change. */
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int, bool) override {}

private:
    SamplePlayer& player;

    JUCE_DECLARE_NON_COPYABLE (SamplePlayerMidiAdaptor)
};
