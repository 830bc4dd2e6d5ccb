#pragma once

#include "online/API_Adaptor.h"

#include <juce_data_structures/juce_data_structures.h>

class InternalPlugin;

/** The web requests that the staff jobs (the content rescanner, the batch uploader) make for the
    processor they work on, from the job's own thread.

    Each request is built under the message thread's lock (it reads the shared user data and the
    processor's trees) and sent afterwards on the job's thread, so the message thread never waits
    for the network. Uploads go out only while a user is logged in; the job being started by that
    user is the explicit action. Whether the service accepts them is its own decision: a refused or
    dropped connection, or an answer with an error, is a failure.

    Every function gives up, as a failure, when the job is asked to stop while it waits for the lock.
*/
class StaffJobRequests
{
public:
    /** Uploads the preset file with the processor's current preset metadata (whose "product_version"
        it sets), through the processor's web client. */
    static juce::Result uploadPreset (InternalPlugin& processor, const juce::File& presetFile);

    /** Uploads an audio file as a clip of the pack on the given client, for the logged-in user. The
        service's answer ("id" on success); an answer without "id" when nothing could be sent. */
    static juce::ValueTree uploadClip (InternalPlugin& processor, API_Adaptor& client, const juce::File& audioFile,
                                       const juce::String& packName);

    /** Asks for the record of the clip of that number and downloads its clip through the processor's
        web client. The clip's local file (on disk or on its way); empty when that failed. */
    static juce::File downloadClip (InternalPlugin& processor, const juce::String& clipId);

    static constexpr int clipRecordTimeoutMs = 10000;

private:
    StaffJobRequests() = delete;
};
