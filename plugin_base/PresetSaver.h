#pragma once

#include <juce_core/juce_core.h>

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

private:
    PresetSaver() = delete;
};
