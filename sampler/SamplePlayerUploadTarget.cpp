/*
 * Lets the batch uploader drive a sample player from its own thread through load, loop, save,
 * upload and reload steps. Steps that touch the player go through locked, while the loading and
 * clip tests read the player directly. The static functions build an uploader around a new target
 * and hand it to the player as its single running job.
 */
#include "sampler/SamplePlayerUploadTarget.h"

#include "online/ApiSettings.h"
#include "plugin_base/PresetSaver.h"
#include "plugin_base/StaffJobRequests.h"
#include "sampler/SamplePlayer.h"

SamplePlayerUploadTarget::SamplePlayerUploadTarget (SamplePlayer& p) : player (p) {}

bool SamplePlayerUploadTarget::startUploader (SamplePlayer& player, juce::File desktop)
{
    const auto email = ApiSettings::isLoggedIn() ? ApiSettings::getUserEmail() : juce::String();

    return startUploader (player, email, player.getProcessorServices().getUploaderAccounts(),
                          serviceClipUploader (player), desktop);
}

bool SamplePlayerUploadTarget::startUploader (SamplePlayer& player, const juce::String& userEmail,
                                              const juce::String& uploaderAccounts,
                                              ScannerPresetUploader::ClipUploader clipUploader, juce::File desktop)
{
    // Tested first so that no uploader is built when it could not be started.
    if (player.isStaffJobRunning())
        return false;

    // The uploader owns its target, and the target only refers to the player, so the player must
    // outlive the job.
    return player.startStaffJob (std::make_unique<ScannerPresetUploader> (
        std::make_unique<SamplePlayerUploadTarget> (player), userEmail,
        ScannerPresetUploader::parseAccounts (uploaderAccounts), std::move (clipUploader), desktop));
}

ScannerPresetUploader::ClipUploader SamplePlayerUploadTarget::serviceClipUploader (SamplePlayer& player)
{
    // The player owns the job and joins it before it goes, so the reference outlives every call.
    return [&player] (API_Adaptor& client, const juce::File& audioFile, const juce::String& pack)
    { return StaffJobRequests::uploadClip (player, client, audioFile, pack); };
}

bool SamplePlayerUploadTarget::locked (const std::function<void()>& step)
{
    return player.withMessageThreadLocked (step);
}

juce::String SamplePlayerUploadTarget::getName() { return player.getName(); }

void SamplePlayerUploadTarget::loadFile (const juce::File& audioFile)
{
    // The step captures the argument by reference, so it has to finish before locked returns.
    locked ([&] { player.loadFile (audioFile); });
}

bool SamplePlayerUploadTarget::isClipLoading() { return player.isBusyLoading(); }

bool SamplePlayerUploadTarget::hasUsableClip()
{
    // Loading is tested first, so a clip still being replaced is not judged by its length.
    return !player.isBusyLoading() && player.hasClip() && player.getClipLengthInSamples() > 0;
}

void SamplePlayerUploadTarget::setLooping (bool shouldLoop)
{
    locked ([&] { player.setLooping (shouldLoop); });
}

juce::File SamplePlayerUploadTarget::savePresetWith (const juce::ValueTree& metadata)
{
    // Stays an empty file when the lock is not obtained, the player has no valid preset tree or
    // the save fails, so the caller can tell that nothing was written.
    juce::File saved;

    locked (
        [&]
        {
            auto current = player.getCurrentPresetTree();
            if (!current.isValid())
                return;

            // Given properties replace those of the same name, and the others keep their current
            // values.
            for (int i = 0; i < metadata.getNumProperties(); ++i)
            {
                const auto key = metadata.getPropertyName (i);
                current.setProperty (key, metadata[key], nullptr);
            }

            // The merged tree goes back to the player before saving, because the save takes the
            // player and not this tree.
            player.readPresetMetadata (current);

            // The file this save wrote, not one found by name: a same-named preset elsewhere must
            // not be uploaded in its place.
            const auto outcome = PresetSaver::save (player);
            if (outcome.saved)
                saved = outcome.file;
        });

    return saved;
}

juce::Result SamplePlayerUploadTarget::uploadPreset (const juce::File& presetFile)
{
    return StaffJobRequests::uploadPreset (player, presetFile);
}

void SamplePlayerUploadTarget::loadSavedPreset (const juce::File& presetFile, const juce::String& presetName)
{
    locked (
        [&]
        {
            // The preset is loaded by name alone, so its file is indexed and the folder scanned
            // first. One lock covers all three, keeping other message-thread work from coming
            // between them.
            player.indexPresetFile (presetFile);
            player.scanPresetFolder (false);
            player.loadPreset (presetName);
        });
}
