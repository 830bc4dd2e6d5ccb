#pragma once

#include "online/ApiDownloads.h"
#include "online/ApiRequest.h"
#include "online/ApiResult.h"
#include "online/FormPoster.h"
#include "online/SearchQuery.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

/** The program's client of the maker's web service. Every object that talks to the service owns
    one (processors, the library, the account views, the update panel ...); answers never cross
    from one client to another.

    Requests wait in a first-in, first-out queue and are performed one per pass on the worker thread
    "API connection"; a 100 ms timer starts the next pass. Each answer is converted into a value tree
    and kept in a short results list (the newest per address), and every pass sends a change
    message. Listeners, on the message thread, purge old results when more than 9 are stored, copy
    the list under the results lock (getResults()) and pick their answers by address.

    Requests and downloads go only to the configured service (ApiSettings); downloads are written to
    a partial file and moved into place when complete, and report their end as a download result
    (ApiResult::isDownload) whose `succeeded` says whether the file is there.
*/
class API_Adaptor : public juce::ChangeBroadcaster,
                    public juce::ChangeListener,
                    private juce::Thread,
                    private juce::URL::DownloadTaskListener
{
public:
    /** Connection time-outs in milliseconds. */
    static constexpr int queuedFetchTimeoutMs = 6000;
    static constexpr int immediateFetchTimeoutMs = 5000;
    /** Results older than this are purged. */
    static constexpr juce::uint32 resultLifetimeMs = 5000;

    /** Builds an idle client. When a crash log of an earlier run waits in the user data folder, the
        first client of the process sends it (sendCrashLog). Owner's thread. */
    API_Adaptor();

    /** Stops the timer and the worker (aborting a request on the wire), drops the queued requests
        unsent, clears the results and cancels unfinished downloads. Owner's thread, which need not
        be the message thread: from the moment the destructor starts nothing restarts the worker or
        the timer, and a tick already under way on the message thread is waited for. */
    ~API_Adaptor() override;

    //==============================================================================
    /** Queues a request. A request whose address and form fields (in order) equal one already
        waiting is dropped, whatever its kind and target; so is an address that is not on the
        configured service. Returns true when the request was queued. Any thread. */
    bool enqueueRequest (const juce::URL& address, ApiRequestKind kind, const juce::String& target = {});

    /** now = false: queues the address as a fetch and returns an empty result at once.
        now = true: posts it on the calling thread (5000 ms connection time-out), stores the answer,
        sends a change message and returns a copy of the stored result.
        With an empty base address nothing is sent and an empty result returned. */
    ApiResult performRequest (const juce::URL& address, bool now);

    /** Converts an answer into a result and stores it, replacing any stored result of the same
        address (form fields not compared). An answer whose text begins with "file" is not stored.
        Worker, download or caller thread. */
    void handleResponse (const juce::URL& address, const juce::String& answerText, int statusCode = 200);

    //==============================================================================
    /** A copy of the results list, oldest first. Any thread. */
    juce::Array<ApiResult> getResults() const;

    /** The newest result whose address (without form fields) equals the address's; an empty
        result when there is none. Any thread. */
    ApiResult getResultForURL (const juce::URL& address) const;

    /** Removes every stored result with the same address and form fields as the given one. */
    void consumeResult (const ApiResult& result);

    /** Removes every result stored more than 5000 ms ago (32-bit unsigned difference, so the
        counter may wrap). */
    void purgeOldResults();

    /** The number of requests still waiting (not counting one on the wire). Any thread. */
    int getNumQueuedRequests() const;

    /** True while the worker thread runs a pass (a request is on the wire). Any thread. */
    bool isWorking() const { return isThreadRunning(); }

    //==============================================================================
    /** Downloads the address into its local file (getLocalFileForUrl), unless that file exists.
        Returns false when the address is empty, is not on the configured service, or has no safe
        local file. Any thread. */
    bool downloadFile (const juce::URL& address);

    /** Queues a download of the address into the target file. Nothing is queued when the target
        exists, lies outside the program's data folders or the address is not on the service. The
        target's folder is created when missing. Returns true when the download was queued. */
    bool queueDownload (const juce::URL& address, const juce::File& target);

    /** True while a download to that target (any download for an empty path) waits in the queue or
        has not ended. Any thread. */
    bool isDownloading (const juce::String& targetPath) const;

    //==============================================================================
    /** Sends the usage session of this process, once per process (a fresh API_Adaptor_Deleting is
        made for it when the main editor opens). */
    void startSession();

    /** Uploads the crash log of the user data folder and deletes it, once per process; the upload
        runs on the message thread soon after this returns, if this client still exists then. */
    void sendCrashLog();

    //==============================================================================
    // Account requests (built in AccountRequests.cpp). Login, sign-up, the profile update and the
    // picture upload use no state of the client; none of them writes the user data, and none keeps
    // the address with its fields in the results list, so a password never stays in memory here.

    /** "customer/login/" with "email", "password", sent at once (8000 ms). The answer as a tree
        "response"; a tree without properties when nothing usable came back (no connection, an
        answer that is not JSON). AccountRequests::isAccountAnswer tells a login from a refusal. */
    juce::ValueTree login (juce::String email, juce::String password);

    /** "customer/register/" with "email", "password", "user_name" (in that order), sent at once
        (6000 ms); answers as login does. */
    juce::ValueTree registerCustomer (juce::String email, juce::String userName, juce::String password);

    /** "registration/get_user_info/" with "user_email". now: sent at once (6000 ms), the answer as a
        tree "userData" (no properties on failure); otherwise queued and an invalid tree returned. */
    juce::ValueTree getUserInfo (juce::String email, bool now);

    /** Queues "registration/get_user_info/" with "user_id" when the id is above 0. Always returns an
        invalid tree. */
    juce::ValueTree getUserInfoById (int userId);

    /** "registration/set_user_info/" with "user_email" (the logged-in e-mail, sent even when empty),
        then one field per property of the tree whose text is not empty, in order; sent at once
        (3000 ms), the answer discarded. */
    void setUserInfo (juce::ValueTree profileFields);

    /** "registration/upload_profile_image/" with the file part "profile_image" (image/jpeg) and
        "user_email" ("none" when the user data has no "email"), sent at once (10000 ms). Shows the
        answer's "errorMessage" (and reports it), else "Profile Updated"; a failed connection or an
        answer that is not JSON shows "connection error" and is reported. Returns true only when the
        service accepted the picture. */
    bool uploadProfileImage (juce::String picturePath);

    //==============================================================================
    // Preset, pack and audio-clip requests (API_AdaptorContent.cpp; fields: ContentRequests).
    // Message thread unless noted; uploads also from the content tools' threads.

    /** Presets of a pack, page 1; waits (at most 10 s, never by force) for the request on the wire,
        whose answer is then dropped, and makes the stored query the pack's preset search. */
    void getPresets (int packId);
    /** Stores the query and queues its preset search. */
    void searchPresets (SearchQuery query);
    /** Queues the pack list of the product (family prefix removed); returns an empty result. */
    ApiResult listPacks (const juce::String& productName);
    void getPack (int packId);
    void getPackByName (const juce::String& productName, const juce::String& packName);
    void getPackInfo (int packId);
    void getPackInfoByName (const juce::String& packName);
    /** The preset's record, posted now (the answer is returned) or queued. */
    ApiResult getPresetByName (const juce::String& productName, const juce::String& presetName, bool now);
    /** Downloads the preset into its local file (Presets/product/name.fx) unless that file exists. */
    void downloadPreset (const juce::String& presetName, const juce::String& productName);
    /** Queues the upload of a preset file with its metadata (whose "product_version" it sets). */
    void uploadPreset (juce::ValueTree metadata, const juce::String& presetFilePath);
    /** Posts now (4 s connection time-out) and drops the answer. */
    void addPresetToPack (int presetId, int packId);

    /** Clips of a pack; waits for the request on the wire like getPresets and makes the stored
        query the pack's clip search. */
    void searchAudio (int packId, int page);
    /** Stores the query; a pack query runs as searchAudio, any other as the filtered clip search. */
    void searchClips (SearchQuery query);
    /** Stores the query and runs the search of its kind (clips or presets). */
    void runSearch (SearchQuery query);
    /** Asks for the stored search's next page and returns 0; past the last page asks for nothing and
        returns the stored page. */
    int nextSearchPage();
    /** Posts now (20 s) and downloads the record's clip (or preview) unless it is on disk. */
    void getAudioInfo (const juce::String& fileName, const juce::String& packName);
    /** The record of a clip by file name: posted now (3 s, stored, change message, returned) or
        queued (an invalid tree returned). */
    juce::ValueTree getAudioInfoForFile (const juce::String& fileName, bool now, const juce::String& packName);
    /** The record of a clip by id, posted now (stored without a change message) or queued. */
    void getAudioInfoForClip (int clipId, bool now);
    /** Posts now (10 s) and downloads the record's clip (or preview). */
    void downloadAudioClip (int clipId, const juce::String& packName);
    /** Uploads an audio file of at most 200,000,000 bytes for the logged-in user, now (20 s); the
        answer tree, or an invalid tree when nothing was sent. Caller's thread. */
    juce::ValueTree uploadAudio (const juce::String& audioFilePath, const juce::String& packName);
    /** uploadAudio for the given user id (read on the message thread beforehand), for threads that
        must not read the user data: the result of this upload; none when nothing was sent. */
    std::optional<ApiResult> uploadAudioAs (const juce::String& audioFilePath, const juce::String& packName,
                                            int userId);
    /** Posts a clip record request now and downloads the record's clip (or preview) unless it is on
        disk. The clip's local file (on disk or being downloaded); an empty file when the request
        failed or the record names no clip that can be fetched. Caller's thread. */
    juce::File downloadClipOfRecord (const juce::URL& recordAddress, int connectionTimeoutMs);
    /** Uploads a picture of at most 20,000,000 bytes for the clip, now (20 s). Caller's thread. */
    void setAudioThumbnail (int clipId, const juce::String& picturePath);

    //==============================================================================
    /** The paged search of the preset browser. Message thread. */
    SearchQuery& getSearchQuery() noexcept { return searchQuery; }

    /** The clock that stamps and ages results: the framework's millisecond counter unless a test
        gives its own. Set before any request runs. */
    void setClock (std::function<juce::uint32()> newClock);

    /** Does nothing: a client is a change listener only so owners can chain clients. */
    void changeListenerCallback (juce::ChangeBroadcaster*) override {}

protected:
    /** Called on the message thread at the first timer tick that finds the worker idle: starts the
        next pass when requests wait, then purges old results. */
    virtual void onIdle();

private:
    class IdleTicker;

    void run() override;
    void idleTick();
    void finished (juce::URL::DownloadTask* task, bool success) override;
    void progress (juce::URL::DownloadTask*, juce::int64, juce::int64) override {}

    /** Lets the request on the wire end (its answer dropped) before a new search. */
    void finishRequestOnWire();
    /** Posts now and stores the answer; the stored result of that address and fields. */
    ApiResult postAndStore (const juce::URL& address, int connectionTimeoutMs);

    void startDownloadTask (const juce::URL& address, const juce::String& target);
    void storeResult (ApiResult result);
    void storeDownloadOutcome (const ApiDownloads::Outcome& outcome);
    void wakeWorker();
    void startWorker();
    void startIdleTick();
    juce::uint32 now() const;

    juce::CriticalSection queueLock; // guards queue (any thread enqueues, worker takes)
    juce::Array<ApiRequest> queue;

    juce::CriticalSection resultsLock; // guards results (worker, download and caller threads write; any reads)
    juce::Array<ApiResult> results;

    ApiDownloads downloads; // has its own task lock
    // The worker's connection; cancelled from the destructor. A request on the wire when the worker
    // is asked to stop goes through, and the worker drops its answer.
    FormPoster poster{FormPoster::OnThreadStop::finish};
    SearchQuery searchQuery; // message thread only
    std::function<juce::uint32()> clock;

    // Starting the worker or the idle tick happens under this lock, after a look at `closing`; the
    // destructor sets `closing` under it, so no start can follow (worker, message and any
    // enqueueing thread start; the destructor's thread closes).
    juce::CriticalSection lifecycleLock;
    std::atomic<bool> closing{false}; // written under lifecycleLock by the destructor; read by every thread

    // The 100 ms idle tick on the message thread. Kept apart from the client so that a tick the
    // message thread has already taken up never runs into a destroyed client.
    std::shared_ptr<IdleTicker> idleTicker;

    JUCE_DECLARE_WEAK_REFERENCEABLE (API_Adaptor)
    JUCE_DECLARE_NON_COPYABLE (API_Adaptor)
};
