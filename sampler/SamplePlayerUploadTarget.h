#pragma once

#include "online/BatchUploadTarget.h"
#include "online/ScannerPresetUploader.h"

#include <functional>

class SamplePlayer;

/** The staff batch uploader's view of a real sample player: each step that reads or changes the
    player's trees runs under the message thread's lock (InternalPlugin::withMessageThreadLocked), so
    the uploader's thread never races the message thread; a stopping uploader gives up waiting for
    the lock and the step does nothing. The loading test reads the player's lock-free flags.

    The preset upload belongs to the preset requests of the web client and is handed in as a
    function; without it nothing is uploaded.
*/
class SamplePlayerUploadTarget : public BatchUploadTarget
{
public:
    explicit SamplePlayerUploadTarget (SamplePlayer& player);

    /** Makes an uploader for the player, snapshotting the signed-in e-mail and the accounts of the
        setting "uploader accounts", and hands it to the player, which starts it and joins it before
        it goes. False while a job of the player still runs. Message thread. */
    static bool startUploader (SamplePlayer& player, const juce::String& userEmail,
                               const juce::String& uploaderAccounts, ScannerPresetUploader::ClipUploader clipUploader,
                               std::function<void (SamplePlayer&, const juce::File&)> presetUploader,
                               juce::File desktop = juce::File::getSpecialLocation (juce::File::userDesktopDirectory));

    std::function<void (SamplePlayer&, const juce::File& presetFile)> uploadPresetOperation;

    juce::String getName() override;
    void loadFile (const juce::File& audioFile) override;
    bool isClipLoading() override;
    bool hasUsableClip() override;
    void setLooping (bool shouldLoop) override;
    juce::File savePresetWith (const juce::ValueTree& metadata) override;
    void uploadPreset (const juce::File& presetFile) override;
    void loadSavedPreset (const juce::File& presetFile, const juce::String& presetName) override;

private:
    bool locked (const std::function<void()>& step);

    SamplePlayer& player;
};
