#include "online/FormPoster.h"

#include "online/ApiSettings.h"
#include "online/ServiceConnection.h"

#include <optional>

namespace
{
/** Reads the whole answer, as the framework's readEntireStreamAsString does (UTF-8, else
    Windows-1252), unless it grows beyond the limit. */
std::optional<juce::String> readAnswer (juce::InputStream& stream)
{
    // Large pieces: the framework moves what it still holds to the front after every read, so small
    // reads of a long answer cost the square of its length.
    constexpr int pieceBytes = 1 << 20;
    juce::MemoryOutputStream body;
    juce::HeapBlock<char> buffer (pieceBytes);

    for (;;)
    {
        const auto got = stream.read (buffer.get(), pieceBytes);

        if (got <= 0)
            break;

        if (body.getDataSize() + (size_t) got > FormPoster::maximumAnswerBytes)
            return std::nullopt;

        body.write (buffer.get(), (size_t) got);
    }

    return body.toString();
}
} // namespace

FormPoster::Answer FormPoster::post (const juce::URL& address, int connectionTimeoutMs)
{
    Answer answer;

    if (!ApiSettings::isServiceAddress (address))
    {
        answer.refused = true;
        return answer;
    }

    // A request on a thread that is asked to stop ends at once: whoever stops that thread (a player
    // going away during a staff upload of up to 200 MB) must not wait for the transfer.
    auto* const thread = onThreadStop == OnThreadStop::abort ? juce::Thread::getCurrentThread() : nullptr;
    const ExitWatch exitWatch (*this, thread);

    ServiceConnection connection (address, true, connectionTimeoutMs);

    {
        const juce::ScopedLock sl (streamLock);
        if (cancelled)
            return answer;
        active = &connection;
    }

    // An exit signal sent before the connection was published found nothing to abort.
    if (thread != nullptr && thread->threadShouldExit())
    {
        const juce::ScopedLock sl (streamLock);
        active = nullptr;
        return {};
    }

    const auto outcome = connection.connect();

    if (outcome == ServiceConnection::Outcome::refused)
    {
        answer.refused = true;
    }
    else if (outcome == ServiceConnection::Outcome::connected)
    {
        auto& stream = *connection.getStream();
        answer.opened = true;
        answer.statusCode = stream.getStatusCode();

        if (auto text = readAnswer (stream))
            answer.text = *text;
        else
            answer.tooLarge = true;
    }

    const juce::ScopedLock sl (streamLock);
    active = nullptr;

    if (cancelled)
        return {};

    return answer;
}

FormPoster::ExitWatch::ExitWatch (FormPoster& posterToAbort, juce::Thread* threadToWatch)
    : poster (posterToAbort), thread (threadToWatch)
{
    if (thread != nullptr)
        thread->addListener (this);
}

FormPoster::ExitWatch::~ExitWatch()
{
    // The thread's listener list is locked while it calls: once removed, no call is under way.
    if (thread != nullptr)
        thread->removeListener (this);
}

void FormPoster::ExitWatch::exitSignalSent()
{
    const juce::ScopedLock sl (poster.streamLock);

    if (poster.active != nullptr)
        poster.active->cancel();
}

void FormPoster::cancel()
{
    const juce::ScopedLock sl (streamLock);
    cancelled = true;

    if (active != nullptr)
        active->cancel();
}
