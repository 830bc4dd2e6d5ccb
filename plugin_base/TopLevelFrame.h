#pragma once

#include "plugin_base/DirectMidiQueue.h"
#include "plugin_base/ProcessorServices.h"
#include "plugin_base/ProgramChangeStepper.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>

/** The part of the per-block frame that only the top-level processor runs: MIDI from the inputs it
    opens itself, the shared play head, program changes turned into preset steps, the record of recent
    MIDI for the monitor, the MIDI handed back to the host, and the shared preview added to the
    output. Inner processors (effects, decks,
    sample players) have none, so they carry no device ring.

    The processor makes it when it becomes the top-level one and keeps it for life.

    Threads: `prepare`, `openMidiInputs` and `closeMidiInputs` on the message thread; `pushDeviceMessage`
    on MIDI input threads; everything marked audio thread allocates nothing and takes no lock.
*/
class TopLevelFrame
{
public:
    /** Room reserved in the block's MIDI buffers. */
    static constexpr int midiReserveBytes = 16384;

    explicit TopLevelFrame (ProcessorServices& services);
    ~TopLevelFrame();

    /** Empties the device ring, sizes the buffers and offers this processor's rate to the shared
        preview. Message thread, with the audio thread stopped. */
    void prepare (double sampleRate, int blockSize);

    //==============================================================================
    /** Follows the device manager's enabled MIDI inputs, sending their messages to the callback
        (plug-ins only: the standalone program opens its inputs in its shell). Message thread. */
    void openMidiInputs (juce::MidiInputCallback& callback);
    void closeMidiInputs (juce::MidiInputCallback& callback);

    /** Queues a message of a directly opened input. MIDI input threads. */
    void pushDeviceMessage (const juce::MidiMessage& message) { deviceQueue.push (message); }

    //==============================================================================
    /** Moves the device messages that arrived since the last block into the block's MIDI, within
        the room left in its reserve. Audio thread. */
    void collectDeviceMidi (juce::MidiBuffer& blockMidi, int numSamples) noexcept;

    /** The shared play head follows the processor's: moved on when it is the processor's own (the
        standalone program), copied from the host's otherwise, and then moved on by offset samples
        (where a piece of a longer host block starts within it). Audio thread. */
    void moveSharedPlayHead (juce::AudioPlayHead& processorPlayHead, int numSamples, double sampleRate,
                             int offset = 0) noexcept;

    /** Reads the block's program changes and keeps its short messages for the monitor. Returns the
        net preset steps asked for (+1 next, -1 previous per change). Audio thread. */
    int readMidi (const juce::MidiBuffer& blockMidi) noexcept;

    /** Writes the block's MIDI back to the host's buffer, leaving out the events that came from the
        processor's own inputs (the host's buffer was sized for its own events). Audio thread. */
    void returnMidiToHost (const juce::MidiBuffer& blockMidi, juce::MidiBuffer& hostMidi, int numSamples) noexcept;

    /** Adds the shared preview to the block when this processor is the one that mixes it (see
        SharedPreview). Audio thread. */
    void addPreview (juce::AudioBuffer<float>& block) noexcept
    {
        if (preview != nullptr)
            preview->mixInto (this, block);
    }

    /** The last program number seen; -1 before the first. Any thread. */
    int getLastProgramNumber() const noexcept { return programChanges.getLastProgramNumber(); }

    TopLevelFrame (const TopLevelFrame&) = delete;
    TopLevelFrame& operator= (const TopLevelFrame&) = delete;

private:
    ProcessorServices& services;
    SharedPreview* const preview;       // the services' own, alive as long as they are
    DirectMidiQueue deviceQueue;        // input threads push; audio thread pops
    juce::MidiBuffer deviceMidi;        // audio thread; reserved in prepare; this block's device events
    ProgramChangeStepper programChanges; // audio thread
    juce::StringArray openedMidiInputs; // message thread
};
