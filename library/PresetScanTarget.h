#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** What the content rescanner (Preset_Scanner) does to the processor it works for: the processor's
    preset operations, seen from the scanner's thread. PluginScanTarget carries them out on a
    processor under the message thread's lock; tests give their own.

    Every operation may be called from the scanner's thread. One that could not be carried out
    (the thread was asked to stop while it waited) answers as for a missing item.
*/
class PresetScanTarget
{
public:
    virtual ~PresetScanTarget() = default;

    /** One entry of the processor's preset list. */
    struct PresetEntry
    {
        juce::String name;    // "name", else "preset_name"
        double version = 0.0; // "product_version"; 0 when missing
    };

    /** The asset record of a preset: the link of its clip and the clip's number on the service. */
    struct Asset
    {
        juce::String downloadLink;
        juce::String id;
    };

    /** The processor's name ("Gravik", "Sample Player" ...). */
    virtual juce::String getName() = 0;

    /** The processor's preset list, in order. */
    virtual std::vector<PresetEntry> getPresetEntries() = 0;
    /** The names of the processor's packs (its pack list), in order. */
    virtual juce::StringArray getPackNames() = 0;
    /** The preset names of a pack folder, sorted. */
    virtual juce::StringArray listPresetFiles (const juce::String& pack) = 0;

    /** The current preset's name; empty when none is loaded. */
    virtual juce::String getCurrentPresetName() = 0;
    /** "pack" of the preset's record, "User" when the record has none. */
    virtual juce::String getRecordPack (const juce::String& presetName) = 0;
    virtual Asset getPresetAsset (const juce::String& presetName) = 0;
    /** The preset's newest ".fx" file; an empty file when there is none. */
    virtual juce::File getPresetFile (const juce::String& presetName) = 0;

    /** "pack" of the current preset's metadata, "User" when it has none. */
    virtual juce::String getCurrentPresetPack() = 0;
    virtual void setCurrentPresetPack (const juce::String& pack) = 0;

    /** Starts loading the preset; the load runs elsewhere and shows as isBusy. */
    virtual void loadPreset (const juce::String& presetName) = 0;
    /** Saves the current preset; false when nothing was written. */
    virtual bool savePreset() = 0;
    /** True while the processor loads or saves. */
    virtual bool isBusy() = 0;
    /** True while the processor's web client has a download under way. */
    virtual bool isDownloading() = 0;

    /** Asks the service for the current preset's record (now: on the calling thread). */
    virtual void requestPresetByName (bool now) = 0;
    /** Loads the current preset's sample bank, asking the service for its record first. */
    virtual void loadSampleBank (bool now) = 0;
    /** Uploads the saved preset file with the current preset's metadata, for the logged-in user
        only, and tells whether the service took it (a refused or dropped connection is a failure). */
    virtual juce::Result uploadPreset (const juce::File& presetFile) = 0;
    /** Asks the service for the audio clip of that number and downloads it through the processor's
        web client. The clip's local file, on disk or on its way (isDownloading); an empty file when
        the service could not be asked or named no clip. */
    virtual juce::File downloadAudioClip (const juce::String& clipId) = 0;
};
