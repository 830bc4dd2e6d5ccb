#pragma once

#include <juce_data_structures/juce_data_structures.h>

class InternalPlugin;
struct ApiResult;

/** A preset's metadata and its online asset.

    Metadata from a preset file, a host state or a web record is merged into the index record of the
    same name by rules on product, id and version; a record that claims a newer version than the local
    preset asks for the newer file, and the local one stays until that file has arrived and reads as a
    preset. The current preset's "asset" record holds its web record (id and links); a web record of
    the same asset is copied into it, and its link is downloaded when the local file is missing.

    Links are fetched only from the configured service over https, into the data folders (the web
    client refuses anything else). Requests are posted, never started on the caller's stack.

    Message thread; the merge also on the load-save thread or a content tool's thread, and only when
    it gets the processor lock at once.
*/
class PresetMetadata
{
public:
    /** Merges the record into the index record of its name. Returns true when anything was merged. */
    static bool readPresetMetadata (InternalPlugin& processor, juce::ValueTree record);

    /** Copies a web record of the current preset's asset into the asset record. */
    static void applyPresetInfo (InternalPlugin& processor, const juce::ValueTree& info);

    /** Asks the web service for the asset record again (by id, or by the sample bank's file name). */
    static void refreshAssetInfo (InternalPlugin& processor, bool now);

    /** Loads the asset's clip (the preset's sample bank) through the processor's loadFile; asks
        for the asset record first when it names no clip, and downloads a clip that is not on disk,
        which the processor loads when the download ends (sampleBankDownloadEnded). */
    static void loadSampleBank (InternalPlugin& processor, bool now);

    /** Loads the sample bank that loadSampleBank waits for when this download is it. */
    static void sampleBankDownloadEnded (InternalPlugin& processor, const ApiResult& download);

    /** The asset's "id", -1 when it has none. */
    static int getPresetId (InternalPlugin& processor);

    /** The asset's link: "download_link", else "audio_link", else "preview_link" (the first present
        wins, even empty); an empty URL without one. A link of the online market refreshes the asset
        record (without waiting). */
    static juce::URL getPresetLinks (InternalPlugin& processor);

    /** The local file the asset's link downloads to; empty without a link or a safe place for it. */
    static juce::String getDownloadLink (InternalPlugin& processor);

private:
    /** The asset's link; only a link read for a caller refreshes a market asset (the refresh's own
        answer must not start another). */
    static juce::URL linkOf (InternalPlugin& processor, bool refreshMarketLinks);

    PresetMetadata() = delete;
};
