#pragma once

#include <juce_data_structures/juce_data_structures.h>

class InternalPlugin;

/** Loading a processor's presets by name and stepping through them.

    A load finds the newest file of the name, asks the web service for the preset when there is no
    local file, checks the file's version, hands its state block to the processor's state loader and
    merges its metadata into the index. A file that cannot be used is moved aside, never deleted; a
    file that is still downloading is left alone (its arrival loads it). Previous and next walk the
    processor's sorted name list, wrapping around.

    Message thread (the content tools may call it on their own threads).
*/
class PresetNavigator
{
public:
    enum class Outcome
    {
        applied,   // the state was handed to the loader
        requested, // no local file: the preset was asked of the web service
        dropped    // nothing happened (same name, downloading, unusable file)
    };

    static Outcome loadPreset (InternalPlugin& processor, const juce::String& name);

    /** Loads the entry of the name list at the index; an index outside the list does nothing. */
    static void loadPresetByIndex (InternalPlugin& processor, int index);

    static void previousPreset (InternalPlugin& processor);
    static void nextPreset (InternalPlugin& processor);

    /** Asks the processor's web client to download the preset, unless the same preset of the same
        product was the last one asked for in this process. */
    static void requestPresetDownload (InternalPlugin& processor, const juce::String& name);

    /** Top-level processor only: asks the web service for the current preset's record ("now" fetches
        it on the calling thread; otherwise the answer arrives through the web replies). */
    static void requestPresetByName (InternalPlugin& processor, bool now);

    /** The value tree of a preset file (tag as type, attributes as properties); an invalid tree when
        the file cannot be used as a preset, which is then moved aside. */
    static juce::ValueTree readPresetTree (InternalPlugin& processor, const juce::File& file);

private:
    /** The neighbour of the current preset in the name list, by step (-1 or +1). */
    static void step (InternalPlugin& processor, int direction);

    PresetNavigator() = delete;
};
