#include "online/API_Adaptor.h"

#include "online/ApiSettings.h"
#include "online/JsonToJuceReader.h"
#include "online/WebReports.h"
#include "core/LocalWebFiles.h"
#include "core/SharedConstants.h"

namespace
{
constexpr int idleTickMs = 100;
constexpr int workerStopWaitMs = 100000;

bool isInsideDataFolders (const juce::File& file)
{
    return file.isAChildOf (SharedConstants::userDataFolder()) || file.isAChildOf (SharedConstants::commonDataFolder());
}
} // namespace

//==============================================================================
/** The framework's timer calls a tick on the message thread after it has let go of its own lock,
    so a timer that is part of the client could be ticked after another thread destroyed it. This
    timer outlives its client: the client detaches it (waiting for a tick under way) and it is freed
    on the message thread, after any tick already taken up. */
class API_Adaptor::IdleTicker : public juce::Timer, public std::enable_shared_from_this<IdleTicker>
{
public:
    explicit IdleTicker (API_Adaptor& owner) : client (&owner) {}
    ~IdleTicker() override { stopTimer(); }

    void timerCallback() override
    {
        // A client that deletes itself in its tick releases this ticker too; when the program is
        // quitting no message can hold it, so the tick holds it until it ends.
        const auto keepAlive = shared_from_this();
        const juce::ScopedLock sl (clientLock);

        if (client != nullptr)
        {
            const juce::ScopedValueSetter<bool> inTick (ticking, true);
            client->idleTick(); // may delete the client (a self-deleting client does)
        }
    }

    /** Ends every call into the client; waits for a tick under way on another thread. */
    void detach()
    {
        const juce::ScopedLock sl (clientLock);
        client = nullptr;
        disarm();
    }

    // The framework's own running flag may only be read on the message thread; the worker asks this.
    void arm (int intervalMs)
    {
        armed = true;
        startTimer (intervalMs);
    }

    void disarm()
    {
        stopTimer();
        armed = false;
    }

    bool isArmed() const noexcept { return armed; }

    /** True while this thread is inside a tick. Message thread. */
    bool isTicking() const noexcept { return ticking; }

    /** Frees the ticker where no tick can still be on its way to it. */
    static void release (std::shared_ptr<IdleTicker> ticker)
    {
        auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();

        if (messageManager == nullptr || (messageManager->isThisTheMessageThread() && !ticker->isTicking()))
            return;

        // A message posted now runs after any tick that is already under way.
        juce::MessageManager::callAsync ([held = std::move (ticker)] {});
    }

private:
    juce::CriticalSection clientLock; // guards client: the message thread ticks, the closing client detaches
    API_Adaptor* client;
    bool ticking = false; // message thread only
    std::atomic<bool> armed { false }; // written where the timer starts and stops, read by the worker
};

API_Adaptor::API_Adaptor()
    : juce::Thread ("API connection"), clock ([] { return juce::Time::getMillisecondCounter(); }),
      idleTicker (std::make_shared<IdleTicker> (*this))
{
    results.ensureStorageAllocated (8);

    if (WebReports::crashLogFile().existsAsFile())
        sendCrashLog();
}

API_Adaptor::~API_Adaptor()
{
    {
        const juce::ScopedLock sl (lifecycleLock);
        closing = true;
    }

    idleTicker->detach();

    signalThreadShouldExit();
    poster.cancel();
    stopThread (workerStopWaitMs);

    masterReference.clear();

    {
        const juce::ScopedLock sl (resultsLock);
        results.clear();
    }

    {
        const juce::ScopedLock sl (queueLock);
        queue.clear();
    }

    downloads.cancelAll();

    IdleTicker::release (std::move (idleTicker));
}

//==============================================================================
bool API_Adaptor::enqueueRequest (const juce::URL& address, ApiRequestKind kind, const juce::String& target)
{
    if (closing || !ApiSettings::isServiceAddress (address))
        return false;

    auto key = ApiRequest::keyOf (address);

    {
        const juce::ScopedLock sl (queueLock);

        for (int i = queue.size(); --i >= 0;)
            if (ApiRequest::keyOf (queue.getReference (i).url) == key)
                return false;

        queue.add ({address, kind, target});
    }

    wakeWorker();
    return true;
}

