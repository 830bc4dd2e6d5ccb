#include "core/PackInstaller.h"

#include "core/PackArchive.h"

namespace
{
/** True when the path lies in one of the folders packs bring content to. Everything else in the data
    folder belongs to the program (its settings, library, updates, MIDI maps, plug-in list, crash
    log), and so does the data folder itself. */
bool isInContentFolder (const juce::String& relativePath)
{
    const auto firstPart = relativePath.upToFirstOccurrenceOf (juce::File::getSeparatorString(), false, false);
    return PackInstaller::contentFolders().contains (firstPart);
}

juce::File failedArchiveName (const juce::File& archive)
{
    const auto renamed = archive.getSiblingFile (archive.getFileName() + ".failed");
    return renamed.exists() ? renamed.getNonexistentSibling (false) : renamed;
}

/** Archives are unpacked into a hidden folder of this name first and moved into place only once
    every entry unpacked whole. */
const juce::String stagingPrefix = ".pack-unpacking-";

/** True when the file, or a folder between it and the data folder, is a symbolic link. */
bool passesThroughLink (const juce::File& target, const juce::File& dataFolder)
{
    for (auto f = target; f != dataFolder && f.isAChildOf (dataFolder); f = f.getParentDirectory())
        if (f.isSymbolicLink())
            return true;

    return false;
}

/** Deletes the staging folder when it goes out of scope. */
struct StagingFolder
{
    explicit StagingFolder (const juce::File& dataFolder)
        : folder (dataFolder.getChildFile (stagingPrefix + juce::String::toHexString (juce::Random().nextInt64())))
    {
    }

    ~StagingFolder() { folder.deleteRecursively(); }

    const juce::File folder;
};
} // namespace

const juce::StringArray& PackInstaller::contentFolders()
{
    // A pack mirrors the data folder: its presets, sample banks, clips and the web service's media.
    static const juce::StringArray folders{"Presets", "SampleBanks", "Samples", "Downloads"};
    return folders;
}

juce::File PackInstaller::targetForEntry (const juce::String& entryName, const juce::File& dataFolder)
{
    // Archives made on Windows may separate folders with backslashes.
    const auto name = entryName.replaceCharacter ('\\', '/');

    if (name.isEmpty() || name.startsWithChar ('/') || juce::File::isAbsolutePath (name))
        return {};

    // A colon is a drive letter or an alternate data stream on Windows; neither belongs in a pack.
    if (name.containsChar (':') || name.contains (".."))
        return {};

    const auto target = dataFolder.getChildFile (name);

    if (!target.isAChildOf (dataFolder))
        return {};

    if (!isInContentFolder (target.getRelativePathFrom (dataFolder)))
        return {};

    return target;
}

bool PackInstaller::installArchive (const juce::File& archive, const juce::File& dataFolder)
{
    const PackArchive zip (archive);
    const auto& entries = zip.getEntries();

    if (zip.getError().isNotEmpty() || entries.empty())
        return false;

    // Every entry is checked before the first is written, so a refused archive leaves no trace.
    std::vector<juce::File> targets;

    for (const auto& entry : entries)
    {
        const auto target = entry.isSymbolicLink ? juce::File() : targetForEntry (entry.name, dataFolder);

        // Nothing is written through a link already lying in the data folder.
        if (target == juce::File() || passesThroughLink (target, dataFolder))
            return false;

        targets.push_back (target);
    }

    // Unpacked whole into the staging folder first: an entry that turns out damaged or larger than
    // stated leaves nothing behind.
    const StagingFolder staging (dataFolder);

    if (!staging.folder.createDirectory())
        return false;

    for (size_t i = 0; i < entries.size(); ++i)
    {
        if (entries[i].isFolder)
            continue;

        const auto staged = staging.folder.getChildFile (targets[i].getRelativePathFrom (dataFolder));

        if (!staged.getParentDirectory().createDirectory() || (staged.exists() && !staged.deleteFile()))
            return false;

        juce::FileOutputStream out (staged);

        if (out.failedToOpen() || zip.unpackEntry (entries[i], out).failed())
            return false;

        out.flush();

        if (out.getStatus().failed())
            return false;
    }

    juce::Array<juce::File> placed;

    for (size_t i = 0; i < entries.size(); ++i)
    {
        const auto& target = targets[i];

        if (passesThroughLink (target, dataFolder))
            return false;

        if (entries[i].isFolder)
        {
            if (!target.createDirectory())
                return false;

            continue;
        }

        // An archive may hold the same name twice; its last copy was unpacked.
        if (placed.contains (target))
            continue;

        const auto staged = staging.folder.getChildFile (target.getRelativePathFrom (dataFolder));

        if (target.isDirectory() || !target.getParentDirectory().createDirectory() || !staged.replaceFileIn (target))
            return false;

        placed.add (target);
    }

    return true;
}

PackInstaller::Report PackInstaller::installDroppedPacks (const juce::File& dataFolder)
{
    Report report;

    // Left by a run that ended while unpacking.
    for (const auto& leftover : dataFolder.findChildFiles (juce::File::findDirectories, false, stagingPrefix + "*"))
        leftover.deleteRecursively();

    for (const auto& archive : dataFolder.findChildFiles (juce::File::findFiles, false, "*.zip"))
    {
        // The wildcard may match other spellings on some systems; only exactly ".zip" is a dropped pack.
        if (archive.getFileExtension() != ".zip")
            continue;

        if (installArchive (archive, dataFolder))
        {
            archive.deleteFile();
            report.installed.add (archive.getFileName());
        }
        else
        {
            archive.moveFileTo (failedArchiveName (archive));
            report.failed.add (archive.getFileName());
        }
    }

    return report;
}
