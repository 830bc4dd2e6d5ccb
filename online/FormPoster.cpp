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
    juce::MemoryOutputStream body;
    juce::HeapBlock<char> buffer (16384);

    for (;;)
    {
        const auto got = stream.read (buffer.get(), 16384);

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

    ServiceConnection connection (address, true, connectionTimeoutMs);

    {
        const juce::ScopedLock sl (streamLock);
        if (cancelled)
            return answer;
        active = &connection;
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

void FormPoster::cancel()
{
    const juce::ScopedLock sl (streamLock);
    cancelled = true;

    if (active != nullptr)
        active->cancel();
}
