#pragma once

#include "library/AudioScanner.h"
#include "library/LibraryReader.h"
#include "online/API_Adaptor.h"
#include "plugin_base/PresetLibrary.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <limits>
#include <optional>

/** The process-wide model of the user's content: the audio samples and tracks found on disk, the
    preset lists and pack lists of every processor name, the packs the web service announces, and the
    folders scanned for audio.

    Everything is held as value trees under one root ("Library"), whose children are the sections
    "Packs", "Presets", "Samples" and "Tracks" (in that order). The sections are saved as one file each
    in the "Library" data folder (through temporary files) and read back by the "Library Reader" thread
    when the library is made; what it read is taken into the sections on the message thread, where
    lists that processors already hold keep their identity and gain what was saved.

    Processors reach their preset and pack lists through the PresetLibrary interface, which this class
    implements (the shared state installs it as the source). A change anywhere in the root is announced
    by this object's change message.

    Threads: made and destroyed on the message thread. The section trees belong to the message thread;
    `libraryLock` guards them and the UID counter against the library's own helpers (the audio scanner
    adds records under it). The reader reads files only.
*/
class LibraryManager : public juce::ChangeBroadcaster,
                       public PresetLibrary,
                       private juce::ChangeListener,
                       private juce::ValueTree::Listener,
                       private juce::AsyncUpdater
{
public:
    /** Item ids of the artist menus are a record's "UID" plus this. */
    static constexpr int menuIdOffset = 100000;
    static constexpr int firstUid = 10000;
    /** The largest record UID: its menu item id still fits an int. */
    static constexpr int maximumUid = std::numeric_limits<int>::max() - menuIdOffset;

    LibraryManager();
    /** Waits for the reader, then saves (sections only when they were read completely). */
    ~LibraryManager() override;

    //==============================================================================
    // Lists and records (message thread).

    juce::ValueTree getPackListFor (const juce::String& name) override;
    juce::ValueTree getPresetListFor (const juce::String& name) override;

    /** The first node of the whole root (pre-order) whose "path" is the text, else whose "audioFile"
        is; an invalid tree when none. */
    juce::ValueTree findRecordByPath (const juce::String& path);

    /** The record of a clip id ("id", then "UID", in "Samples", then "Tracks"); when none has it, a
        new "clip" placeholder in "Samples", and its audio information is asked of the web service. */
    juce::ValueTree findClip (int id);

    /** The samples or tracks grouped by "artist" (sorted in place, natural order); records without a
        UID get one. Item ids are UID + 100000, texts the "title". */
    juce::PopupMenu createSampleArtistsMenu();
    juce::PopupMenu createTrackArtistsMenu();

    //==============================================================================
    // Scan folders.

    /** Fills the scan folders from a settings tree ("Library" / "PathList" / entries with "path"):
        folders that exist, each once. */
    void readSettings (const juce::ValueTree& settings);
    /** Writes the scan folders into a settings tree. */
    void writeSettings (juce::ValueTree settings) const;

    juce::FileSearchPath& getScanFolders() noexcept { return scanFolders; }

    //==============================================================================
    // Packs and downloads from the web service (LibraryWebReplies.cpp). Message thread unless noted.

    /** The product whose pack list the library asks for when it is made. */
    static constexpr const char* productTitle = "KW Gravik";
    /** The pack list of the clip packs. */
    static constexpr const char* samplePlayerList = "Sample Player";

    /** Merges a pack answer (with "id" and "name") into the named pack list: the record of its id
        takes exactly the pack's properties; a new id replaces a record of the same name. */
    void storePack (const juce::String& listName, const juce::ValueTree& pack);

    /** The pack record of that name or id; when the list lacks it, an invalid tree, and the web
        service is asked for it (the answer is merged when it arrives). Any thread. */
    juce::ValueTree findPackByName (const juce::String& listName, const juce::String& packName);
    juce::ValueTree findPackById (const juce::String& listName, int packId);

    /** Downloads a web address through the library's client (only what looks like a web address);
        a downloaded ".zip" is installed into the user data folder. */
    void downloadFile (juce::URL address);

    //==============================================================================
    // Records from audio files (LibraryRecords.cpp). The scanner thread calls them holding the
    // library lock; they take it themselves as well.

    /** Skips preview copies (base name ending in "_p") and unreadable files; a file of 60 seconds or
        more becomes a track, a shorter one a sample. The record, or an invalid tree. */
    juce::ValueTree addAudioFile (const juce::String& path);
    /** Makes or updates the "Sample" record of the path (a new one is returned as the caller's
        copy; the section holds another). */
    juce::ValueTree addSampleFromFile (const juce::String& path);
    /** Makes or updates the "Track" record of the path. */
    juce::ValueTree addTrackFromFile (const juce::String& path);
    /** Fills the record's missing names, source, length and artist from the file at its "path". */
    void fillRecordFromFile (juce::ValueTree record);

    /** A file's base name without the characters the library keeps out of titles, made a legal
        file name (at most 128 characters). */
    static juce::String legalTitleOf (const juce::String& path);

    //==============================================================================
    // Audio-folder scans (message thread).

    /** Remembers the folder (once) and scans every remembered folder that exists, plus the user
        data folder's "Downloads", replacing the scan under way. */
    void addDirectory (const juce::String& folderPath);

    /** Stops the scan under way, makes the folders the scan folders, empties "Samples" and "Tracks"
        and scans exactly those folders. */
    void rescanFolders (const juce::FileSearchPath& folders);

    /** Asks the scan under way to stop and waits for it (one file at most). */
    void stopScan();

    /** The current scan (running or ended); null before the first. Message thread. */
    AudioScanner* getScanner() const noexcept { return scanner.get(); }
    bool isScanning() const { return scanner != nullptr && scanner->isThreadRunning(); }

    /** One "dir" child (with "path") per folder handed to addDirectory in this run; in memory only. */
    juce::ValueTree getDirectories() const { return directoriesTree; }

    //==============================================================================
    /** Writes every section (once they have been read) and the settings through temporary files.
        False when a file could not be written (the previous file then stays). Message thread. */
    bool save();

    /** True once the saved sections have been taken in (or found missing). */
    bool isLoaded() const noexcept { return loaded; }

    /** Takes in what the reader read, if it has finished; the library does it by itself on the message
        thread, and before saving. */
    void takeLoadedSections();

    /** The next record UID; the counter grows by one. Once it has passed maximumUid, the lowest UID
        no record holds. Under the library lock. */
    int takeNextUid();
    int getUidCounter() const;

    //==============================================================================
    juce::ValueTree getLibraryTree() const { return libraryTree; }
    juce::ValueTree getSection (const juce::String& name) const { return libraryTree.getChildWithName (name); }
    API_Adaptor& getWebClient() noexcept { return webClient; }
    juce::AudioFormatManager& getFormatManager() noexcept { return formatManager; }
    juce::AudioThumbnailCache& getThumbnailCache() noexcept { return thumbnailCache; }
    juce::CriticalSection& getLock() noexcept { return libraryLock; }

private:
    void handleAsyncUpdate() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    /** False when the pass must end without a change message (a pack list without its product). */
    bool handleWebResult (const ApiResult& result);
    void installDownloadedArchive (const ApiResult& result);
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { sendChangeMessage(); }
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { sendChangeMessage(); }
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { sendChangeMessage(); }
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override { sendChangeMessage(); }
    void valueTreeParentChanged (juce::ValueTree&) override { sendChangeMessage(); }
    void valueTreeRedirected (juce::ValueTree&) override { sendChangeMessage(); }

    juce::PopupMenu createArtistsMenu (juce::ValueTree section, juce::Colour baseColour);
    void readSettingsFile();
    /** After the saved sections were merged: records they hold keep their saved UIDs, every other
        record keeps its UID when it is valid and no other record holds it, else gets a new one; the
        counter moves past every UID held. Under the library lock. */
    void numberRecordsUniquely (const std::vector<LibraryReader::Section>& saved);

    juce::CriticalSection libraryLock; // re-entrant; guards the trees and uidCounter
    juce::FileSearchPath scanFolders;
    juce::ValueTree libraryTree{"Library"};
    juce::ValueTree samplesTree{"Samples"}, tracksTree{"Tracks"}, presetsTree{"Presets"}, packsTree{"Packs"};
    int uidCounter = firstUid; // under libraryLock

    API_Adaptor webClient;
    juce::AudioFormatManager formatManager;
    juce::AudioThumbnailCache thumbnailCache{40};

    void startScan (juce::StringArray folders);

    // Kept apart from the root: these are folders, not records, and are never saved or searched.
    juce::ValueTree directoriesTree{"directories"}; // under libraryLock
    std::unique_ptr<AudioScanner> scanner;          // message thread; the scan runs on its own thread

    juce::CriticalSection readLock;                                  // guards readSections (reader and message thread)
    std::optional<std::vector<LibraryReader::Section>> readSections; // what the reader read, not yet taken in
    bool loaded = false;                                             // message thread
    juce::StringArray keptSections; // message thread: files that could not be read; saving leaves them alone
    std::unique_ptr<LibraryReader> reader;

    JUCE_DECLARE_WEAK_REFERENCEABLE (LibraryManager)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LibraryManager)
};
