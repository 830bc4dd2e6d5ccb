#pragma once

#include "online/API_Adaptor.h"

#include <functional>

/** The web-service requests of the preset code: the addresses of a preset's download, its record, a
    clip's audio information and the process-wide memory of the last preset download asked for.

    A request from the preset code never starts on the caller's stack: it is posted to the message
    thread and handed to the web client there (if the client still exists). So a state hand-over, a
    preset load or a metadata merge that leads to a request returns before anything is sent.

    Address builders: any thread. Posting: any thread but the audio thread.
*/
class PresetWebRequests
{
public:
    /** The product name the service knows a processor by: its name without a leading "KW ". */
    static juce::String productNameOf (const juce::String& processorName);

    /** "presets/download_preset/" with "preset_name" and "product_name". */
    static juce::URL presetDownload (const juce::String& processorName, const juce::String& presetName);

    /** "presets/get_preset/" with "preset_name", "product_name" and, when a user is logged in,
        "user_email". */
    static juce::URL presetRecord (const juce::String& processorName, const juce::String& presetName);

    /** "audioclip/get_audio_info/" with "id" and, when logged in, "email". */
    static juce::URL audioInfoForClip (int clipId);

    /** "audioclip/get_audio_info/" with "filename", "pack" (when not empty) and, when logged in,
        "email". */
    static juce::URL audioInfoForFile (const juce::String& fileName, const juce::String& pack);

    /** True when the result answers the endpoint (the service address followed by the path; form
        fields not compared). */
    static bool answers (const ApiResult& result, const juce::String& endpointPath);

    /** Runs the request on the message thread soon, with the client, if it still exists then. */
    static void later (API_Adaptor& client, std::function<void (API_Adaptor&)> request);

    /** Claims a preset download for the whole process: false when the same product and name were
        the last ones claimed, so one missing preset is asked for once in a row, whichever processor
        asks. Any thread. */
    static bool claimPresetDownload (const juce::String& processorName, const juce::String& presetName);

    /** Lets the same preset be asked for again (after its download failed). */
    static void releasePresetDownload (const juce::String& processorName, const juce::String& presetName);

private:
    PresetWebRequests() = delete;
};
