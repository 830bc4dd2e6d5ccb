#include "app/PackInstaller.h"

namespace
{
/** Files and folders of the data folder that belong to the program, not to packs. */
bool isProgramFile (const juce::String& relativePath)
{
    const auto firstPart = relativePath.upToFirstOccurrenceOf (juce::File::getSeparatorString(), false, false);

    // Compared without case: on a case-insensitive file system "SETTINGS" is the same folder.
    return firstPart.equalsIgnoreCase ("Settings") || relativePath.equalsIgnoreCase ("plugins.xml")
           || relativePath.equalsIgnoreCase ("crashLog");
}

juce::File failedArchiveName (const juce::File& archive)
{
    const auto renamed = archive.getSiblingFile (archive.getFileName() + ".failed");
    return renamed.exists() ? renamed.getNonexistentSibling (false) : renamed;
}
} // namespace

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

    if (isProgramFile (target.getRelativePathFrom (dataFolder)))
        return {};

    return target;
}

bool PackInstaller::installArchive (const juce::File& archive, const juce::File& dataFolder)
{
    juce::ZipFile zip (archive);

    if (zip.getNumEntries() == 0)
        return false;

    // Every entry is checked before the first is written, so a refused archive leaves no trace.
    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        const auto* entry = zip.getEntry (i);

        if (entry == nullptr || entry->isSymbolicLink || targetForEntry (entry->filename, dataFolder) == juce::File())
            return false;
    }

    for (int i = 0; i < zip.getNumEntries(); ++i)
        if (zip.uncompressEntry (i, dataFolder, juce::ZipFile::OverwriteFiles::yes, juce::ZipFile::FollowSymlinks::no)
                .failed())
            return false;

    return true;
}

PackInstaller::Report PackInstaller::installDroppedPacks (const juce::File& dataFolder)
{
    Report report;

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
