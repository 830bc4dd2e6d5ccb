/*
 * Turns a result item into its web address and that address into the file it is stored as, and
 * tells audio names and web addresses by their text alone.
 */
#include "library_ui/ContentLink.h"

#include "core/LocalWebFiles.h"
#include "core/SharedConstants.h"
#include "online/ApiSettings.h"

juce::URL getContentLink (const juce::ValueTree& item)
{
    const auto asset = item.getChildWithName ("asset");
    const auto& source = asset.isValid() ? asset : item;

    if (source.hasProperty ("download_link"))
        return juce::URL (source["download_link"].toString());

    if (source.hasProperty ("preview_link"))
        return juce::URL (source["preview_link"].toString());

    return {};
}

juce::File localFileOfLink (const juce::URL& link)
{
    if (link.isEmpty())
        return {};

    return getLocalFileForUrl (link, ApiSettings::getBaseAddress());
}

bool isExistingFile (const juce::File& file) { return file != juce::File() && file.existsAsFile(); }

bool isAudioFileName (const juce::String& path)
{
    // Folders go first, so a dot in one is not taken for the extension: "v1.2/kick" leaves "kick",
    // which is not audio.
    const auto name = path.fromLastOccurrenceOf ("/", false, false).fromLastOccurrenceOf ("\\", false, false);
    const auto dot = name.lastIndexOfChar ('.');

    return dot >= 0 && SharedConstants::audioFileExtensions().contains (name.substring (dot), false);
}

bool isWebAddress (const juce::String& text)
{
    // JUCE's guess can take a short ending for a domain, so a path such as "C:\kick.wav" is ruled
    // out first.
    return text.isNotEmpty() && !juce::File::isAbsolutePath (text) && juce::URL::isProbablyAWebsiteURL (text);
}
