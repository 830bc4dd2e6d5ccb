// The library's records of audio files (declared in LibraryManager.h).
#include "library/LibraryManager.h"

#include "core/LocalPath.h"
#include "core/SharedConstants.h"

namespace
{
constexpr int trackSeconds = 60;

juce::ValueTree childWithPath (const juce::ValueTree& section, const juce::String& path)
{
    for (const auto& child : section)
        if (child["path"].toString() == path)
            return child;

    return {};
}

bool isExistingFile (const juce::String& path)
{
    return path.isNotEmpty() && juce::File::isAbsolutePath (path) && juce::File (path).existsAsFile();
}

juce::String folderNameOf (const juce::String& path) { return juce::File (path).getParentDirectory().getFileName(); }

/** Play time in seconds as the library stores it: the sample count in single precision over the rate. */
double playTimeOf (const juce::AudioFormatReader& reader)
{
    return reader.sampleRate > 0.0 ? (double) (float) reader.lengthInSamples / reader.sampleRate : 0.0;
}
} // namespace

juce::String LibraryManager::legalTitleOf (const juce::String& path)
{
    return juce::File::createLegalFileName (baseNameOf (path).removeCharacters ("\"#@,;:<>*^|?\\/"));
}

juce::ValueTree LibraryManager::addAudioFile (const juce::String& path)
{
    // Preview copies of clips never enter the library.
    if (baseNameOf (path).endsWith ("_p") || !isExistingFile (path))
        return {};

    bool isTrack = false;
    {
        std::unique_ptr<juce::AudioFormatReader> reader (formatManager.createReaderFor (juce::File (path)));
        if (reader == nullptr || reader->sampleRate <= 0.0)
            return {};

        isTrack = (juce::int64) ((double) reader->lengthInSamples / reader->sampleRate) >= trackSeconds;
    }

    return isTrack ? addTrackFromFile (path) : addSampleFromFile (path);
}

juce::ValueTree LibraryManager::addSampleFromFile (const juce::String& path)
{
    if (!isExistingFile (path))
        return {};

    const juce::ScopedLock sl (libraryLock);

    auto record = childWithPath (samplesTree, path);
    const bool isNew = !record.isValid();
    if (isNew)
        record = juce::ValueTree ("Sample");

    const auto title = legalTitleOf (path);
    record.setProperty ("title", title, nullptr);
    record.setProperty ("filename", title, nullptr);
    record.setProperty ("path", path, nullptr);
    record.setProperty ("source", path, nullptr);
    record.setProperty ("originalFile", path, nullptr);
    record.setProperty ("artist", folderNameOf (path), nullptr);

    fillRecordFromFile (record);
    record.setProperty ("UID", takeNextUid(), nullptr);

    if (isNew)
        samplesTree.appendChild (record.createCopy(), nullptr);

    sendChangeMessage();
    return record;
}

juce::ValueTree LibraryManager::addTrackFromFile (const juce::String& path)
{
    if (!isExistingFile (path))
        return {};

    {
        std::unique_ptr<juce::AudioFormatReader> reader (formatManager.createReaderFor (juce::File (path)));
        if (reader == nullptr)
            return {};
    }

    const juce::ScopedLock sl (libraryLock);

    auto record = childWithPath (tracksTree, path);
    const bool isNew = !record.isValid();
    if (isNew)
        record = juce::ValueTree ("Track");

    record.setProperty ("path", path, nullptr);
    record.setProperty ("originalFile", path, nullptr);
    fillRecordFromFile (record);
    // The folder names the artist of a track, whatever the record held.
    record.setProperty ("artist", folderNameOf (path), nullptr);
    record.setProperty ("UID", takeNextUid(), nullptr);

    if (isNew)
        tracksTree.appendChild (record.createCopy(), nullptr);

    return record;
}

void LibraryManager::fillRecordFromFile (juce::ValueTree record)
{
    const auto path = toLocalPath (record["path"].toString());
    if (!isExistingFile (path))
        return;

    const juce::File file (path);
    std::unique_ptr<juce::AudioFormatReader> reader (formatManager.createReaderFor (file));
    if (reader == nullptr)
        return;

    auto setWhenMissing = [&record] (const char* key, const juce::var& value)
    {
        if (!record.hasProperty (key))
            record.setProperty (key, value, nullptr);
    };

    const auto baseName = baseNameOf (path);
    setWhenMissing ("filename", baseName);
    setWhenMissing ("name", baseName);
    setWhenMissing ("title", baseName);
    setWhenMissing ("source", file.getFullPathName());

    const auto playTime = playTimeOf (*reader);
    setWhenMissing ("length", playTime);
    setWhenMissing ("duration", playTime);
    setWhenMissing ("artist", folderNameOf (path));
}

//==============================================================================
void LibraryManager::addDirectory (const juce::String& folderPath)
{
    juce::StringArray folders;
    {
        const juce::ScopedLock sl (libraryLock);

        if (!directoriesTree.getChildWithProperty ("path", folderPath).isValid())
        {
            juce::ValueTree dir ("dir");
            dir.setProperty ("path", folderPath, nullptr);
            directoriesTree.appendChild (dir, nullptr);
        }

        for (const auto& dir : directoriesTree)
        {
            const auto path = dir["path"].toString();
            if (juce::File::isAbsolutePath (path) && juce::File (path).exists())
                folders.add (path);
        }
    }

    if (const auto downloads = SharedConstants::downloadsFolder(); downloads.isDirectory())
        folders.add (downloads.getFullPathName());

    startScan (folders);
}

void LibraryManager::rescanFolders (const juce::FileSearchPath& folders)
{
    // Stopped before the sections are emptied, so no record of the old scan arrives afterwards.
    stopScan();

    juce::StringArray list;
    {
        const juce::ScopedLock sl (libraryLock);

        scanFolders = folders;
        samplesTree.removeAllChildren (nullptr);
        tracksTree.removeAllChildren (nullptr);

        for (int i = 0; i < folders.getNumPaths(); ++i)
        {
            const auto path = folders[i].getFullPathName();
            list.addIfNotAlreadyThere (path);

            if (!directoriesTree.getChildWithProperty ("path", path).isValid())
            {
                juce::ValueTree dir ("dir");
                dir.setProperty ("path", path, nullptr);
                directoriesTree.appendChild (dir, nullptr);
            }
        }
    }

    startScan (list);
}

void LibraryManager::stopScan()
{
    if (scanner != nullptr)
        scanner->stop();
}

void LibraryManager::startScan (juce::StringArray folders)
{
    auto next = std::make_unique<AudioScanner> (*this, std::move (folders));
    stopScan();
    scanner = std::move (next);
    scanner->startThread (juce::Thread::Priority::background);
}
