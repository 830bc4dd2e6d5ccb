#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** The ".fx" preset file: one XML document whose root "Preset" carries the preset's metadata as
    attributes, the processor's host state block as spaced hexadecimal text ("state") and, as its only
    child, the preset's "asset" record.

    Files are written in the framework's default XML text form through a temporary file, so a failed
    write never touches the old file. Reading is bounded: a file that is too large, nests too deeply
    or has no root element counts as broken and is never handed to the parser's recursion.

    Pure functions on files and trees; any thread but the audio thread.
*/
class PresetFile
{
public:
    static constexpr const char* extension = ".fx";
    /** Larger files are not read at all: no preset comes near it. */
    static constexpr juce::int64 maximumFileBytes = 64 * 1024 * 1024;
    /** Elements nested deeper than this make a file broken. */

    /** The version every written file carries. */
    static constexpr const char* versionText = "8.29";

    /** Two lower-case hex digits per byte, one space between bytes. */
    static juce::String encodeState (const juce::MemoryBlock& state);

    /** The bytes of a "state" text: hex digits of either case taken two at a time, every other
        character skipped, a single digit left at the end dropped. */
    static juce::MemoryBlock decodeState (const juce::String& text);

    /** The tree of a file to write: root "Preset", a copy of the metadata's properties in order with
        "state" and "preset_name" set, and a deep copy of its "asset" child (made empty in the
        metadata when missing) as the only child. */
    static juce::ValueTree makePresetTree (juce::ValueTree meta, const juce::String& stateText,
                                           const juce::String& presetName);

    /** Writes the tree as XML through a temporary file and stamps the file with the current time.
        False when nothing was written (the old file then stays as it was). */
    static bool write (const juce::File& target, const juce::ValueTree& presetTree);

    enum class Status
    {
        ok,
        missing,      // no such file, or a folder
        tooLarge,     // over the size bound: left alone
        broken,       // no root element, unreadable text or nesting past the bound
        noAttributes, // a root element without attributes
        unreadable    // exists but cannot be opened
    };

    struct Read
    {
        Status status = Status::missing;
        juce::ValueTree tree; // valid only with ok: tag as type, attributes as properties, children
    };

    /** Reads a preset file. */
    static Read read (const juce::File& file);

    /** True for a file name ending in ".fx" (letter case as the platform's file names have it). */
    static bool hasPresetExtension (const juce::File& file);

    /** True when the bytes hold a state block a processor can take: a bounded binary tree, or the
        older XML-in-binary form with a bounded document. */
    static bool isUsableStateBlock (const juce::MemoryBlock& block);

private:
    PresetFile() = delete;
};
