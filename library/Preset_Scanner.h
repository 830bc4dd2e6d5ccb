#pragma once

#include "library/PresetScanTarget.h"
#include "online/API_Adaptor.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>

/** The maker's content tool: one background run ("KW Content RESCANNER") of one of five tasks for
    one processor, offered only to staff users in the editor's "Admin" menu (ids 7 to 11, mode =
    id - 7):

    0 refresh the current preset's web record and sample bank;
    1 refresh every preset (load, fetch its record and bank, save and upload twice);
    2 load every preset of the online packs (missing ones download on load);
    3 stage the current preset into the installer folder;
    4 stage every pack, then zip each staged pack.

    The staff gate only decides what the menu offers: every upload still needs the service's own
    authorisation, and goes out only while a user is logged in. An upload or clip download that
    fails (refused, dropped, logged out) is listed in the report, never taken as done. Staging writes only into the
   tool's own desktop folder "pack_installers" (name ending in U+2069), and the report "broken clip list.txt" lives
   there too, so no file of the user's is ever replaced. Every path staged is the source's place below the user data
   folder, and must land inside its pack folder or is skipped.

    The processor owns the run (InternalPlugin::startStaffJob) and joins it before it goes; the run
    checks its exit request between steps and in every wait, so joining never waits on a long task.
*/
class Preset_Scanner : public juce::Thread
{
public:
    enum Mode
    {
        refreshCurrentPreset = 0,
        refreshAllPresetsMode = 1,
        downloadAllPackPresetsMode = 2,
        exportCurrent = 3,
        exportAllPacksMode = 4
    };

    /** Menu id of mode 0; the modes follow in order. */
    static constexpr int firstMenuId = 7;

    /** The folder the staged content lives in ("pack_installers" + U+2069 on the desktop). */
    static juce::File installerFolderIn (const juce::File& desktop);

    /** Prepares a run for the target; the report file is emptied. The desktop is the current user's
        unless a test gives its own. */
    Preset_Scanner (std::unique_ptr<PresetScanTarget> target, int mode,
                    juce::File desktop = juce::File::getSpecialLocation (juce::File::userDesktopDirectory));

    /** Asks the run to end and waits for it. */
    ~Preset_Scanner() override;

    int getMode() const noexcept { return mode; }
    const juce::File& getReportFile() const noexcept { return reportFile; }
    const juce::File& getInstallerFolder() const noexcept { return installerFolder; }

    /** installer folder / the processor's name with blanks made "_". */
    juce::File getProductFolder() const;

    /** The spacing of every wait (100 ms); tests shorten it. Set before the run starts. */
    void setPollIntervalMs (int milliseconds) noexcept { pollMs = juce::jmax (1, milliseconds); }

    /** The tasks, callable on the scanner's thread (run) or by tests on theirs. */
    void refreshAllPresets();
    void downloadAllPackPresets();
    void exportPreset (const juce::String& presetName);
    void exportAllPacks();
    void zipPackInstallers();

    /** Loads a preset and waits until it has loaded and the processor has been quiet (not busy, no
        download) for 25 polls in a row. False when it never began loading within 31 polls or the
        run was asked to stop. */
    bool loadPresetAndWait (const juce::String& presetName);

    /** Saves the current preset, waits for it and, when asked, uploads the saved file. */
    void saveAndUpload (bool upload);

private:
    void run() override;

    /** Sleeps one poll; false when the run is asked to stop. */
    bool pause();
    /** Sleeps until the target is not busy; false when the run is asked to stop first. */
    bool waitWhileBusy();
    void appendReportLine (const juce::String& line);
    static juce::String percent (int index, int count);
    static bool isInsideUserData (const juce::File& file);

    std::unique_ptr<PresetScanTarget> target; // used by the scanner's thread only
    const int mode;
    const juce::File reportFile;
    const juce::File installerFolder;
    int pollMs = 100;
    API_Adaptor webClient; // the scanner's own client, for the pack list of mode 2

    JUCE_DECLARE_NON_COPYABLE (Preset_Scanner)
};
