#pragma once

#include "online/ApiResult.h"
#include "online/SearchQuery.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

/** The addresses (endpoint plus ordered form fields) of the web service's preset, pack and audio-clip
    requests. Pure builders: they read their arguments and the shared user data (ApiSettings) and
    send nothing; the web client's operations queue or post what they build.

    Fields are added in the order the service expects. A field with a condition is left out when the
    condition fails; numbers are decimal text. Message thread (the user data is read there).
*/
class ContentRequests
{
public:
    /** Audio files larger than this are not uploaded; nor are thumbnails larger than the second. */
    static constexpr juce::int64 audioUploadLimitBytes = 200000000;
    static constexpr juce::int64 thumbnailUploadLimitBytes = 20000000;

    /** The title of the product and its search platform, as the service knows them. */
    static constexpr const char* productTitle = "KW Gravik";

    /** The name without one leading "KW " (the family prefix). */
    static juce::String withoutFamilyPrefix (const juce::String& productName);

    /** A tempo as the service reads it: up to six significant digits, no trailing zeros (120, 95.5). */
    static juce::String tempoText (float bpm);

    //==============================================================================
    // Presets and packs.
    static juce::URL presetsOfPack (int packId);
    static juce::URL presetSearch (const SearchQuery& query);
    static juce::URL packList (const juce::String& productName);
    static juce::URL packById (int packId);
    static juce::URL packByName (const juce::String& productName, const juce::String& packName);
    static juce::URL packInfoById (int packId);
    static juce::URL packInfoByName (const juce::String& packName);
    static juce::URL presetRecord (const juce::String& productName, const juce::String& presetName);
    static juce::URL presetDownload (const juce::String& presetName, const juce::String& productName);
    static juce::URL addPresetToPack (int presetId, int packId);

    /** Sets "product_version" on the metadata (the caller's tree), then one field per non-empty
        property except "state", "audio_clip" for an asset child with an id, the file part
        "preset_file" and "user_email" (sent even when empty). */
    static juce::URL presetUpload (juce::ValueTree metadata, const juce::File& presetFile);

    //==============================================================================
    // Audio clips.
    static juce::URL clipsOfPack (int packId, int page);
    static juce::URL clipSearch (const SearchQuery& query);
    static juce::URL audioInfoByFile (const juce::String& fileName, const juce::String& packName);
    static juce::URL audioInfoForFile (const juce::String& fileName, const juce::String& packName);
    static juce::URL audioInfoForClip (int clipId);
    static juce::URL clipDownloadInfo (int clipId, const juce::String& packName);
    static juce::URL audioUpload (const juce::File& audioFile, const juce::String& packName, int userId);
    static juce::URL audioThumbnail (int clipId, const juce::File& picture);

    /** A clip record's link to download: "download_link" when the record has it, else
        "preview_link"; a present but empty "download_link" gives empty. */
    static juce::String downloadLinkOf (const juce::ValueTree& clipRecord);

    /** Whether a request sent now was carried out: a JSON answer with a 2xx status and no error text
        ("error_message", "errorMessage"). A dropped or refused connection is a failure; the reason
        is the service's error text, else a short description. */
    static juce::Result outcomeOf (const ApiResult& result);

    /** True when the file exists (not a folder) and holds at most the limit. */
    static bool fitsUploadLimit (const juce::File& file, juce::int64 limitBytes);

private:
    ContentRequests() = delete;
};
