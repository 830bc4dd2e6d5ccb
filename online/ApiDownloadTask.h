#pragma once

#include "online/ServiceConnection.h"

#include <juce_core/juce_core.h>

/** One download of the web client: a GET of the address written into a file, on a thread of its
    own, with a connection time-out.

    Unlike the framework's stock download task it connects on its own thread rather than the
    caller's, gives up on a service that stops sending, and can be cancelled at any point (deleting
    it aborts the transfer at once), so neither the worker nor the client's owner can hang on a
    stalled service. It follows redirects only within the service (ServiceConnection): a redirect
    elsewhere fails the download. Reports its end to the listener (on its own thread) unless it was
    cancelled.
*/
class ApiDownloadTask : public juce::URL::DownloadTask, private juce::Thread
{
public:
    /** Starts downloading at once. */
    ApiDownloadTask (const juce::URL& address, const juce::File& file, juce::URL::DownloadTaskListener& listener,
                     int connectionTimeoutMs);

    /** Cancels the transfer if it still runs and waits for its thread; no report follows. */
    ~ApiDownloadTask() override;

private:
    void run() override;
    void end (bool success);

    ServiceConnection connection; // opened and read on the task's thread; cancelled from the deleting thread
    juce::URL::DownloadTaskListener& listener;

    JUCE_DECLARE_NON_COPYABLE (ApiDownloadTask)
};
