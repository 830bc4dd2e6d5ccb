#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** The settings file of the shared state: a framework properties file in XML, saved 3000 ms after a
    change, holding the audio device set-up ("DEVICESETUP").

    It lives in the user's application-data folder / "Veltrin Software" / "Settings", named after the
    product with ".settings" (not in the data folder's own "Settings"); every deliverable opens the
    same file. The framework saves it through a temporary file, so a failed save keeps the old one.
*/
class SettingsFile
{
public:
    /** Where the settings file of the product lives. */
    static juce::File getFile (const juce::String& productName);

    /** The options the file is opened with. */
    static juce::PropertiesFile::Options getOptions (const juce::String& productName);

    /** Moves a settings file of an older version, data folder / (product + "."), into the data
        folder's "Settings" as product + ".settings", replacing what is there. */
    static void moveLegacyFile (const juce::String& productName);

    /** Moves the legacy file, then opens the settings file (read when it exists). */
    static std::unique_ptr<juce::PropertiesFile> open (const juce::String& productName);

    static constexpr const char* deviceSetupKey = "DEVICESETUP";
};
