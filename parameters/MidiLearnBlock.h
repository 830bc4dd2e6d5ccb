#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

/** The note and controller messages of one block, picked out once so that every parameter of a
    processor can look at them without parsing the block again (MidiLearner::handleMidi).

    The processor owns one, fills it at the start of its MIDI learn pass and hands it to each
    parameter. Audio thread; filling never allocates: it holds up to the capacity given at
    construction, which no real block reaches, and leaves out the messages beyond it.
*/
class MidiLearnBlock
{
public:
    struct Event
    {
        juce::uint8 data[3];
        juce::uint8 key; // MidiLearner::blockKey of the message
        int position;    // sample position within the block
    };

    explicit MidiLearnBlock (int capacity = 2048);

    /** Takes the note off, note on and controller messages of the buffer, in order. Audio thread. */
    void fill (const juce::MidiBuffer& buffer) noexcept;

    const Event* begin() const noexcept { return events.data(); }
    const Event* end() const noexcept { return events.data() + used; }
    int size() const noexcept { return used; }
    bool isEmpty() const noexcept { return used == 0; }

private:
    std::vector<Event> events; // sized at construction
    int used = 0;
};
