/*
 * Takes the results a processor's web client has gathered and feeds them back into that processor.
 * Each pass walks a copy of the list from its last entry to its first; finished downloads go one
 * way, and other answers are told apart by the request they belong to. A handler can end the pass
 * early, which leaves the remaining entries with the client for a later one.
 */
#include "plugin_base/PluginWebReplies.h"

#include "core/DisplayMessage.h"
#include "core/StoredValue.h"
#include "plugin_base/InternalPlugin.h"
#include "plugin_base/PresetFile.h"
#include "plugin_base/PresetIndex.h"
#include "plugin_base/PresetMetadata.h"
#include "plugin_base/PresetWebRequests.h"

namespace
{
constexpr int purgeAboveResults = 9;

enum class Next
{
    goOn,
    endPass
};

// Files a pack's answer under the child of that name, creating it if needed. A missing id counts
// as -1; then only the id is set and whatever the child already held stays. With another id the
// answer replaces the child's properties and children.
void takePack (InternalPlugin& processor, const juce::ValueTree& answer)
{
    const auto name = answer["name"].toString();
    auto packs = processor.getPresetPackTree();
    if (name.isEmpty() || !packs.isValid())
        return;

    auto pack = packs.getOrCreateChildWithName (juce::Identifier (name), nullptr);
    const auto id = answer.hasProperty ("id") ? StoredValue::toIntClamped (answer["id"], -1) : -1;

    if (id == -1)
        pack.setProperty ("id", -1, nullptr);
    else
        pack.copyPropertiesAndChildrenFrom (answer.createCopy(), nullptr);
}

void takeDownload (InternalPlugin& processor, const ApiResult& result)
{
    const juce::File file (result.text);
    const auto baseName = file.getFileNameWithoutExtension();

    // Told before the success check, so it hears of failed downloads as well as finished ones.
    PresetMetadata::sampleBankDownloadEnded (processor, result);

    if (!result.isFinishedDownload())
    {
        // A failed download of the awaited preset frees its name, so asking again asks the service again.
        if (file.getFileExtension() == PresetFile::extension && baseName == processor.getPendingPresetName())
        {
            PresetWebRequests::releasePresetDownload (processor.getName(), baseName);
            processor.clearPendingPresetName();
        }
        return;
    }

    if (file.getFileExtension() == PresetFile::extension)
    {
        processor.indexPresetFile (file);

        if (processor.getPendingPresetName() == baseName)
        {
            // Cleared before the lookup, so the preset stops being awaited even when no file is
            // found under its name.
            processor.clearPendingPresetName();
            if (processor.getPresetFile (baseName).existsAsFile())
                processor.loadPreset (baseName);
        }
    }

    processor.onDownloadFinished (result);
}

// Applies one result and says whether the pass may continue. Downloads are dealt with first; an
// answer carrying an error message is then dropped before any request-specific step.
Next handle (InternalPlugin& processor, const ApiResult& result)
{
    if (result.isDownload)
    {
        takeDownload (processor, result);
        return Next::goOn;
    }

    const auto& answer = result.tree;
    if (answer.hasProperty ("error_message"))
        return Next::goOn;

    if (PresetWebRequests::answers (result, "registration/get_user_info/"))
    {
        if (answer.hasProperty ("email"))
            processor.getProcessorServices().mergeUserData (answer);
    }
    else if (PresetWebRequests::answers (result, "presets/get_pack/"))
    {
        takePack (processor, answer);
        processor.onWebResult (result);
    }
    else if (PresetWebRequests::answers (result, "presets/get_preset/"))
    {
        // Done before the success check, so a failed reply also ends the wait for the record.
        processor.forgetRecordRequest();
        if (!result.succeeded)
            return Next::goOn;

        const auto record = answer.getChild (0);
        if (!record.isValid())
        {
            // No record: the current preset's web id was wrong. It is forgotten once and the record
            // asked for by name; older answers wait for the next change message.
            if (auto meta = processor.getCurrentPresetTree(); meta.hasProperty ("id"))
            {
                // With the id gone, a second empty answer fails the test above and sends no
                // further request by name.
                meta.removeProperty ("id", nullptr);
                processor.requestPresetByName (false);
            }
            return Next::endPass;
        }

        processor.readPresetMetadata (record);
        processor.onWebResult (result);
    }
    else if (PresetWebRequests::answers (result, "audioclip/get_audio_info/"))
    {
        if (!result.succeeded)
            return Next::endPass;

        const auto id = answer.hasProperty ("id") ? StoredValue::toIntClamped (answer["id"], -1) : -1;
        // An answer for a preset other than the current one is not applied, though the processor
        // is still notified of it below.
        if (processor.getPresetId() == id)
            processor.applyPresetInfo (answer);

        processor.onWebResult (result);
    }
    else if (PresetWebRequests::answers (result, "presets/update/")
             || PresetWebRequests::answers (result, "presets/upload_preset/"))
    {
        if (result.succeeded)
        {
            processor.readPresetMetadata (answer.getChild (0));
            showDisplayMessage ("Preset Saved");
        }
    }

    return Next::goOn;
}
} // namespace

void PluginWebReplies::processWebResults (InternalPlugin& processor)
{
    auto& client = processor.getWebClient();

    if (client.getResults().size() > purgeAboveResults)
        client.purgeOldResults();

    // Copied after the purge, so purged entries are not handled and consuming a result cannot
    // shift the indices of this loop.
    const auto results = client.getResults();

    for (int i = results.size(); --i >= 0;)
    {
        const auto& result = results.getReference (i);
        const auto next = handle (processor, result);

        // Consumed even when it ends the pass: left with the client it would end every later pass too.
        client.consumeResult (result);

        if (next == Next::endPass)
            return;
    }
}
