#pragma once

#include "core/SharedConstants.h"

namespace gravik::test
{
/** Points both data roots at a fresh temporary folder for the life of a test and deletes it after,
    so no test writes into the real data folders. (Header-only: suites that use it link the plug-in
    base, which holds the data roots.) */
class TempDataRoot
{
public:
    TempDataRoot()
    {
        root.createDirectory();
        SharedConstants::setDataRootsForTesting ({ root.getChildFile ("user"), root.getChildFile ("common") });
    }

    ~TempDataRoot()
    {
        SharedConstants::setDataRootsForTesting ({});
        root.deleteRecursively();
    }

    /** The file at a path relative to the user data folder. */
    juce::File user (const juce::String& relativePath) const
    {
        return SharedConstants::userDataFolder().getChildFile (relativePath);
    }

    /** A file's path relative to the user data folder, "/" separated; "<refused>" for no file and
        "<outside>" for a file outside it. */
    static juce::String relativeToUserData (const juce::File& file)
    {
        if (file == juce::File())
            return "<refused>";

        if (! file.isAChildOf (SharedConstants::userDataFolder()))
            return "<outside>";

        return file.getRelativePathFrom (SharedConstants::userDataFolder()).replaceCharacter ('\\', '/');
    }

    /** The folder that holds both roots; nothing a test does should land outside it. Its name is
        unique, as tests run in parallel processes that must never share one. */
    const juce::File root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                .getChildFile ("gravik-data-" + juce::Uuid().toDashedString());

    TempDataRoot (const TempDataRoot&) = delete;
    TempDataRoot& operator= (const TempDataRoot&) = delete;
};
} // namespace gravik::test
