#pragma once

#include <juce_data_structures/juce_data_structures.h>

class MidiParam;

/** The stored form of one parameter: a child of the caller's tree named after the parameter's
    identifier, holding its value, the current ranges of its three modes, its unit, its quantisation
    and, while automation runs, the automator's "Automator" child; the short form adds the inversion
    flag and the MIDI map.

    Called through MidiParam's writeState, readState, writeSmallState and readSmallState on the message
    thread or a load-save thread. Stored states may come from anywhere (host blocks, presets), so
    nothing read back is trusted: every mode's current range is made finite, ordered, non-empty and
    held inside that mode's full range (else it becomes the full range); the value is held inside
    the active mode's current range, and one that is not a finite single-precision number becomes
    the default. A running automator's base is held inside 0..1, and the plain value the processor
    reads meanwhile inside the range.
*/
class ParameterState
{
public:
    static void write (MidiParam& parameter, juce::ValueTree parent);
    static void read (MidiParam& parameter, juce::ValueTree parent);
    static void writeSmall (MidiParam& parameter, juce::ValueTree parent);
    static void readSmall (MidiParam& parameter, juce::ValueTree parent);
};
