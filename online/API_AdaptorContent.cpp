// The web client's preset, pack and audio-clip operations (declared in API_Adaptor.h).
#include "online/API_Adaptor.h"

#include "core/LocalWebFiles.h"
#include "online/ApiSettings.h"
#include "online/ContentRequests.h"
#include "online/JsonToJuceReader.h"

namespace
{
constexpr int searchWaitMs = 10000;
constexpr int addToPackTimeoutMs = 4000;
constexpr int recordTimeoutMs = 3000;
constexpr int clipDownloadTimeoutMs = 10000;
constexpr int longTimeoutMs = 20000;
} // namespace

void API_Adaptor::finishRequestOnWire()
{
    // The worker drops the answer of a request it was asked to stop during; it is never killed. A
    // worker still busy after the wait just finishes later, and the idle tick starts the next pass.
    signalThreadShouldExit();
    // Returns after at most 10 s whether or not the worker has stopped, and the result is ignored,
    // so callers must not assume that the worker is gone. The calling thread blocks meanwhile.
    waitForThreadToExit (searchWaitMs);
}

// Posts on the calling thread with a poster of its own, has handleResponse take in the answer and
// reads the result back by address. If the entry found has another key, the caller gets an empty
// ApiResult rather than a foreign answer.
ApiResult API_Adaptor::postAndStore (const juce::URL& address, int connectionTimeoutMs)
{
    FormPoster immediate;
    auto answer = immediate.post (address, connectionTimeoutMs);
    handleResponse (address, answer.text, answer.statusCode);

    // The result of this very request (a worker may have stored other answers meanwhile).
    auto stored = getResultForURL (address);
    return ApiRequest::keyOf (stored.url) == ApiRequest::keyOf (address) ? stored : ApiResult();
}

// Posts for the record on the calling thread, then queues the clip it links to unless that is
// already on disk. The returned file may therefore not exist yet; an empty File means that a step
// failed.
juce::File API_Adaptor::downloadClipOfRecord (const juce::URL& recordAddress, int connectionTimeoutMs)
{
    FormPoster immediate;
    const auto answer = immediate.post (recordAddress, connectionTimeoutMs);

    juce::ValueTree record ("resp");
    JsonToJuceReader reader;
    // Blank text is tested on its own because the reader accepts an empty answer as parsed.
    if (answer.text.trim().isEmpty() || !reader.parseToValueTree (answer.text, record))
        return {};

    const juce::URL link (ContentRequests::downloadLinkOf (record));
    if (link.isEmpty())
        return {};

    const auto target = getLocalFileForUrl (link, ApiSettings::getBaseAddress());
    if (target == juce::File())
        return {};

    // A file already on disk counts; otherwise only a download actually queued does.
    return target.existsAsFile() || downloadFile (link) ? target : juce::File();
}

//==============================================================================
void API_Adaptor::getPresets (int packId)
{
    finishRequestOnWire();

    searchQuery.packId = packId;
    searchQuery.page = 0;
    // Page 0 of 1 leaves room for one step: unless pages changes, nextSearchPage moves on to page
    // 1 and then stops.
    searchQuery.pages = 1;
    searchQuery.kind = SearchQuery::presets;
    searchQuery.search = {};

    enqueueRequest (ContentRequests::presetsOfPack (packId), ApiRequestKind::fetch);
}

void API_Adaptor::searchPresets (SearchQuery query)
{
    searchQuery = query;
    enqueueRequest (ContentRequests::presetSearch (query), ApiRequestKind::fetch);
}

ApiResult API_Adaptor::listPacks (const juce::String& productName)
{
    return performRequest (ContentRequests::packList (productName), false);
}

void API_Adaptor::getPack (int packId) { enqueueRequest (ContentRequests::packById (packId), ApiRequestKind::fetch); }

void API_Adaptor::getPackByName (const juce::String& productName, const juce::String& packName)
{
    enqueueRequest (ContentRequests::packByName (productName, packName), ApiRequestKind::fetch);
}

void API_Adaptor::getPackInfo (int packId)
{
    enqueueRequest (ContentRequests::packInfoById (packId), ApiRequestKind::fetch);
}

void API_Adaptor::getPackInfoByName (const juce::String& packName)
{
    enqueueRequest (ContentRequests::packInfoByName (packName), ApiRequestKind::fetch);
}

ApiResult API_Adaptor::getPresetByName (const juce::String& productName, const juce::String& presetName, bool now)
{
    return performRequest (ContentRequests::presetRecord (productName, presetName), now);
}

// The name check looks at any position, so "Warm..Pad" is refused just like "../Pad" or "a/b".
void API_Adaptor::downloadPreset (const juce::String& presetName, const juce::String& productName)
{
    // Names from the service or a stored preset: one that climbs or separates folders is refused
    // rather than mended, so no download can land under another name.
    for (const auto& name : {presetName, productName})
        if (name.contains ("..") || name.containsAnyOf ("/\\"))
            return;

    const auto address = ContentRequests::presetDownload (presetName, productName);
    const auto target = getLocalFileForUrl (address, ApiSettings::getBaseAddress());

    // A name that cannot be a single file name inside the presets folder is not downloaded.
    if (target != juce::File())
        queueDownload (address, target);
}

void API_Adaptor::uploadPreset (juce::ValueTree metadata, const juce::String& presetFilePath)
{
    const auto file = juce::File::isAbsolutePath (presetFilePath) ? juce::File (presetFilePath) : juce::File();
    performRequest (ContentRequests::presetUpload (metadata, file), false);
}

