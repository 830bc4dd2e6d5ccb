#pragma once

#include "online/BatchUploadTarget.h"
#include "online/ScannerPresetUploader.h"

#include <functional>

class SamplePlayer;

/** The staff batch uploader's view of a real sample player: each step that reads or changes the
    player's trees runs under the message thread's lock (InternalPlugin::withMessageThreadLocked), so
    the uploader's thread never races the message thread; a stopping uploader gives up waiting for
    the lock and the step does nothing. The loading test reads the player's lock-free flags. The
    uploads are built under the lock and sent from the uploader's thread (StaffJobRequests).
*/
class SamplePlayerUploadTarget : public BatchUploadTarget
{
public:
    explicit SamplePlayerUploadTarget (SamplePlayer& player);

    /** What the sample player's menu item calls: starts the uploader for the logged-in user (none
        when logged out, which the uploader refuses) and the setting "uploader accounts" of the
        shared state, uploading to the web service. False while a job of the player still runs.
        Message thread. */
    static bool startUploader (SamplePlayer& player,
                               juce::File desktop = juce::File::getSpecialLocation (juce::File::userDesktopDirectory));

    /** Makes an uploader for the player with the given e-mail, accounts (the setting's text) and
        clip uploader, and hands it to the player, which starts it and joins it before it goes.
        False while a job of the player still runs. Message thread. */
    static bool startUploader (SamplePlayer& player, const juce::String& userEmail,
                               const juce::String& uploaderAccounts, ScannerPresetUploader::ClipUploader clipUploader,
                               juce::File desktop);

    /** Uploads clips to the web service for the logged-in user (StaffJobRequests::uploadClip). */
    static ScannerPresetUploader::ClipUploader serviceClipUploader (SamplePlayer& player);

    juce::String getName() override;
    void loadFile (const juce::File& audioFile) override;
    bool isClipLoading() override;
    bool hasUsableClip() override;
    void setLooping (bool shouldLoop) override;
    juce::File savePresetWith (const juce::ValueTree& metadata) override;
    juce::Result uploadPreset (const juce::File& presetFile) override;
    void loadSavedPreset (const juce::File& presetFile, const juce::String& presetName) override;

private:
    bool locked (const std::function<void()>& step);

    SamplePlayer& player;
};
