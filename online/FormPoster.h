#pragma once

#include <juce_core/juce_core.h>

/** Sends one form request at a time to the web service and reads the whole answer.

    The form fields travel in the POST body, URL-encoded in the order they were added, or as a
    multipart form when files are attached; at most 5 redirects are followed. Addresses that are not
    on the configured service (ApiSettings::isServiceAddress) are never opened. The web client's
    worker owns one and cancels it from the message thread when the client is destroyed; the report
    senders use a local one.
*/
class FormPoster
{
public:
    struct Answer
    {
        juce::String text;    // the whole answer; empty when nothing could be read
        int statusCode = 0;   // 0 when no answer arrived
        bool opened = false;  // a connection was made and an answer began
        bool refused = false; // the address is not on the configured service
    };

    FormPoster() = default;

    /** Posts the form and reads the answer on the calling thread; blocks for up to the connection
        time-out plus the transfer. Returns an empty answer when cancelled. */
    Answer post (const juce::URL& address, int connectionTimeoutMs);

    /** Aborts the request under way, if any, and every later one. Any thread. */
    void cancel();

private:
    juce::CriticalSection streamLock; // guards active and cancelled (poster's thread and cancel())
    juce::WebInputStream* active = nullptr;
    bool cancelled = false;

    JUCE_DECLARE_NON_COPYABLE (FormPoster)
};
