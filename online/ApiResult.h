#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

/** One answer stored in a web client's results list.

    A fetch stores the answer text, the answer converted into a "response" tree, the millisecond
    counter when it arrived and the request's address with its form fields. A download stores its
    outcome under the local file's "file:" address with the file's full path as text; whether it
    finished or failed is told by `isDownload` and `succeeded`, never by the shape of the address.
*/
struct ApiResult
{
    juce::String text;                // answer as read; for a download the target file's path
    juce::ValueTree tree{"response"}; // the answer as a tree; empty when it was not JSON
    juce::uint32 time = 0;            // millisecond counter when the result was stored
    juce::URL url;                    // request address and form fields, or the file address
    int statusCode = 0;               // HTTP status of the answer; 0 when none arrived
    bool isDownload = false;          // this result reports a download
    bool succeeded = false;           // fetch: a JSON answer arrived; download: the file is complete
    juce::String error;               // short reason when succeeded is false

    /** True for a download whose file is complete and in place. */
    bool isFinishedDownload() const noexcept { return isDownload && succeeded; }

    /** True for a download that failed: no file was written at its target. */
    bool isFailedDownload() const noexcept { return isDownload && !succeeded; }

    ApiResult() = default;
    ApiResult (const ApiResult&) = default;
    ApiResult (ApiResult&&) = default;
    ApiResult& operator= (ApiResult&&) = default;

    /** Copies through a fresh copy: the framework's URL copy assignment copies an empty form body
        through null pointers, which the sanitizers report. */
    ApiResult& operator= (const ApiResult& other)
    {
        if (this != &other)
            *this = ApiResult (other);

        return *this;
    }

    /** True for the empty result that queries return when nothing matches. */
    bool isEmpty() const { return url.isEmpty() && text.isEmpty() && time == 0; }
};
