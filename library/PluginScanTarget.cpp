/*
 * Carries the scanner's requests over to one processor. Calls that touch its preset trees run as a
 * lambda inside locked, which fills a local declared just before it; when the step is skipped,
 * that local's starting value is the answer, so each default matters. The busy and download tests
 * bypass the lock, and uploads and clip downloads go through StaffJobRequests. startScanner ties
 * it together: it wraps a target in a Preset_Scanner and gives ownership of both to the processor.
 */
#include "library/PluginScanTarget.h"

#include "library/Preset_Scanner.h"
#include "plugin_base/InternalPlugin.h"
#include "plugin_base/StaffJobRequests.h"

PluginScanTarget::PluginScanTarget (InternalPlugin& p) : processor (p) {}

bool PluginScanTarget::startScanner (InternalPlugin& processor, int menuId, juce::File desktop)
{
    // Id 9 gives 9 - 7 = 2, downloadAllPackPresetsMode; id 6 gives -1 and id 12 gives 5, and both
    // fall outside the range tested next.
    const auto mode = menuId - Preset_Scanner::firstMenuId;

    // The running test has to come before the scanner is built, because the scanner's constructor
    // deletes and recreates the report file that a running job may still append to.
    if (mode < Preset_Scanner::refreshCurrentPreset || mode > Preset_Scanner::exportAllPacksMode
        || processor.isStaffJobRunning())
        return false;

    return processor.startStaffJob (
        std::make_unique<Preset_Scanner> (std::make_unique<PluginScanTarget> (processor), mode, desktop));
}

bool PluginScanTarget::locked (const std::function<void()>& step) { return processor.withMessageThreadLocked (step); }

juce::String PluginScanTarget::getName() { return processor.getName(); }

std::vector<PresetScanTarget::PresetEntry> PluginScanTarget::getPresetEntries()
{
    // The entries are copied out under the lock, so the scanner can walk them for a long time
    // afterwards without holding it.
    std::vector<PresetEntry> entries;

    locked (
        [&]
        {
            for (const auto& preset : processor.getPresetIndex())
            {
                auto name = preset["name"].toString();
                // An entry with neither property is still added, with an empty name;
                // refreshAllPresets is the one that passes over it.
                if (name.isEmpty())
                    name = preset["preset_name"].toString();

                entries.push_back ({name, static_cast<double> (preset.getProperty ("product_version", 0.0))});
            }
        });

    return entries;
}

juce::StringArray PluginScanTarget::getPackNames()
{
    juce::StringArray names;

    locked (
        [&]
        {
            for (const auto& pack : processor.getPresetList())
                names.add (pack["name"].toString());
        });

    return names;
}

juce::StringArray PluginScanTarget::listPresetFiles (const juce::String& pack)
{
    juce::StringArray names;
    locked ([&] { names = processor.listPresetFiles (pack); });
    return names;
}

juce::String PluginScanTarget::getCurrentPresetName()
{
    juce::String name;
    locked ([&] { name = processor.getPresetName(); });
    return name;
}

juce::String PluginScanTarget::getRecordPack (const juce::String& presetName)
{
    juce::String pack;
    // An invalid tree also yields the default "User", whereas a skipped step leaves the string
    // empty.
    locked ([&] { pack = processor.findPresetByName (presetName).getProperty ("pack", "User").toString(); });
    return pack;
}

PresetScanTarget::Asset PluginScanTarget::getPresetAsset (const juce::String& presetName)
{
    Asset asset;

    locked (
        [&]
        {
            auto tree = processor.getPresetAsset (presetName);
            asset.downloadLink = tree["download_link"].toString();
            asset.id = tree["id"].toString();
        });

    return asset;
}

juce::File PluginScanTarget::getPresetFile (const juce::String& presetName)
{
    juce::File file;
    locked ([&] { file = processor.getPresetFile (presetName); });
    return file;
}

juce::String PluginScanTarget::getCurrentPresetPack()
{
    juce::String pack;
    locked ([&] { pack = processor.getCurrentPresetTree().getProperty ("pack", "User").toString(); });
    return pack;
}

void PluginScanTarget::setCurrentPresetPack (const juce::String& pack)
{
    // The null undo manager keeps this change out of any undo history. It alters only the tree, so
    // exportPreset calls savePreset afterwards.
    locked ([&] { processor.getCurrentPresetTree().setProperty ("pack", pack, nullptr); });
}

void PluginScanTarget::loadPreset (const juce::String& presetName)
{
    locked ([&] { processor.loadPreset (presetName); });
}

bool PluginScanTarget::savePreset()
{
    bool saved = false;
    locked ([&] { saved = processor.savePreset(); });
    return saved;
}

bool PluginScanTarget::isBusy() { return processor.isBusy(); }

bool PluginScanTarget::isDownloading() { return processor.getWebClient().isDownloading ({}); }

void PluginScanTarget::requestPresetByName (bool now)
{
    // It reads the current preset's metadata, so it runs under the lock too (a staff tool may hold
    // the message thread for the request).
    locked ([&] { processor.requestPresetByName (now); });
}

void PluginScanTarget::loadSampleBank (bool now)
{
    locked ([&] { processor.loadSampleBank (now); });
}

juce::Result PluginScanTarget::uploadPreset (const juce::File& presetFile)
{
    return StaffJobRequests::uploadPreset (processor, presetFile);
}

juce::File PluginScanTarget::downloadAudioClip (const juce::String& clipId)
{
    return StaffJobRequests::downloadClip (processor, clipId);
}
