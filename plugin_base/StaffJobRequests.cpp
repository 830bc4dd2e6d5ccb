/*
 * Carries out the staff jobs' uploads and downloads in two stages: a lambda under the message
 * thread lock gathers what depends on shared data, then the network call runs with the lock
 * released. Locals captured by reference carry the results out of the lambda.
 */
#include "plugin_base/StaffJobRequests.h"

#include "online/ApiSettings.h"
#include "online/ContentRequests.h"
#include "plugin_base/InternalPlugin.h"

juce::Result StaffJobRequests::uploadPreset (InternalPlugin& processor, const juce::File& presetFile)
{
    bool loggedIn = false;
    juce::URL request;

    const bool built = processor.withMessageThreadLocked (
        [&]
        {
            loggedIn = ApiSettings::isLoggedIn();
            if (loggedIn)
                request = ContentRequests::presetUpload (processor.getCurrentPresetTree(), presetFile);
        });

    if (!built)
        return juce::Result::fail ("stopped");

    if (!loggedIn)
        return juce::Result::fail ("not logged in");

    return ContentRequests::outcomeOf (processor.getWebClient().performRequest (request, true));
}

juce::ValueTree StaffJobRequests::uploadClip (InternalPlugin& processor, API_Adaptor& client,
                                              const juce::File& audioFile, const juce::String& packName)
{
    // Stays -1 when the lock was not obtained or nobody is logged in, and goes to the client as it
    // is.
    int userId = -1;
    processor.withMessageThreadLocked (
        [&]
        {
            if (ApiSettings::isLoggedIn())
                userId = ApiSettings::getUserId();
        });

    const auto result = client.uploadAudioAs (audioFile.getFullPathName(), packName, userId);

    // No result and an error answer both become a bare response tree, so a caller can tell failure
    // by the missing "id".
    if (!result.has_value() || ContentRequests::outcomeOf (*result).failed())
        return juce::ValueTree ("response");

    return result->tree;
}

juce::File StaffJobRequests::downloadClip (InternalPlugin& processor, const juce::String& clipId)
{
    // getIntValue would read "12a" as 12 and ask for another clip's record, so the text must be
    // digits throughout.
    if (clipId.isEmpty() || !clipId.containsOnly ("0123456789"))
        return {};

    juce::URL request;
    if (!processor.withMessageThreadLocked (
            [&] { request = ContentRequests::clipDownloadInfo (clipId.getIntValue(), {}); }))
        return {};

    return processor.getWebClient().downloadClipOfRecord (request, clipRecordTimeoutMs);
}