void API_Adaptor::wakeWorker()
{
    if (isThreadRunning())
        startIdleTick();
    else
        startWorker();
}

void API_Adaptor::startWorker()
{
    const juce::ScopedLock sl (lifecycleLock);

    if (!closing)
        startThread();
}

void API_Adaptor::startIdleTick()
{
    const juce::ScopedLock sl (lifecycleLock);

    if (!closing)
        idleTicker->arm (idleTickMs);
}

ApiResult API_Adaptor::performRequest (const juce::URL& address, bool now)
{
    if (ApiSettings::getBaseAddress().isEmpty())
        return {};

    if (!now)
    {
        enqueueRequest (address, ApiRequestKind::fetch);
        return {};
    }

    FormPoster immediate;
    auto answer = immediate.post (address, immediateFetchTimeoutMs);
    handleResponse (address, answer.text, answer.statusCode);
    sendChangeMessage();

    auto stored = getResultForURL (address);
    return ApiRequest::keyOf (stored.url) == ApiRequest::keyOf (address) ? stored : ApiResult();
}

void API_Adaptor::handleResponse (const juce::URL& address, const juce::String& answerText, int statusCode)
{
    if (answerText.startsWith ("file"))
        return;

    ApiResult result;
    result.url = juce::URL (address); // not copy-assigned: URL's copy assignment copies an empty body unsafely
    result.text = answerText;
    result.statusCode = statusCode;

    JsonToJuceReader reader;

    if (answerText.trim().isEmpty())
        result.error = "no answer";
    else if (!reader.parseToValueTree (answerText, result.tree))
        result.error = "the answer is not JSON: " + reader.getLastError();
    else
        result.succeeded = true;

    storeResult (std::move (result));
}

void API_Adaptor::storeResult (ApiResult result)
{
    result.time = now();
    auto address = result.url.toString (false);

    const juce::ScopedLock sl (resultsLock);

    for (int i = results.size(); --i >= 0;)
        if (results.getReference (i).url.toString (false) == address)
            results.remove (i);

    results.add (std::move (result));
}

//==============================================================================
juce::Array<ApiResult> API_Adaptor::getResults() const
{
    const juce::ScopedLock sl (resultsLock);
    return results;
}

ApiResult API_Adaptor::getResultForURL (const juce::URL& address) const
{
    auto text = address.toString (false);

    const juce::ScopedLock sl (resultsLock);

    for (int i = results.size(); --i >= 0;)
        if (results.getReference (i).url.toString (false) == text)
            return results.getReference (i);

    return {};
}

void API_Adaptor::consumeResult (const ApiResult& result)
{
    auto key = ApiRequest::keyOf (result.url);

    const juce::ScopedLock sl (resultsLock);

    for (int i = results.size(); --i >= 0;)
        if (ApiRequest::keyOf (results.getReference (i).url) == key)
            results.remove (i);
}

void API_Adaptor::purgeOldResults()
{
    auto current = now();

    const juce::ScopedLock sl (resultsLock);

    for (int i = results.size(); --i >= 0;)
        if (static_cast<juce::uint32> (current - results.getReference (i).time) > resultLifetimeMs)
            results.remove (i);
}

int API_Adaptor::getNumQueuedRequests() const
{
    const juce::ScopedLock sl (queueLock);
    return queue.size();
}

//==============================================================================
bool API_Adaptor::downloadFile (const juce::URL& address)
{
    if (address.isEmpty() || !ApiSettings::isServiceAddress (address))
        return false;

    auto target = getLocalFileForUrl (address, ApiSettings::getBaseAddress());

    if (target == juce::File())
        return false;

    return queueDownload (address, target);
}

bool API_Adaptor::queueDownload (const juce::URL& address, const juce::File& target)
{
    if (target.existsAsFile() || !isInsideDataFolders (target) || !ApiSettings::isServiceAddress (address))
        return false;

    // A folder that cannot be made is not fatal here: the download then fails and says so.
    target.getParentDirectory().createDirectory();

    return enqueueRequest (address, ApiRequestKind::downloadToFile, target.getFullPathName());
}

