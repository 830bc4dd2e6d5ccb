/*
 * Text and tree writers both end in replace(), which swaps the finished temporary in as its last
 * step, so an earlier return leaves the target untouched.
 */
#include "core/AtomicFile.h"

#include "core/SafeValueTreeReader.h"

bool AtomicFile::replace (const juce::File& target, const std::function<bool (juce::OutputStream&)>& write)
{
    if (target == juce::File() || target.isDirectory() || !target.getParentDirectory().createDirectory())
        return false;

    juce::TemporaryFile temporary (target);

    {
        // The inner scope closes this stream before the swap, because Windows can refuse to move a
        // file that is still open.
        juce::FileOutputStream out (temporary.getFile(), 16384);

        if (!out.openedOk() || !write (out))
            return false;

        // Pushes out bytes still in the 16384-byte buffer, so a late failure such as a full disk
        // shows in the status below.
        out.flush();

        if (out.getStatus().failed())
            return false;
    }

    return temporary.overwriteTargetFileWithTemporary();
}

bool AtomicFile::replaceWithText (const juce::File& target, const juce::String& text)
{
    return replace (target, [&text] (juce::OutputStream& out)
                    { return out.write (text.toRawUTF8(), text.getNumBytesAsUTF8()); });
}

bool AtomicFile::replaceWithTree (const juce::File& target, const juce::ValueTree& tree)
{
    // Serialised once in memory, so the bytes checked are exactly the bytes written.
    juce::MemoryOutputStream bytes;
    tree.writeToStream (bytes);

    // What the next start could not read is never written: the old file stays.
    if (!SafeValueTreeReader::read (bytes.getData(), bytes.getDataSize()).isValid())
        return false;

    return replace (target,
                    [&bytes] (juce::OutputStream& out) { return out.write (bytes.getData(), bytes.getDataSize()); });
}
