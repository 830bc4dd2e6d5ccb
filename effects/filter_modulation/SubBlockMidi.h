#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** The MIDI a composite effect hands one of its inner processors: the events of one stretch of the
    outer block, moved so that the stretch starts at 0.

    An inner processor's block frame empties the buffer it is given, so every inner call takes a
    fresh copy: each stage and each stretch of a block longer than the prepared size hears its own
    events, and the outer block's MIDI stays whole. Reserve in prepare; the audio thread then fills
    it without allocating.
*/
class SubBlockMidi
{
public:
    void reserve (int bytes = 2048) { buffer.ensureSize ((size_t) bytes); }

    /** The outer block's events from start to start + numSamples, moved back by start. Audio thread. */
    juce::MidiBuffer& of (const juce::MidiBuffer& outer, int start, int numSamples) noexcept
    {
        buffer.clear();
        buffer.addEvents (outer, start, numSamples, -start);
        return buffer;
    }

private:
    juce::MidiBuffer buffer;
};
