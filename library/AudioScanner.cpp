/*
 * Walks the given folders on its own thread and passes each matching audio file to the library.
 * run takes the folders in order, scanTree keeps a stack of folders still to visit, and scanFile
 * counts the file and asks the library for a record. The exit flag is checked before each file,
 * which is what lets stop wait without a time limit.
 */
#include "library/AudioScanner.h"

#include "library/LibraryManager.h"

#include <filesystem>
#include <set>
#include <vector>

AudioScanner::AudioScanner (LibraryManager& owner, juce::StringArray foldersToScan)
    : juce::Thread ("Audio Scanner"), library (owner), folders (std::move (foldersToScan))
{
}

AudioScanner::~AudioScanner() { stop(); }

void AudioScanner::stop()
{
    signalThreadShouldExit();
    waitForThreadToExit (-1);
}

void AudioScanner::run()
{
    const auto patterns = library.getFormatManager().getWildcardForAllFormats();

    for (const auto& path : folders)
    {
        if (threadShouldExit() || !juce::File::isAbsolutePath (path))
            break;

        const juce::File folder (path);
        if (folder.isDirectory())
            scanTree (folder, patterns);
    }

    finished = true;
}

void AudioScanner::scanTree (const juce::File& top, const juce::String& patterns)
{
    // Links are followed, but every folder is walked once, by where it really is: a folder that
    // links to itself or to one above it would otherwise be walked for ever.
    std::set<std::filesystem::path> walked;
    std::vector<juce::File> toWalk{top};

    while (!toWalk.empty() && !threadShouldExit())
    {
        const auto folder = toWalk.back();
        toWalk.pop_back();

        // The error_code form reports a folder that has vanished or cannot be resolved instead of
        // throwing, and such a folder is passed over.
        std::error_code error;
        auto real = std::filesystem::canonical (std::filesystem::path (folder.getFullPathName().toStdString()), error);
        if (error || !walked.insert (std::move (real)).second)
            continue;

        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, patterns,
                                                                juce::File::findFiles | juce::File::ignoreHiddenFiles))
        {
            if (threadShouldExit())
                return;

            scanFile (entry.getFile());
        }

        // Depth first, in the order the folder lists them.
        std::vector<juce::File> subfolders;
        for (const auto& entry : juce::RangedDirectoryIterator (
                 folder, false, "*", juce::File::findDirectories | juce::File::ignoreHiddenFiles))
            subfolders.push_back (entry.getFile());

        // Pushed in reverse because the stack is popped from the back: for subfolders A and B, A
        // comes off first and its own subfolders are walked before B.
        toWalk.insert (toWalk.end(), subfolders.rbegin(), subfolders.rend());
    }
}

void AudioScanner::scanFile (const juce::File& file)
{
    ++filesFound;

    if (file.getParentDirectory().getFileName() == skippedFolderName)
        return;

    // Taken for one file at a time, so other users of the library get their turn between files.
    const juce::ScopedLock sl (library.getLock());
    if (library.addAudioFile (file.getFullPathName()).isValid())
        ++recordsAdded;
}
