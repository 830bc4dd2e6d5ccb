/*
 * Copies the service's stream into the target file in blocks of 32768 bytes and judges whether it
 * arrived whole. The constructor starts the thread, and run leaves through end, which sets the
 * flags before it calls the listener.
 */
#include "online/ApiDownloadTask.h"

ApiDownloadTask::ApiDownloadTask (const juce::URL& address, const juce::File& file,
                                  juce::URL::DownloadTaskListener& listenerToUse, int connectionTimeoutMs)
    : juce::Thread ("API download"), connection (address, false, connectionTimeoutMs), listener (listenerToUse)
{
    targetLocation = file;
    startThread();
}

ApiDownloadTask::~ApiDownloadTask()
{
    // Signalled before cancelling, so that when the broken read brings run to end, the listener is
    // not called.
    signalThreadShouldExit();
    connection.cancel();
    waitForThreadToExit (-1);
}

void ApiDownloadTask::run()
{
    if (connection.connect() != ServiceConnection::Outcome::connected || threadShouldExit())
        return end (false);

    auto& stream = *connection.getStream();

    httpCode = stream.getStatusCode();
    contentLength = stream.getTotalLength();

    bool written = true;

    {
        targetLocation.deleteFile(); // the stream would append to a file already there
        juce::FileOutputStream out (targetLocation);

        if (!out.openedOk())
            return end (false);

        juce::HeapBlock<char> buffer (32768);

        while (!threadShouldExit() && !stream.isExhausted())
        {
            auto got = stream.read (buffer.get(), 32768);

            if (got < 0 || stream.isError())
                break;

            if (got == 0)
                continue;

            if (!out.write (buffer.get(), (size_t) got))
            {
                written = false;
                break;
            }

            downloaded += got;
        }

        written = written && out.getStatus().wasOk();
    }

    // The scope above has closed the file before the listener hears of it. A negative length means
    // unknown and is accepted; 900 bytes of an announced 1000 fail.
    end (written && !stream.isError() && !threadShouldExit() && (contentLength < 0 || downloaded == contentLength));
}

void ApiDownloadTask::end (bool success)
{
    error = !success;
    finished = true;

    if (!threadShouldExit())
        listener.finished (this, success);
}