bool API_Adaptor::isDownloading (const juce::String& targetPath) const
{
    {
        // A download still waiting in the queue has not ended either.
        const juce::ScopedLock sl (queueLock);

        for (const auto& request : queue)
            if (request.kind == ApiRequestKind::downloadToFile
                && (targetPath.isEmpty() || juce::File (request.target) == juce::File (targetPath)))
                return true;
    }

    return downloads.isDownloading (targetPath);
}

void API_Adaptor::startDownloadTask (const juce::URL& address, const juce::String& target)
{
    // Checked again here, as requests can be queued directly with any target.
    auto file = juce::File::isAbsolutePath (target) ? juce::File (target) : juce::File();

    if (!isInsideDataFolders (file) || !ApiSettings::isServiceAddress (address))
    {
        storeDownloadOutcome ({file, false, "refused"});
        return;
    }

    if (auto ended = downloads.start (address, file, *this))
        storeDownloadOutcome (*ended);
}

void API_Adaptor::finished (juce::URL::DownloadTask* task, bool success)
{
    if (task == nullptr || closing)
        return;

    auto outcome = downloads.finish (*task, success);

    if (outcome.target == juce::File() || closing)
        return;

    storeDownloadOutcome (outcome);
    sendChangeMessage();
}

void API_Adaptor::storeDownloadOutcome (const ApiDownloads::Outcome& outcome)
{
    ApiResult result;
    result.url = juce::URL (outcome.target);
    result.text = outcome.target.getFullPathName();
    result.isDownload = true;
    result.succeeded = outcome.succeeded;
    result.error = outcome.error;
    storeResult (std::move (result));
}

//==============================================================================
void API_Adaptor::startSession()
{
    // Without a request to send, the idle tick still comes, so a self-deleting client that was
    // made for a session already sent goes away at once rather than at shutdown.
    if (!WebReports::claimUsageSession() || !enqueueRequest (WebReports::usageSessionRequest(), ApiRequestKind::fetch))
        startIdleTick();
}

void API_Adaptor::sendCrashLog()
{
    if (!WebReports::claimCrashLog())
        return;

    juce::WeakReference<API_Adaptor> client (this);

    juce::MessageManager::callAsync (
        [client]
        {
            // A client destroyed before this runs sends nothing; the log then waits for the next start.
            if (client.get() == nullptr)
                return;

            auto crashLog = WebReports::crashLogFile();

            if (crashLog.existsAsFile())
            {
                FormPoster uploader;
                uploader.post (WebReports::crashReportRequest(), WebReports::crashUploadTimeoutMs);
            }

            // Deleted whatever the upload gave, so one crash is reported at most once.
            crashLog.deleteFile();
        });
}

//==============================================================================
void API_Adaptor::setClock (std::function<juce::uint32()> newClock)
{
    clock = newClock != nullptr ? std::move (newClock) : [] { return juce::Time::getMillisecondCounter(); };
}

juce::uint32 API_Adaptor::now() const { return clock(); }

//==============================================================================
void API_Adaptor::run()
{
    if (!idleTicker->isArmed())
        startIdleTick();

    ApiRequest request;

    {
        const juce::ScopedLock sl (queueLock);

        if (queue.isEmpty())
            return;

        request = queue.removeAndReturn (0);
    }

    if (request.kind == ApiRequestKind::fetch)
    {
        auto answer = poster.post (request.url, queuedFetchTimeoutMs);

        // Asked to stop while the request was on the wire: the answer is dropped unreported.
        if (threadShouldExit())
            return;

        handleResponse (request.url, answer.text, answer.statusCode);
    }
    else if (request.kind == ApiRequestKind::downloadToFile)
    {
        startDownloadTask (request.url, request.target);
    }

    sendChangeMessage();
}

void API_Adaptor::idleTick()
{
    if (isThreadRunning())
        return;

    idleTicker->disarm();
    onIdle();
}

void API_Adaptor::onIdle()
{
    if (getNumQueuedRequests() > 0)
        startWorker();

    purgeOldResults();
}
