#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** The content library's files in the "Library" data folder: one file per section ("Samples",
    "Tracks", "Presets", "Packs") and "Settings" (the scan folders), each one value tree in the
    framework's binary stream form, without an extension.

    Writing goes through a temporary file, so a failed or interrupted save leaves the previous file
    whole. Reading is bounded: a truncated or damaged file gives no tree, and the file is renamed
    aside (name + ".bad") so that the next save cannot overwrite what might still be rescued.

    Any thread but the audio thread; only files are touched.
*/
class LibrarySectionFiles
{
public:
    /** The section names, in the order they are read and written. */
    static const juce::StringArray& sectionNames();
    static constexpr const char* settingsName = "Settings";

    /** Larger files are not read: the library never writes one. */
    static constexpr juce::int64 maximumFileBytes = 512 * 1024 * 1024;

    static juce::File folder();
    static juce::File fileFor (const juce::String& name);

    enum class Status
    {
        read,
        missing,
        damaged,   // set aside as ".bad"
        unreadable // exists but could not be opened: left alone
    };

    struct Read
    {
        Status status = Status::missing;
        juce::ValueTree tree;
        juce::File setAsideAs; // where a damaged file went
    };

    /** Reads the named file (section or settings). */
    static Read read (const juce::String& name);

    /** Makes sure the Library folder exists (a plain file in its place is renamed aside). */
    static bool prepareFolder();

    /** Writes the tree as the named file through a temporary file. */
    static bool write (const juce::String& name, const juce::ValueTree& tree);

private:
    LibrarySectionFiles() = delete;
};
