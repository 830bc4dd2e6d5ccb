/*
 * Maps section names to files in the library folder and moves whole value trees between memory and
 * disk. read() sorts each attempt into one of four outcomes, and only a file judged damaged is
 * renamed on the way. prepareFolder() clears the way for write(), which leaves the replacement of
 * the old file to AtomicFile. No state is kept between calls.
 */
#include "library/LibrarySectionFiles.h"

#include "core/AtomicFile.h"
#include "core/SafeValueTreeReader.h"
#include "core/SharedConstants.h"

namespace
{
juce::File setAsideCopyOf (const juce::File& file)
{
    // A number is added when the ".bad" name is taken, so an earlier set-aside file is not
    // overwritten.
    const auto destination = file.getParentDirectory().getNonexistentChildFile (file.getFileName() + ".bad", {}, false);
    // An empty File tells the caller that the rename failed.
    return file.moveFileTo (destination) ? destination : juce::File();
}
} // namespace

const juce::StringArray& LibrarySectionFiles::sectionNames()
{
    static const juce::StringArray names{"Samples", "Tracks", "Presets", "Packs"};
    return names;
}

juce::File LibrarySectionFiles::folder() { return SharedConstants::libraryFolder(); }

juce::File LibrarySectionFiles::fileFor (const juce::String& name) { return folder().getChildFile (name); }

LibrarySectionFiles::Read LibrarySectionFiles::read (const juce::String& name)
{
    Read result;
    const auto file = fileFor (name);

    // The result still has its default status, missing.
    if (!file.existsAsFile())
        return result;

    // Checked before loading, so an oversized file never fills memory.
    if (file.getSize() > maximumFileBytes)
    {
        result.status = Status::damaged;
        result.setAsideAs = setAsideCopyOf (file);
        return result;
    }

    juce::MemoryBlock bytes;
    if (!file.loadFileAsData (bytes))
    {
        // Perhaps only locked by another process for a moment: not a reason to touch it.
        result.status = Status::unreadable;
        return result;
    }

    // A section file holds exactly one tree; anything after it means the file is damaged.
    SafeValueTreeReader::Limits wholeSection;
    wholeSection.requireWholeInput = true;
    result.tree = SafeValueTreeReader::read (bytes.getData(), bytes.getSize(), wholeSection);

    if (result.tree.isValid())
    {
        result.status = Status::read;
        return result;
    }

    result.status = Status::damaged;
    result.setAsideAs = setAsideCopyOf (file);
    return result;
}

bool LibrarySectionFiles::prepareFolder()
{
    const auto libraryFolder = folder();
    // A directory cannot be created while a plain file holds its name.
    if (libraryFolder.existsAsFile())
        setAsideCopyOf (libraryFolder);

    return libraryFolder.createDirectory().wasOk();
}

bool LibrarySectionFiles::write (const juce::String& name, const juce::ValueTree& tree)
{
    return AtomicFile::replaceWithTree (fileFor (name), tree);
}
