#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace gravik::test
{
/** Writes the MIDI a DJ controller's jog platter sends, at chosen sample times, and hands it out
    block by block: relative ticks at a chosen rate, touch presses and releases, an absolute
    position controller, and the "Hercules T7" coarse jog controller with its 14-bit pitch-wheel
    position. Times are samples from the start of the stream. */
class MidiPlatterStream
{
public:
    void add (double time, const juce::MidiMessage& message) { events.push_back ({(std::int64_t) time, message}); }

    /** count controller messages of one value, spacing samples apart (relative jog ticks). */
    void addTicks (double start, double spacing, int count, int channel, int controller, int value)
    {
        for (int i = 0; i < count; ++i)
            add (start + i * spacing, juce::MidiMessage::controllerEvent (channel, controller, value));
    }

    /** A note-on (press) or note-off (release). */
    void addTouch (double time, int channel, int note, bool pressed)
    {
        add (time, pressed ? juce::MidiMessage::noteOn (channel, note, (juce::uint8) 127)
                           : juce::MidiMessage::noteOff (channel, note));
    }

    /** An absolute 7-bit position moving by step (+1 or -1) every spacing samples, from a value. */
    void addPositionSteps (double start, double spacing, int count, int channel, int controller, int from, int step)
    {
        for (int i = 0; i < count; ++i)
            add (start + i * spacing,
                 juce::MidiMessage::controllerEvent (channel, controller, ((from + (i + 1) * step) % 128 + 128) % 128));
    }

    /** The T7's jog: every spacing samples a coarse controller message (B2 09 vv, moving by
        coarseStep) and, at the same sample, the pitch-wheel fine position (E2 ll mm, moving by
        fineStep, wrapping at 16384). */
    void addHerculesJog (double start, double spacing, int count, int coarseFrom, int coarseStep, int fineFrom,
                         int fineStep)
    {
        for (int i = 0; i < count; ++i)
        {
            const auto t = start + i * spacing;
            const auto coarse = ((coarseFrom + (i + 1) * coarseStep) % 128 + 128) % 128;
            const auto fine = ((fineFrom + (i + 1) * fineStep) % 16384 + 16384) % 16384;
            add (t, juce::MidiMessage (0xB2, 0x09, coarse));
            add (t, juce::MidiMessage (0xE2, fine & 0x7F, (fine >> 7) & 0x7F));
        }
    }

    /** The events of [start, start + numSamples) at their offsets within the block. */
    juce::MidiBuffer block (std::int64_t start, int numSamples) const
    {
        juce::MidiBuffer buffer;
        auto sorted = events;
        std::stable_sort (sorted.begin(), sorted.end(),
                          [] (const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [time, message] : sorted)
            if (time >= start && time < start + numSamples)
                buffer.addEvent (message, (int) (time - start));
        return buffer;
    }

private:
    std::vector<std::pair<std::int64_t, juce::MidiMessage>> events;
};
} // namespace gravik::test
