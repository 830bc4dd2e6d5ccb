#include "core/AtomicFile.h"


bool AtomicFile::replace (const juce::File& target, const std::function<bool (juce::OutputStream&)>& write)
{
    if (target == juce::File() || target.isDirectory() || !target.getParentDirectory().createDirectory())
        return false;

    juce::TemporaryFile temporary (target);

    {
        juce::FileOutputStream out (temporary.getFile(), 16384);

        if (!out.openedOk() || !write (out))
            return false;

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
    return replace (target, [&tree] (juce::OutputStream& out)
                    {
                        tree.writeToStream (out);
                        return true;
                    });
}
