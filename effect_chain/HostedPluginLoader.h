#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

/** Makes a hosted VST3 plug-in ready to run in a slot: instantiated through the framework's VST3
    hosting, given one stereo input bus (none for an instrument) and one stereo output bus where it
    accepts them, prepared and handed the play head, all before anything in the slot changes.

    Only descriptions of the known plug-in list are loaded (the slot looks them up first), so nothing
    from a preset or a state block can point the program at a file of its own choosing.

    Message thread: VST3 instances are created and prepared there.
*/
class HostedPluginLoader
{
public:
    struct Result
    {
        std::unique_ptr<juce::AudioPluginInstance> instance; // null when the load failed
        juce::String error;                                  // the framework's text; may be empty
    };

    /** Instantiates and prepares the plug-in. A rate of 0 or less is never passed on: 44.1 kHz is used
        instead, as for built-in effects. */
    static Result load (const juce::PluginDescription& description, double sampleRate, int blockSize,
                        juce::AudioPlayHead* playHead);

    /** Asks for one stereo input (none for an instrument) and one stereo output on the main buses,
        other buses off; a plug-in that refuses keeps its own layout. */
    static void applyStereoLayout (juce::AudioPluginInstance& instance, bool isInstrument);

    /** Runs one silent block through a prepared instance that no audio thread can reach yet, so the
        work the framework does on a first block happens here. The plug-in hears silence and
        note-offs; `load` does it before handing over the play head. */
    static void warmUp (juce::AudioPluginInstance& instance, int blockSize);

    static constexpr double fallbackSampleRate = 44100.0;
    /** Events per block the host passes on without growing its event list after a warm-up. */
    static constexpr int warmUpMidiEvents = 128;
};
