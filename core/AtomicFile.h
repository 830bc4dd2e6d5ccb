#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <functional>

/** Replaces a file only once its new content is completely written: the content goes to a temporary
    file beside the target, which then takes the target's place. When anything fails the temporary
    file is removed and the old file is left exactly as it was.

    Any thread but the audio thread (it writes files).
*/
class AtomicFile
{
public:
    /** Writes through `write`, which returns false to abandon the write. The target's folder is made
        when missing. False when the folder, the write or the replacement failed. */
    static bool replace (const juce::File& target, const std::function<bool (juce::OutputStream&)>& write);

    /** Replaces the file with the text as UTF-8, without a byte-order mark. */
    static bool replaceWithText (const juce::File& target, const juce::String& text);

    /** Replaces the file with a value tree in the framework's binary stream form. A tree that the
        bounded reader (SafeValueTreeReader, default limits) would not read back is refused: false,
        and the old file stays, so no start ever meets a file the program wrote and cannot read. */
    static bool replaceWithTree (const juce::File& target, const juce::ValueTree& tree);

private:
    AtomicFile() = delete;
};
