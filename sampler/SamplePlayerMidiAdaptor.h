#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class SamplePlayer;

/** Turns every change of a sample player's parameters (other than its triggers) into the player's
    action, so that MIDI learn, host automation, pads and the transport module all drive the player
    the same way: "Record", "Stop", "Stack", "Clear", the eight "Clear Cue"s, "Tempo", "Pitch",
    "Speed", "syncedLength_Measures", "Resync" and "Sync Lock".

    The framework tells parameter listeners of a change on the message thread (the parameters hand
    changes made on the audio thread over to it), so every action runs there.
*/
class SamplePlayerMidiAdaptor : private juce::AudioProcessorParameter::Listener
{
public:
    /** Listens to every parameter of the player. */
    explicit SamplePlayerMidiAdaptor (SamplePlayer& player);
    ~SamplePlayerMidiAdaptor() override;

    /** The action of a change: index in the player's parameter array, normalised value. */
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int, bool) override {}

private:
    SamplePlayer& player;

    JUCE_DECLARE_NON_COPYABLE (SamplePlayerMidiAdaptor)
};
