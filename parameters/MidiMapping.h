#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

/** One MIDI source learnt for a parameter: the message that drives it, the device it came from and
    whether it is the fine half of a coarse and fine pair. Owned by the parameter's MidiLearner.

    Everything but lastValue is fixed once the mapping is published; lastValue is written by the
    audio thread when the mapping matches and read by the views.
*/
class MidiMapping
{
public:
    /** A fresh record: the two-byte system-exclusive placeholder F0 F7, no device. */
    MidiMapping();

    /** A mapping learnt from a message arriving from a device (empty: no device). */
    MidiMapping (const juce::MidiMessage& message, const juce::String& device);

    /** A mapping made from a message alone (the parameter editor): no device, and a controller value
        of 3 or less is stored as 0. */
    static MidiMapping fromMessageAlone (const juce::MidiMessage& message);

    MidiMapping (const MidiMapping& other);
    MidiMapping& operator= (const MidiMapping& other);

    /** Same length, and: for note on/off both, same channel and note whatever the velocity; otherwise
        the same first two bytes (all bytes with compareAllBytes). Any thread. */
    bool matches (const juce::MidiMessage& other, bool compareAllBytes) const noexcept;
    /** The same test on a message's raw bytes. */
    bool matches (const juce::uint8* data, int numBytes, bool compareAllBytes) const noexcept;

    /** "NoteOn" (note on and off), "Control", "Program", "PitchWheel", or empty. */
    juce::String getTypeName() const;

    /** Note off or note on, any channel. */
    static bool isNoteStatus (juce::uint8 status) noexcept { return status >= 0x80 && status <= 0x9F; }

    /** The value a record keeps of its message: a controller's value 0..127 undivided, note-on
        velocity / 127, program number, pitch wheel / 16129, else 0. */
    static float recordValueOf (const juce::MidiMessage& message) noexcept;

    /** True for the messages a learner takes: note off, note on and controller. */
    static bool isLearnable (const juce::uint8* data, int numBytes) noexcept;

    juce::String device;
    juce::MidiMessage message;
    int deviceMode = 0;
    float value = 0.0f;
    mutable std::atomic<float> lastValue{-1.0f}; // the audio thread writes on a match; any thread reads
    bool fine = false;
};
