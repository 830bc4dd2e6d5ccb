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

    /** The framework reads a properties file without bounds (a binary form with any count, a
        compressed form of any size, XML of any depth), so a settings file that is not this program's
        XML form within SafeXmlReader's bounds is moved aside, to the same name + ".unreadable"
        (replacing an older one), before the framework sees it; the program then starts with default
        settings and the damaged file is kept. An empty file is left alone. False when a file had to
        be moved aside and could not be. */
    static bool setAsideIfUnreadable (const juce::File& file);

    /** Moves the legacy file, sets an unreadable settings file aside, then opens the settings file
        (read when it exists). When an unreadable file cannot be moved aside, the settings live in
        memory only and are never saved over it. */
    static std::unique_ptr<juce::PropertiesFile> open (const juce::String& productName);

    static constexpr const char* deviceSetupKey = "DEVICESETUP";
};
