#pragma once

#include <juce_data_structures/juce_data_structures.h>

class MidiParam;

/** The stored form of one parameter: a child of the caller's tree named after the parameter's
    identifier, holding its value, the current ranges of its three modes, its unit, its quantisation
    and, while automation runs, the automator's "Automator" child; the short form adds the inversion
    flag and the MIDI map.

    Called through MidiParam's writeState, readState, writeSmallState and readSmallState on the message
    thread or a load-save thread. Values read back are trusted only as far as they are numbers inside
    the parameter's ranges: a value outside the full range is clamped into it, one that is not a
    number becomes the default.
*/
class ParameterState
{
public:
    static void write (MidiParam& parameter, juce::ValueTree parent);
    static void read (MidiParam& parameter, juce::ValueTree parent);
    static void writeSmall (MidiParam& parameter, juce::ValueTree parent);
    static void readSmall (MidiParam& parameter, juce::ValueTree parent);
};
