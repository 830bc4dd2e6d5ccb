/*
 * Checks a dropped file or link before the player gets it; a link with a local copy takes the same
 * path as a file.
 */
#include "sampler_ui/ClipDrops.h"

#include "core/LocalWebFiles.h"
#include "online/ApiSettings.h"
#include "sampler/ClipMetadata.h"
#include "sampler/SamplePlayer.h"

juce::String ClipDrops::loadFile (SamplePlayer& player, const juce::File& file)
{
    ClipMetadata::FileInfo info;
    // The header is read before loading, so a file with a misleading extension is refused while
    // the player keeps its present clip.
    if (!file.existsAsFile() || !ClipMetadata::readFileInfo (file, info))
        return "Not an audio file: " + file.getFileName();

    player.loadFile (file);
    return {};
}

juce::String ClipDrops::loadLink (SamplePlayer& player, const juce::String& link)
{
    const juce::URL address (link);
    if (!ApiSettings::isServiceAddress (address))
        return "Links load only from " + juce::URL (ApiSettings::getBaseAddress()).getDomain();

    const auto local = getLocalFileForUrl (address, ApiSettings::getBaseAddress());
    if (local.existsAsFile())
        return loadFile (player, local);

    if (!player.getWebClient().downloadFile (address))
        return "This link cannot be downloaded";

    return {};
}
