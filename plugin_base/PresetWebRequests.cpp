/*
 * Builds the addresses for preset and clip requests, posts requests to the message thread and
 * matches answers to their endpoints. The claim functions share one remembered key, lastDownload:
 * a claim stores it, and a release clears it so that the same preset can be claimed again.
 */
#include "plugin_base/PresetWebRequests.h"

#include "online/ApiSettings.h"
#include "online/ContentRequests.h"

#include <juce_events/juce_events.h>

namespace
{
juce::SpinLock lastDownloadLock;
juce::String lastDownload; // guarded by lastDownloadLock

juce::String downloadKey (const juce::String& processorName, const juce::String& presetName)
{
    // The line break keeps the two names apart: without it, "A" with "BC" and "AB" with "C" would
    // give the same key.
    return PresetWebRequests::productNameOf (processorName) + "\n" + presetName;
}

juce::URL withUserEmail (juce::URL address, const char* field)
{
    // When nobody is logged in the field is left out altogether, not sent empty.
    if (ApiSettings::isLoggedIn())
        return address.withParameter (field, ApiSettings::getUserEmail());

    return address;
}
} // namespace

juce::String PresetWebRequests::productNameOf (const juce::String& processorName)
{
    return ContentRequests::withoutFamilyPrefix (processorName);
}

juce::URL PresetWebRequests::presetDownload (const juce::String& processorName, const juce::String& presetName)
{
    // This builder takes the preset name first and the processor name with its prefix still on;
    // presetRecord below passes the stripped product name first.
    return ContentRequests::presetDownload (presetName, processorName);
}

juce::URL PresetWebRequests::presetRecord (const juce::String& processorName, const juce::String& presetName)
{
    return ContentRequests::presetRecord (productNameOf (processorName), presetName);
}

juce::URL PresetWebRequests::audioInfoForClip (int clipId)
{
    return withUserEmail (
        ApiSettings::endpoint ("audioclip/get_audio_info/").withParameter ("id", juce::String (clipId)), "email");
}

juce::URL PresetWebRequests::audioInfoForFile (const juce::String& fileName, const juce::String& pack)
{
    auto address = ApiSettings::endpoint ("audioclip/get_audio_info/").withParameter ("filename", fileName);
    if (pack.isNotEmpty())
        address = address.withParameter ("pack", pack);

    return withUserEmail (address, "email");
}

bool PresetWebRequests::answers (const ApiResult& result, const juce::String& endpointPath)
{
    // toString (false) leaves out the parameters, so an answer for "id" 7 and one for "id" 8 both
    // match the same path. The rest must be equal to the character, a trailing slash included.
    return !result.isDownload && result.url.toString (false) == ApiSettings::endpoint (endpointPath).toString (false);
}

void PresetWebRequests::later (API_Adaptor& client, std::function<void (API_Adaptor&)> request)
{
    // The client may be deleted before the posted call runs; the weak reference then gives null
    // and the request is dropped without notice. Whatever the request captures must stay valid
    // until then.
    juce::WeakReference<API_Adaptor> weakClient (&client);
    juce::MessageManager::callAsync (
        [weakClient, request = std::move (request)]
        {
            if (auto* target = weakClient.get())
                request (*target);
        });
}

bool PresetWebRequests::claimPresetDownload (const juce::String& processorName, const juce::String& presetName)
{
    // The key is built before the lock is taken, so other threads spin only for a comparison and
    // an assignment.
    const auto key = downloadKey (processorName, presetName);
    const juce::SpinLock::ScopedLockType sl (lastDownloadLock);

    // Only the latest key is remembered: claiming A, A gives true then false, while A, B, A gives
    // true each time.
    if (key == lastDownload)
        return false;

    lastDownload = key;
    return true;
}

void PresetWebRequests::releasePresetDownload (const juce::String& processorName, const juce::String& presetName)
{
    const auto key = downloadKey (processorName, presetName);
    const juce::SpinLock::ScopedLockType sl (lastDownloadLock);

    // A late release for an older preset leaves a newer claim in place.
    if (key == lastDownload)
        lastDownload.clear();
}
