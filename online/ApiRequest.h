#pragma once

#include <juce_core/juce_core.h>

/** What the web client's worker does with a queued request. The values never change (they are the
    web client's own request kinds). */
enum class ApiRequestKind : int
{
    fetch = 1,         // post the form, read the answer, store it as a result
    downloadToFile = 3 // download the address into the request's target file
};

/** One request waiting in a web client's queue: the address with its ordered form fields (and any
    attached files), what to do with it, and for a download the file to write. */
struct ApiRequest
{
    juce::URL url;
    ApiRequestKind kind = ApiRequestKind::fetch;
    juce::String target; // full path of the file a download writes; empty for a fetch

    /** The text two requests are compared by: the address followed by its form fields as a query
        string, in the order they were added ("?" only when there are fields). */
    static juce::String keyOf (const juce::URL& url) { return url.toString (true); }
};
