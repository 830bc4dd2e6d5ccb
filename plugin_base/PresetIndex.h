#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class InternalPlugin;

/** A processor's presets on disk and in memory: where its ".fx" files lie, which file a preset name
    stands for, the index records (the content library's preset list of the processor's name, shared
    by every processor of that name), the sorted name list that navigation walks, and the pack lists.

    Layout: the "Presets" data folder, a folder named after the processor, one folder per pack ("User"
    for the user's own presets) holding the files. Every name taken from a file, a host or the web
    service is made a legal single file name before it becomes part of a path, and names are compared
    exactly, ignoring letter case, never as patterns.

    Lookups by name go through a map from names to files and one from names to index records, so
    loading a preset costs the same among ten presets as among ten thousand. The file map is filled by
    the first lookup (one listing of the folder) or the first scan, kept up by each scan and by every
    file the processor writes or indexes, and a name it does not know is looked for at the places
    where such a file can lie.

    Nothing here deletes a preset: a file that cannot be read is moved aside into the "Presets Set
    Aside" data folder, and a file the web client is still downloading is never touched.

    Threads: the member functions belong to the message thread; the static ones (folders, scans,
    setting files aside) run on any thread and touch only files.
*/
class PresetIndex
{
public:
    /** What a folder scan found: built privately on the scanning thread, then handed to the message
        thread (adoptScan). */
    struct Scan
    {
        struct Found
        {
            juce::File file;      // where the file lies now
            juce::String key;     // keyOf its base name
            juce::ValueTree tree; // its root without "state", "pack" set to its folder's name
        };

        bool readFiles = false;        // the files were parsed (a full rescan), not only listed
        bool completed = false;        // the scan ran to its end (a stopped one is not adopted)
        juce::Array<juce::File> files; // every preset file found, at its final place, in path order
        std::vector<Found> found;      // the parsed ones (readFiles only)
        juce::StringArray setAside;    // names of files moved aside as unreadable

        // Made on the scanning thread from files, so the message thread only takes them over.
        std::unordered_map<juce::String, juce::Array<juce::File>> filesByKey;
        std::unordered_set<juce::String> paths;                   // full paths of files
        std::vector<std::pair<juce::String, juce::String>> names; // (key, base name), first of each key
    };

    explicit PresetIndex (InternalPlugin& owner);

    //==============================================================================
    // Folders and files (any thread).

    /** "Presets" / the processor's name (made legal); an empty file when the name has no legal form. */
    static juce::File processorFolderFor (const juce::String& processorName);

    /** Where unreadable preset files of a processor are moved: "Presets Set Aside" / the processor. */
    static juce::File setAsideFolderFor (const juce::String& processorName);

    /** Moves a file into the set-aside folder under a free name; the new place, or an empty file when
        the move failed (the file then stays where it was). */
    static juce::File setAside (const juce::File& file, const juce::String& processorName);

    /** Moves a preset file lying directly in the processor folder into the folder of its "pack"
        ("User" without one), replacing an older file of that name there; a loose file older than the
        one already in place is set aside instead. Returns where the preset now lies (the file itself
        when it could not be moved), or an empty file when it was set aside. */
    static juce::File placeLooseFile (const juce::File& file, const juce::ValueTree& tree,
                                      const juce::File& processorFolder, const juce::String& processorName);

    /** Walks the processor folder. Lists every preset file and, with readFiles, parses each: loose
        files go into their pack folders, unreadable ones are set aside, files being downloaded are
        skipped. Makes the "Presets" folder when missing (a plain file in its place is set aside).
        Checks shouldStop before each file. */
    static Scan scanFolder (const juce::File& processorFolder, const juce::String& processorName, bool readFiles,
                            const std::function<bool (const juce::File&)>& isDownloading,
                            const std::function<bool()>& shouldStop);

    /** The key names are compared by: the legal file-name form, in lower case. */
    static juce::String keyOf (const juce::String& name);

    //==============================================================================
    // The owner's presets (message thread).

    juce::File getProcessorFolder() const;

    /** The index: the library's preset list for the processor's name, fetched on first use. */
    juce::ValueTree getIndexTree();

    /** The index record of a name (letter case ignored); invalid when there is none. */
    juce::ValueTree findRecord (const juce::String& name);
    /** The index record of a name, appended with only "name" when there is none. */
    juce::ValueTree findOrAddRecord (const juce::String& name);

    /** The newest existing file of the name (letter case ignored); an empty file when none exists. */
    juce::File getPresetFile (const juce::String& name);

    /** Takes a file the processor just wrote or found into the name map and the name list. */
    void addFile (const juce::File& file);

    /** Reads one preset file into the index: a loose file moves into its pack folder first, an
        unreadable one is set aside and its record removed, a root without attributes is left alone.
        True when the file was indexed. */
    bool indexPresetFile (const juce::File& file, const std::function<bool (const juce::File&)>& isDownloading);

    /** Takes a finished scan over: the file map and the names always; with parsed files also the index
        (records of vanished files dropped, duplicates removed, the files' properties merged in). */
    void adoptScan (Scan scan);

    /** The preset names, without duplicates (letter case ignored), sorted ignoring case. Names are
        only ever added. */
    const juce::StringArray& getNames() const noexcept { return names; }

    //==============================================================================
    // Packs (message thread).

    /** The library's pack list for the processor, fetched on first use, as it is. */
    juce::ValueTree getPackTree();

    /** The library's pack list for the processor, with one child per pack folder and one "preset"
        entry per file in it; calling it again adds only what is new. */
    juce::ValueTree getPresetList();

    /** The base names of the ".fx" files directly in the pack's folder (the processor folder for an
        empty pack), in natural order. */
    juce::StringArray listPresetFiles (const juce::String& pack) const;

    /** The pack folders' names and the names of the pack list's children, in natural order. */
    juce::StringArray listPacks();

private:
    void addName (const juce::String& name);
    /** Lists the processor folder's files into the name map once, unless a scan already did. */
    void ensureFilesListed();
    /** Drops records of vanished files and duplicates; returns the remaining records by key. */
    std::unordered_map<juce::String, juce::ValueTree>
    removeRecordsOfVanishedFiles (const std::unordered_set<juce::String>& scannedPaths);
    void mergeFound (const std::vector<Scan::Found>& found, std::unordered_map<juce::String, juce::ValueTree> byKey);
    /** Fills a scan's maps from its file list (the scanning thread does it). */
    static void indexScan (Scan& scan);

    InternalPlugin& owner;
    juce::ValueTree indexTree, packsTree;
    juce::StringArray names;
    std::unordered_set<juce::String> nameKeys;                            // keys of names
    std::unordered_map<juce::String, juce::Array<juce::File>> filesByKey; // key -> files found
    std::unordered_map<juce::String, juce::ValueTree> recordsByKey;       // key -> record, checked on use
    bool filesListed = false; // the file map holds every file a walk of the folder found

    JUCE_DECLARE_NON_COPYABLE (PresetIndex)
};
