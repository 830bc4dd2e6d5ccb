#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

class InternalPlugin;

/** Writes a processor's current preset: its metadata as attributes, its host state block as hex
    text, its "asset" record as the only child, into "Presets" / processor / pack / name ".fx".

    The file is replaced only once the new one is completely written; a save that fails keeps the old
    preset and says why (a text for the user, also shown in the message window). After a successful
    save, other files of the same name in other pack folders of the processor are moved aside, so the
    name stands for one preset again.

    Called on the message thread, or on a content tool's thread (the file is then taken into the
    processor's index on the message thread).
*/
class PresetSaver
{
public:
    struct Outcome
    {
        bool saved = false;
        juce::File file;      // the file written
        juce::String problem; // why nothing was written; empty when saved
    };

    static Outcome save (InternalPlugin& processor);

    /** Saves the processor's state under new metadata (a save panel's name, pack, tags...): the
        metadata becomes the current preset's only when the file was written, so a failed save leaves
        the processor's current preset (and the index record it may share) as it was. Message thread. */
    static Outcome saveAs (InternalPlugin& processor, juce::ValueTree metadata);

private:
    PresetSaver() = delete;
};
