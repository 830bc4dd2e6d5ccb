#pragma once

#include "plugin_base/SharedConstants.h"

/** Points the data folders at a fresh temporary folder for the life of a test and deletes it after. */
class TemporaryDataRoots
{
public:
    TemporaryDataRoots()
    {
        root.createDirectory();
        SharedConstants::setDataRootsForTesting ({root.getChildFile ("user"), root.getChildFile ("common")});
    }

    ~TemporaryDataRoots()
    {
        SharedConstants::setDataRootsForTesting ({});
        root.deleteRecursively();
    }

    /** The file at a path relative to the user data folder. */
    juce::File user (const juce::String& relativePath) const
    {
        return SharedConstants::userDataFolder().getChildFile (relativePath);
    }

    /** The path of a file relative to the user data folder, "/" separated; "<outside>" when it is not inside. */
    static juce::String relativeToUserData (const juce::File& file)
    {
        if (file == juce::File())
            return "<refused>";

        if (!file.isAChildOf (SharedConstants::userDataFolder()))
            return "<outside>";

        return file.getRelativePathFrom (SharedConstants::userDataFolder()).replaceCharacter ('\\', '/');
    }

    const juce::File root =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("gravik-online-test", "");
};
