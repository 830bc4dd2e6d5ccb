#pragma once

#include <juce_core/juce_core.h>

class ServiceConnection;

/** Sends one form request at a time to the web service and reads the whole answer.

    The form fields travel in the POST body, URL-encoded in the order they were added, or as a
    multipart form when files are attached; at most 5 redirects are followed, each only within the
    service (ServiceConnection). Addresses that are not on the configured service
    (ApiSettings::isServiceAddress) are never opened, and an answer larger than
    `maximumAnswerBytes` is not kept: a page of results is a few hundred kilobytes. The web client's
    worker owns one and cancels it from the message thread when the client is destroyed; the report
    senders use a local one.
*/
class FormPoster
{
public:
    static constexpr size_t maximumAnswerBytes = 16 * 1024 * 1024;

    struct Answer
    {
        juce::String text;     // the whole answer; empty when nothing could be read
        int statusCode = 0;    // 0 when no answer arrived
        bool opened = false;   // a connection was made and an answer began
        bool refused = false;  // the address, or a redirect, is not on the configured service
        bool tooLarge = false; // the answer was longer than maximumAnswerBytes; text is empty
    };

    /** What a post does when the thread it runs on is asked to stop. */
    enum class OnThreadStop
    {
        abort, // the request under way ends at once (whoever stops the thread does not wait for it)
        finish // the request goes through; the thread drops the answer itself
    };

    explicit FormPoster (OnThreadStop whenThreadStops = OnThreadStop::abort) : onThreadStop (whenThreadStops) {}

    /** Posts the form and reads the answer on the calling thread; blocks for up to the connection
        time-out plus the transfer. Returns an empty answer when cancelled, or (unless made to finish)
        when the calling thread is asked to stop: the request under way is then aborted at once. */
    Answer post (const juce::URL& address, int connectionTimeoutMs);

    /** Aborts the request under way, if any, and every later one. Any thread. */
    void cancel();

private:
    /** Aborts the request under way when the thread that posts it is asked to stop. */
    struct ExitWatch : juce::Thread::Listener
    {
        ExitWatch (FormPoster& posterToAbort, juce::Thread* threadToWatch);
        ~ExitWatch() override;
        void exitSignalSent() override; // on the thread that sends the signal

        FormPoster& poster;
        juce::Thread* const thread;
    };

    const OnThreadStop onThreadStop;
    juce::CriticalSection streamLock; // guards active and cancelled (poster's thread, cancel(), exit signals)
    ServiceConnection* active = nullptr;
    bool cancelled = false;

    JUCE_DECLARE_NON_COPYABLE (FormPoster)
};
