#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

class LibraryManager;

/** One scan of audio folders ("Audio Scanner" thread): walks each folder and its subfolders, in
    order, for files of the library's audio formats and hands each to the library's record builder
    (LibraryManager::addAudioFile) under the library lock, one file at a time. Files lying directly
    in a folder named "Everwave Synth" are skipped. Symbolic links to folders are followed, but each
    real folder is walked once per folder given, so a link that leads back up ends there.

    A scanner runs once. It is stopped cooperatively: asked to stop, it ends before its next file;
    its owner (the library) waits for that and never kills the thread, so the library lock is never
    left held. The owner keeps it and deletes it after it has ended.
*/
class AudioScanner : public juce::Thread
{
public:
    static constexpr const char* skippedFolderName = "Everwave Synth";

    /** Folders as full paths, in scan order. Nothing starts until startThread(). */
    AudioScanner (LibraryManager& library, juce::StringArray folders);

    /** Asks the scan to stop and waits for it to end (one file at most). */
    ~AudioScanner() override;

    /** Asks the scan to stop and waits, without a time limit, for it to end: it checks before every
        file, so the wait lasts at most one file. Any thread but the scanner's. */
    void stop();

    const juce::StringArray& getFolders() const noexcept { return folders; }

    /** Audio files found so far, and how many of them made or updated a record. Any thread. */
    int getNumFilesFound() const noexcept { return filesFound.load(); }
    int getNumRecordsAdded() const noexcept { return recordsAdded.load(); }

    /** True once the walk has ended, by itself or asked to. */
    bool hasFinished() const noexcept { return finished.load(); }

private:
    void run() override;
    void scanTree (const juce::File& top, const juce::String& patterns);
    void scanFile (const juce::File& file);

    LibraryManager& library;
    const juce::StringArray folders;
    std::atomic<int> filesFound{0};   // written by the scanner, read by the window
    std::atomic<int> recordsAdded{0}; // written by the scanner, read by the window
    std::atomic<bool> finished{false};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioScanner)
};
