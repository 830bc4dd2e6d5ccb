#include "library/AudioScanner.h"

#include "library/LibraryManager.h"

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
        if (!folder.isDirectory())
            continue;

        for (const auto& entry : juce::RangedDirectoryIterator (folder, true, patterns,
                                                                juce::File::findFiles | juce::File::ignoreHiddenFiles))
        {
            if (threadShouldExit())
                break;

            const auto file = entry.getFile();
            ++filesFound;

            if (file.getParentDirectory().getFileName() == skippedFolderName)
                continue;

            const juce::ScopedLock sl (library.getLock());
            if (library.addAudioFile (file.getFullPathName()).isValid())
                ++recordsAdded;
        }
    }

    finished = true;
}
