#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

/** What the staff batch uploader (ScannerPresetUploader) does to the sample player it works for,
    seen from the uploader's thread. The sample player's side carries each step out safely for its
    own threads; tests give their own.
*/
class BatchUploadTarget
{
public:
    virtual ~BatchUploadTarget() = default;

    /** The player's name ("Sample Player"). */
    virtual juce::String getName() = 0;

    /** Starts loading the audio file; the load shows as isClipLoading. */
    virtual void loadFile (const juce::File& audioFile) = 0;
    virtual bool isClipLoading() = 0;
    /** True when a clip is loaded, not busy and holds samples. */
    virtual bool hasUsableClip() = 0;
    virtual void setLooping (bool shouldLoop) = 0;

    /** Writes the properties into the current preset's metadata (no undo), hands it to the player as
        its metadata and saves the preset. The saved file; an empty file when nothing was written. */
    virtual juce::File savePresetWith (const juce::ValueTree& metadata) = 0;
    /** Uploads the saved preset file with the current preset's metadata, for the logged-in user
        only, and tells whether the service took it (a refused or dropped connection is a failure). */
    virtual juce::Result uploadPreset (const juce::File& presetFile) = 0;
    /** Reads the saved preset into the player's records, rescans its names and loads it. */
    virtual void loadSavedPreset (const juce::File& presetFile, const juce::String& presetName) = 0;
};
