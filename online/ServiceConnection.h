#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>

/** One request to the web service, following its redirects itself so that every address it opens,
    the first and each redirect's, lies on the configured service (ApiSettings::isServiceAddress)
    before anything is sent there. A redirect elsewhere (another host, port or scheme, a local file)
    ends the request as refused; at most `maximumRedirects` are followed.

    As browsers do, a form posted to an address that answers 301, 302 or 303 is not sent again: the
    new address is fetched with GET. 307 and 308 post the same form to the new address.

    The form poster and the download tasks each use one per request, on their own thread; cancel()
    may come from any thread and aborts the connection under way at once.
*/
class ServiceConnection
{
public:
    static constexpr int maximumRedirects = 5;

    enum class Outcome
    {
        connected, // an answer began: getStream() reads it
        refused,   // the address or a redirect is not on the service
        failed,    // no connection, or too many redirects
        cancelled
    };

    /** Prepares a POST (form fields in the body) or a GET (form fields in the query). */
    ServiceConnection (const juce::URL& address, bool post, int connectionTimeoutMs);
    ~ServiceConnection();

    /** Opens the address and follows its redirects. Blocks for up to the connection time-out per
        address. Caller's thread. */
    Outcome connect();

    /** The connected stream after connect() returned `connected`; null otherwise. Caller's thread. */
    juce::WebInputStream* getStream() const noexcept { return stream.get(); }

    /** Aborts the connection under way and every later one. Any thread. */
    void cancel();

    /** The absolute address a "Location" header names, read against the address that answered. */
    static juce::String resolveLocation (const juce::String& answeredAddress, const juce::String& location);

private:
    bool isCancelled() const;

    std::optional<juce::URL> address; // the address to open next; replaced, never assigned (see ApiResult)
    bool post;
    int connectionTimeoutMs;

    juce::CriticalSection streamLock;             // guards stream and cancelled (caller's thread and cancel())
    std::unique_ptr<juce::WebInputStream> stream; // the connection of the current address
    bool cancelled = false;

    JUCE_DECLARE_NON_COPYABLE (ServiceConnection)
};
