#pragma once

#include "plugin_base/SharedConstants.h"

/** Points both data roots at a fresh temporary folder for the life of a test and deletes it after. */
class TempDataFolders
{
public:
    TempDataFolders()
    {
        root.createDirectory();
        SharedConstants::setDataRootsForTesting ({root.getChildFile ("user"), root.getChildFile ("common")});
    }

    ~TempDataFolders()
    {
        SharedConstants::setDataRootsForTesting ({});
        root.deleteRecursively();
    }

    /** The folder that holds both roots; nothing a test does should land outside it. */
    const juce::File root{
        juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("gravik-data", {}, false)};

    TempDataFolders (const TempDataFolders&) = delete;
    TempDataFolders& operator= (const TempDataFolders&) = delete;
};
