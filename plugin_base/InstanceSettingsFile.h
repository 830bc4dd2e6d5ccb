#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** The file of a top-level processor's per-instance settings (favourites, arm-to-record, Live, the
    parameters' short state and MIDI maps): a binary value-tree stream in the "Midi Maps" data folder,
    named after the processor, without extension.

    Saving replaces the file atomically (a temporary file beside it, then a rename), so a failed write
    leaves the old settings in place; a folder that stands where the file goes is left alone and the
    save fails. Names that are not a single legal file name inside the folder are refused.
    Message thread.
*/
struct InstanceSettingsFile
{
    /** The file for a processor name; an empty file when the name is refused. */
    static juce::File fileFor (const juce::String& processorName);

    /** The stored tree; an invalid tree when there is no readable file for the name. */
    static juce::ValueTree load (const juce::String& processorName);

    /** Writes the tree for the name; false when the name is refused or the write failed. */
    static bool save (const juce::ValueTree& settings, const juce::String& processorName);
};
