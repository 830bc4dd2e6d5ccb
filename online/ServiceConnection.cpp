/*
 * Opens an address and walks its redirect chain one hop at a time. For each hop connect() checks
 * the address, publishes a new stream under the lock, connects with the lock released, and then
 * either stops or works out the next address from the answer. The lock lets cancel() reach
 * whichever stream is current. Following redirects rewrites the stored address and method, so an
 * object serves a single request.
 */
#include "online/ServiceConnection.h"

#include "online/ApiSettings.h"

namespace
{
bool isRedirect (int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool keepsTheForm (int status) { return status == 307 || status == 308; }

/** True when the text starts with a scheme ("https:", "file:" ...). */
bool hasScheme (const juce::String& text)
{
    // A colon further along does not count: in "a/b:c" the slash before it is no scheme character,
    // so the text is taken as a relative path.
    auto colon = text.indexOfChar (':');

    if (colon <= 0 || !juce::CharacterFunctions::isLetter (text[0]))
        return false;

    return text.substring (0, colon).containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+.-");
}
} // namespace

ServiceConnection::ServiceConnection (const juce::URL& addressToOpen, bool usePost, int timeoutMs)
    : post (usePost), connectionTimeoutMs (timeoutMs)
{
    address.emplace (addressToOpen);
}

ServiceConnection::~ServiceConnection() = default;

ServiceConnection::Outcome ServiceConnection::connect()
{
    for (int redirects = 0;; ++redirects)
    {
        if (!ApiSettings::isServiceAddress (*address))
            return Outcome::refused;

        auto next = std::make_unique<juce::WebInputStream> (*address, post);
        next->withConnectionTimeout (connectionTimeoutMs);
        next->withNumRedirectsToFollow (0); // followed here, each one checked

        std::unique_ptr<juce::WebInputStream> previous;
        juce::WebInputStream* opening = nullptr;

        {
            const juce::ScopedLock sl (streamLock);

            // Checked under the same lock that publishes the stream: an earlier cancel() is seen
            // here, a later one finds the new stream to abort.
            if (cancelled)
                return Outcome::cancelled;

            previous = std::move (stream);
            stream = std::move (next);
            opening = stream.get();
        }

        // The old connection is closed outside the lock, so cancel() need not wait for it.
        previous.reset();

        // No lock is held while this blocks, or cancel() could not get in. The raw pointer stays
        // valid because this thread alone replaces the stream.
        if (!opening->connect (nullptr) || opening->isError())
            return isCancelled() ? Outcome::cancelled : Outcome::failed;

        const auto status = opening->getStatusCode();
        const auto location = opening->getResponseHeaders()["Location"].trim();

        // A redirect without a target is the answer itself.
        if (!isRedirect (status) || location.isEmpty())
            return Outcome::connected;

        // The counter starts at 0, so a fifth redirect is still followed and a sixth fails.
        if (redirects == maximumRedirects)
            return Outcome::failed;

        const auto target = resolveLocation (address->toString (false), location);

        // Once a hop has switched to GET, post stays false, and a later 307 or 308 is fetched with
        // GET as well.
        if (post && keepsTheForm (status))
        {
            auto sameForm = address->withNewDomainAndPath (target);
            address.emplace (sameForm);
        }
        else
        {
            address.emplace (target);
            post = false;
        }
    }
}

void ServiceConnection::cancel()
{
    const juce::ScopedLock sl (streamLock);
    cancelled = true;

    // The stream is kept after a successful connect(), so this also aborts an answer being read.
    if (stream != nullptr)
        stream->cancel();
}

bool ServiceConnection::isCancelled() const
{
    const juce::ScopedLock sl (streamLock);
    return cancelled;
}

juce::String ServiceConnection::resolveLocation (const juce::String& answeredAddress, const juce::String& location)
{
    auto target = location.upToFirstOccurrenceOf ("#", false, false);

    if (hasScheme (target))
        return target;

    const auto scheme = answeredAddress.upToFirstOccurrenceOf ("://", false, false);

    if (target.startsWith ("//"))
        return scheme + ":" + target;

    const auto afterScheme = answeredAddress.fromFirstOccurrenceOf ("://", false, false);
    const auto pathStart = afterScheme.indexOfChar ('/');
    const auto origin = scheme + "://" + (pathStart < 0 ? afterScheme : afterScheme.substring (0, pathStart));

    if (target.startsWithChar ('/'))
        return origin + target;

    // A relative path replaces the last segment of the answered address's path.
    const auto path = pathStart < 0 ? juce::String ("/")
                                    : afterScheme.substring (pathStart).upToFirstOccurrenceOf ("?", false, false);
    return origin + path.upToLastOccurrenceOf ("/", true, false) + target;
}