void API_Adaptor::addPresetToPack (int presetId, int packId)
{
    if (ApiSettings::getBaseAddress().isEmpty())
        return;

    FormPoster immediate;
    immediate.post (ContentRequests::addPresetToPack (presetId, packId), addToPackTimeoutMs);
}

//==============================================================================
void API_Adaptor::searchAudio (int packId, int page)
{
    finishRequestOnWire();

    searchQuery.packId = packId;
    // The requested page goes only into the request; the stored query restarts at page 0 of 1,
    // which searchClips then corrects.
    searchQuery.page = 0;
    searchQuery.pages = 1;
    searchQuery.kind = SearchQuery::audioClips;
    searchQuery.search = {};

    enqueueRequest (ContentRequests::clipsOfPack (packId, page), ApiRequestKind::fetch);
}

void API_Adaptor::searchClips (SearchQuery query)
{
    searchQuery = query;

    // A pack id of -1 means a search not tied to one pack. With a pack, the query's search part
    // plays no role: clipsOfPack takes only pack and page, and searchAudio clears the stored one.
    if (query.packId != -1)
    {
        searchAudio (query.packId, query.page);

        // The pack search starts its paging over; a later page keeps its place, or paging would
        // ask for the same page for ever.
        searchQuery.page = query.page;
        // For page 2 of 5, searchAudio requests page 2 but leaves 0 of 1 stored; restoring 2 of 5
        // from the by-value copy lets nextSearchPage go on to page 3.
        searchQuery.pages = query.pages;
        return;
    }

    enqueueRequest (ContentRequests::clipSearch (query), ApiRequestKind::fetch);
}

// A query of any other kind is stored but sends nothing.
void API_Adaptor::runSearch (SearchQuery query)
{
    searchQuery = query;

    if (query.kind == SearchQuery::audioClips)
        searchClips (query);
    else if (query.kind == SearchQuery::presets)
        searchPresets (query);
}

// Returns 0 once the next page has been requested, or the current page number when none is left.
// From page 0 with pages at 2, two calls request pages 1 and 2 and a third returns 2.
int API_Adaptor::nextSearchPage()
{
    if (searchQuery.page >= searchQuery.pages)
        return searchQuery.page;

    ++searchQuery.page;
    runSearch (searchQuery);
    return 0;
}

// The record serves only for its link to the clip, and the resulting file is not handed back. An
// empty name does nothing.
void API_Adaptor::getAudioInfo (const juce::String& fileName, const juce::String& packName)
{
    if (fileName.isNotEmpty())
        downloadClipOfRecord (ContentRequests::audioInfoByFile (fileName, packName), longTimeoutMs);
}

// With now false the caller gets an empty tree and the request waits for the worker; with now true
// the call blocks and returns the stored answer's tree.
juce::ValueTree API_Adaptor::getAudioInfoForFile (const juce::String& fileName, bool now, const juce::String& packName)
{
    if (fileName.isEmpty())
        return {};

    const auto address = ContentRequests::audioInfoForFile (fileName, packName);

    if (!now)
    {
        enqueueRequest (address, ApiRequestKind::fetch);
        return {};
    }

    auto result = postAndStore (address, recordTimeoutMs);
    sendChangeMessage();
    return result.tree;
}

void API_Adaptor::getAudioInfoForClip (int clipId, bool now)
{
    if (clipId < 0)
        return;

    const auto address = ContentRequests::audioInfoForClip (clipId);

    if (now)
        postAndStore (address, recordTimeoutMs);
    else
        enqueueRequest (address, ApiRequestKind::fetch);
}

void API_Adaptor::downloadAudioClip (int clipId, const juce::String& packName)
{
    downloadClipOfRecord (ContentRequests::clipDownloadInfo (clipId, packName), clipDownloadTimeoutMs);
}

juce::ValueTree API_Adaptor::uploadAudio (const juce::String& audioFilePath, const juce::String& packName)
{
    const auto result = uploadAudioAs (audioFilePath, packName, ApiSettings::getUserId());
    return result.has_value() ? result->tree : juce::ValueTree();
}

// nullopt means that nothing was sent, because the file fails the upload limit check or the user
// id is -1. A value means that the request was posted, though its result can still be empty;
// uploadAudio returns only a tree and so hides the difference.
std::optional<ApiResult> API_Adaptor::uploadAudioAs (const juce::String& audioFilePath, const juce::String& packName,
                                                     int userId)
{
    const auto file = juce::File::isAbsolutePath (audioFilePath) ? juce::File (audioFilePath) : juce::File();

    if (!ContentRequests::fitsUploadLimit (file, ContentRequests::audioUploadLimitBytes) || userId == -1)
        return std::nullopt;

    return postAndStore (ContentRequests::audioUpload (file, packName, userId), longTimeoutMs);
}

void API_Adaptor::setAudioThumbnail (int clipId, const juce::String& picturePath)
{
    const auto file = juce::File::isAbsolutePath (picturePath) ? juce::File (picturePath) : juce::File();

    // Checked before posting, so a picture that fails the limit costs no connection.
    if (!ContentRequests::fitsUploadLimit (file, ContentRequests::thumbnailUploadLimitBytes))
        return;

    FormPoster immediate;
    immediate.post (ContentRequests::audioThumbnail (clipId, file), longTimeoutMs);
}
