#include "online/FormPoster.h"

#include "online/ApiSettings.h"

FormPoster::Answer FormPoster::post (const juce::URL& address, int connectionTimeoutMs)
{
    Answer answer;

    if (!ApiSettings::isServiceAddress (address))
    {
        answer.refused = true;
        return answer;
    }

    juce::WebInputStream stream (address, true);
    stream.withConnectionTimeout (connectionTimeoutMs);
    stream.withNumRedirectsToFollow (5);

    {
        const juce::ScopedLock sl (streamLock);
        if (cancelled)
            return answer;
        active = &stream;
    }

    if (stream.connect (nullptr) && !stream.isError())
    {
        answer.opened = true;
        answer.statusCode = stream.getStatusCode();
        answer.text = stream.readEntireStreamAsString();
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
