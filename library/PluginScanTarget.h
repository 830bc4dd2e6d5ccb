#pragma once

#include "library/PresetScanTarget.h"

#include <functional>

class InternalPlugin;

/** The content rescanner's view of a real processor: each operation that reads or changes the
    processor's trees runs under the message thread's lock (InternalPlugin::withMessageThreadLocked),
    so the scanner's thread never races the message thread; a stopping scanner gives up waiting for
    the lock and the operation answers as for a missing item. The busy and download tests read the
    processor's thread-safe flags directly.

    Uploads and clip downloads are built under the lock (they read the user data) and sent on the
    scanner's thread through the processor's own web client, so the message thread never waits for
    the network. A preset is uploaded only while a user is logged in.
*/
class PluginScanTarget : public PresetScanTarget
{
public:
    explicit PluginScanTarget (InternalPlugin& processor);

    /** What the "Admin" menu's items 7 to 11 call: makes a scanner for the processor in the mode of
        the menu id (mode = id - 7) and hands it to the processor, which starts it and joins it before
        it goes. False (nothing started) for another id or while a job of the processor still runs.
        The menu shows the items to staff only; the service still authorises every upload. Message
        thread. */
    static bool startScanner (InternalPlugin& processor, int menuId,
                              juce::File desktop = juce::File::getSpecialLocation (juce::File::userDesktopDirectory));

    juce::String getName() override;
    std::vector<PresetEntry> getPresetEntries() override;
    juce::StringArray getPackNames() override;
    juce::StringArray listPresetFiles (const juce::String& pack) override;
    juce::String getCurrentPresetName() override;
    juce::String getRecordPack (const juce::String& presetName) override;
    Asset getPresetAsset (const juce::String& presetName) override;
    juce::File getPresetFile (const juce::String& presetName) override;
    juce::String getCurrentPresetPack() override;
    void setCurrentPresetPack (const juce::String& pack) override;
    void loadPreset (const juce::String& presetName) override;
    bool savePreset() override;
    bool isBusy() override;
    bool isDownloading() override;
    void requestPresetByName (bool now) override;
    void loadSampleBank (bool now) override;
    juce::Result uploadPreset (const juce::File& presetFile) override;
    juce::File downloadAudioClip (const juce::String& clipId) override;

private:
    /** Runs the step under the message thread's lock; false when it was skipped. */
    bool locked (const std::function<void()>& step);

    InternalPlugin& processor;
};
