#pragma once

#include <juce_core/juce_core.h>

/** Unpacks the pack archives that the user dropped into the data folder.

    Every "*.zip" lying directly in the folder (exactly ".zip", lower case) is unpacked into that folder
    and then deleted. An archive is checked whole before anything is written (PackArchive checks its
    names and sizes): one entry that is absolute, names a drive, contains "..", is a link, lands
    outside the folder, would be written through a symbolic link already in the folder, or lies
    outside the content folders packs bring content to (contentFolders(); the program's own folders
    and files, such as "Settings", "Library", "Updates", "Midi Maps", "plugins.xml" and "crashLog",
    are never written) makes the whole archive fail. It is then unpacked into a hidden staging folder and moved into
   place only when every entry unpacked whole, so a damaged archive leaves nothing behind. A failed archive is kept
   under a new name ending in ".failed" (so it is not tried again at every start) and listed in the report, which the
   caller shows as "Install Failed".

    The shared state runs it once at construction, on the thread that builds it, before any view
    exists; the library installs the pack archives it downloads with installArchive on the message
    thread.
*/
class PackInstaller
{
public:
    /** The archives handled by one run, by file name. */
    struct Report
    {
        juce::StringArray installed;
        juce::StringArray failed;
    };

    /** What the user is told for each failed archive. */
    static constexpr const char* failureMessage = "Install Failed";

    /** Handles every dropped archive in the folder. */
    static Report installDroppedPacks (const juce::File& dataFolder);

    /** Unpacks one archive into the folder; false when it was refused or an entry failed (only a
        failure to move an unpacked file into place can leave the files moved before it). Leaves the
        archive itself alone. */
    static bool installArchive (const juce::File& archive, const juce::File& dataFolder);

    /** The folders of the data folder that packs write into: "Presets", "SampleBanks", "Samples" and
        "Downloads" (letter case counts). */
    static const juce::StringArray& contentFolders();

    /** Where an archive entry would land inside the folder; an empty file when the entry is refused. */
    static juce::File targetForEntry (const juce::String& entryName, const juce::File& dataFolder);
};
