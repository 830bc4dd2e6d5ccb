#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

/** How busy the MIDI of a processor is: a level from 0 upward that jumps to the value of new events
    and falls back when they stop. The processor keeps one for the MIDI that arrives in a block and
    one for the MIDI that leaves it; the editor's activity lights read them.

    The audio thread writes (`addBlock`); any thread reads (`get`). No allocation: events are read in
    place from the buffer.
*/
class MidiActivityLevel
{
public:
    /** The activity value of one raw message, or a negative number for kinds that carry none
        (note-off, note-on with velocity 0, program change, channel pressure, system messages):
        note-on velocity, controller value and polyphonic pressure / 127, the 14-bit pitch wheel
        / 16129 (so the top of the wheel gives a little more than 1). */
    static float valueOf (const juce::uint8* data, int numBytes) noexcept;

    /** Folds a block's MIDI into the level. With events, v is the value of the last event that has
        one (0 when none has): a larger v is taken at once, a smaller one pulls the level by 10 %;
        a level under 0.05 becomes 0. Without events the level decays by 10 % and drops to 0 under
        0.1. Audio thread. */
    void addBlock (const juce::MidiBuffer& midi) noexcept;

    float get() const noexcept { return level.load (std::memory_order_relaxed); }
    void reset() noexcept { level.store (0.0f, std::memory_order_relaxed); }

private:
    std::atomic<float> level{0.0f}; // audio thread writes; views read
};
