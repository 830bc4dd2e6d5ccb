/*
 * Runs one of five preset tasks on its own thread. The target only starts a load, so the tasks
 * follow its progress by polling isBusy and isDownloading, with pause between polls to notice an
 * exit request. The refresh path loads a preset, fetches its record and bank, then saves and
 * uploads it. The export path copies a preset and its clip into a folder per pack, and
 * exportAllPacks finally zips those folders. Failed uploads and clip downloads are appended to the
 * report while the run goes on.
 */
#include "library/Preset_Scanner.h"

#include "core/AtomicFile.h"
#include "core/DisplayMessage.h"
#include "core/LocalWebFiles.h"
#include "core/SharedConstants.h"
#include "online/ApiSettings.h"

namespace
{
// At the default 100 ms spacing a load has about 3 seconds to begin, must then be followed by
// about 2.5 seconds of quiet, and a clip download is given up after about half a second without
// activity.
constexpr int pollsBeforeGivingUp = 31;
constexpr int quietPollsNeeded = 25;
constexpr int quietPollsAfterDownload = 5;
// A preset without a version reads as 0.0, so it falls below this limit and is refreshed.
constexpr double firstVersionNotRefreshed = 8.0;
constexpr const char* userPack = "User";
} // namespace

juce::File Preset_Scanner::installerFolderIn (const juce::File& desktop)
{
    // The staging folder's name ends in U+2069 (pop directional isolate), as staff material expects.
    return desktop.getChildFile ("pack_installers" + juce::String::charToString ((juce::juce_wchar) 0x2069));
}

Preset_Scanner::Preset_Scanner (std::unique_ptr<PresetScanTarget> scanTarget, int scanMode, juce::File desktop)
    : juce::Thread ("KW Content RESCANNER"), target (std::move (scanTarget)), mode (scanMode),
      reportFile (installerFolderIn (desktop).getChildFile ("broken clip list.txt")),
      installerFolder (installerFolderIn (desktop))
{
    jassert (target != nullptr);

    installerFolder.createDirectory();
    reportFile.deleteFile();
    reportFile.create();
}

Preset_Scanner::~Preset_Scanner()
{
    // The thread has to end here, before the members are destroyed, since run uses the target, the
    // files and the web client. The -1 waits without a time limit.
    signalThreadShouldExit();
    waitForThreadToExit (-1);
}

juce::File Preset_Scanner::getProductFolder() const
{
    return installerFolder.getChildFile (target->getName().replaceCharacter (' ', '_'));
}

//==============================================================================
void Preset_Scanner::run()
{
    switch (mode)
    {
        case refreshCurrentPreset:
            target->requestPresetByName (true);
            target->loadSampleBank (true);
            break;
        case refreshAllPresetsMode:
            refreshAllPresets();
            break;
        case downloadAllPackPresetsMode:
            downloadAllPackPresets();
            break;
        case exportCurrent:
            exportPreset (target->getCurrentPresetName());
            break;
        case exportAllPacksMode:
            exportAllPacks();
            break;
        default:
            break;
    }
}

bool Preset_Scanner::pause()
{
    // The exit request is tested on both sides of the wait: one already made costs no sleep, and
    // one made during the sleep is seen when it ends.
    if (threadShouldExit())
        return false;

    wait (pollMs);
    return !threadShouldExit();
}

bool Preset_Scanner::waitWhileBusy()
{
    while (target->isBusy())
        if (!pause())
            return false;

    return true;
}

bool Preset_Scanner::loadPresetAndWait (const juce::String& presetName)
{
    // The load only starts here, so the first loop waits for busy to appear and waitWhileBusy then
    // waits for it to go. Waiting for idle straight away could succeed before the load had begun.
    target->loadPreset (presetName);

    int polls = 0;
    while (!target->isBusy())
    {
        // The count is tested before the pause, so the 31st idle poll gives up after 30 sleeps.
        if (++polls >= pollsBeforeGivingUp || !pause())
            return false;
    }

    if (!waitWhileBusy())
        return false;

    for (int quiet = 0; quiet < quietPollsNeeded;)
    {
        if (!pause())
            return false;

        // Activity restarts the count, so a download that begins some time after the load still
        // extends the wait.
        quiet = (target->isBusy() || target->isDownloading()) ? 1 : quiet + 1;
    }

    return true;
}

void Preset_Scanner::saveAndUpload (bool upload)
{
    target->savePreset();

    if (!waitWhileBusy() || !upload)
        return;

    // The file is looked up only after the wait, because the target answers with the newest file
    // and the save may have just written it.
    auto file = target->getPresetFile (target->getCurrentPresetName());

    if (!file.existsAsFile())
        return;

    if (const auto uploaded = target->uploadPreset (file); uploaded.failed())
        appendReportLine (":upload failed: " + file.getFileName() + " - " + uploaded.getErrorMessage());
}

//==============================================================================
juce::String Preset_Scanner::percent (int index, int count)
{
    // The jmax keeps an empty list from dividing by zero. Index 3 of 8 gives "37.5".
    return juce::String ((float) index * 100.0f / (float) juce::jmax (1, count), 1);
}

void Preset_Scanner::appendReportLine (const juce::String& line)
{
    // The stream is opened and closed for each line, so the lines written so far are on disk even
    // if the run ends early.
    juce::FileOutputStream out (reportFile); // appends
    if (out.openedOk())
        out << line << "\r\n";
}

void Preset_Scanner::refreshAllPresets()
{
    // This is a copy taken once, so saves made in the loop cannot shift the positions or the count
    // behind the percentage.
    const auto entries = target->getPresetEntries();
    const auto count = (int) entries.size();

    for (int i = 0; i < count && !threadShouldExit(); ++i)
    {
        const auto& entry = entries[(size_t) i];

        if (entry.version >= firstVersionNotRefreshed)
            continue;

        showDisplayMessage ("REFRESH - " + entry.name + " " + percent (i + 1, count));
        appendReportLine (":preset: " + entry.name);

        if (entry.name.isEmpty())
            continue;

        if (!loadPresetAndWait (entry.name) && threadShouldExit())
            return;

        target->requestPresetByName (true);
        target->loadSampleBank (true);
        saveAndUpload (true);
        saveAndUpload (true);
    }
}

void Preset_Scanner::downloadAllPackPresets()
{
    auto request = ApiSettings::endpoint ("presets/list_packs/").withParameter ("product", target->getName());
    auto answer = webClient.performRequest (request, true);
    // An answer without this child leaves an invalid tree, over which the loop below runs zero
    // times.
    auto packs = answer.tree.getChildWithName ("packs");

    juce::StringArray names;

    for (const auto& pack : packs)
    {
        if (pack["name"].toString() == userPack)
            continue;

        // The presets are properties of one node, not children, so their values are read by
        // property index.
        auto presets = pack.getChildWithName ("presets");
        for (int i = 0; i < presets.getNumProperties(); ++i)
            names.add (presets[presets.getPropertyName (i)].toString());
    }

    // A false result can mean a load that never began or a stop, so the exit flag is asked as
    // well: the former moves on to the next name, and only the latter ends the list.
    for (auto& name : names)
        if (!loadPresetAndWait (name) && threadShouldExit())
            return;
}

bool Preset_Scanner::isInsideUserData (const juce::File& file)
{
    return file.isAChildOf (SharedConstants::userDataFolder());
}

void Preset_Scanner::exportPreset (const juce::String& presetName)
{
    if (presetName.isEmpty())
        return;

    const auto asset = target->getPresetAsset (presetName);
    const auto presetFile = target->getPresetFile (presetName);

    // Only a preset that lies below the user data folder has a place to be staged at.
    if (!presetFile.existsAsFile() || !isInsideUserData (presetFile))
        return;

    const auto root = SharedConstants::userDataFolder();
    // The pack is taken from the folder that holds the file, not from the preset's record; the
    // record is brought into line with it further down.
    const auto pack = presetFile.getParentDirectory().getFileName();

    if (pack.isEmpty() || pack == userPack || pack == target->getName())
        return;

    const auto packFolder = getProductFolder().getChildFile (pack);
    // The path below the user data folder is repeated inside the pack folder:
    // "Presets/PackA/Lead.fx" is staged as "PackA/Presets/PackA/Lead.fx" in the product folder.
    const auto staged = packFolder.getChildFile (presetFile.getRelativePathFrom (root));

    // A preset already staged ends the call here, so a repeated export adds only presets not
    // staged before.
    if (!staged.isAChildOf (packFolder) || staged.existsAsFile())
        return;

    // Presets that do not carry their pack yet are given it, so an installed pack lists them.
    if (target->getRecordPack (presetName) != pack)
    {
        // The pack can be set on the current preset only, so the preset has to be loaded first.
        if (!loadPresetAndWait (presetName) && threadShouldExit())
            return;

        // The record and the loaded metadata are separate sources; when the metadata already names
        // the pack, no save is needed.
        if (target->getCurrentPresetPack() != pack)
        {
            target->setCurrentPresetPack (pack);
            target->savePreset();
            // The save must be over before the copy below, or the staged file could miss the new
            // pack.
            if (!waitWhileBusy())
                return;
        }
    }

    staged.getParentDirectory().createDirectory();
    presetFile.copyFileTo (staged);

    // The clip's local place is tried first, so the service is asked only when no file lies there.
    auto clip = asset.downloadLink.isNotEmpty()
                    ? getLocalFileForUrl (juce::URL (asset.downloadLink), ApiSettings::getBaseAddress())
                    : juce::File();

    if (!clip.existsAsFile() && asset.id.isNotEmpty())
    {
        // The record's own link decides where the clip lands; the download is waited for so the
        // clip can be staged with its preset.
        clip = target->downloadAudioClip (asset.id);

        // Ends when the file appears or after 5 polls in a row without a download. A running
        // download resets the count, so a slow one is not cut short, and an empty file skips the
        // loop because nothing is on its way.
        for (int quiet = 0; clip != juce::File() && !clip.existsAsFile() && quiet < quietPollsAfterDownload;)
        {
            if (!pause())
                return;

            quiet = target->isDownloading() ? 0 : quiet + 1;
        }

        if (!clip.existsAsFile())
        {
            appendReportLine (":clip failed: " + presetName + " - clip " + asset.id);
            return;
        }
    }

    // A preset with neither a link nor a clip number arrives here with an empty file and is
    // finished without a report line.
    if (!clip.existsAsFile() || !isInsideUserData (clip))
        return;

    const auto stagedClip = packFolder.getChildFile (clip.getRelativePathFrom (root));

    if (stagedClip.isAChildOf (packFolder) && !stagedClip.existsAsFile())
    {
        stagedClip.getParentDirectory().createDirectory();
        clip.copyFileTo (stagedClip);
    }
}

void Preset_Scanner::exportAllPacks()
{
    for (auto& pack : target->getPackNames())
    {
        if (pack == userPack)
            continue;

        const auto names = target->listPresetFiles (pack);

        for (int i = 0; i < names.size(); ++i)
        {
            if (threadShouldExit())
                return;

            // The index counts from 0, so four presets show 0.0%, 25.0%, 50.0% and 75.0%.
            showDisplayMessage ("EXPORT - " + pack + " : " + names[i] + " " + percent (i, names.size()) + "%");
            exportPreset (names[i]);
        }
    }

    // A stop noticed in the loop returns before this point, so that run writes no archives from a
    // partial export.
    zipPackInstallers();
}

void Preset_Scanner::zipPackInstallers()
{
    const auto productFolder = getProductFolder();
    productFolder.createDirectory();

    // The search is not recursive: each direct subfolder is one pack, and the archives written
    // beside them are files, so they are not picked up.
    for (const auto& packFolder :
         productFolder.findChildFiles (juce::File::findDirectories, false, "*", juce::File::FollowSymlinks::no))
    {
        juce::ZipFile::Builder builder;

        // Level 0 stores the files uncompressed. Names are relative to the pack folder and use
        // "/", the separator of the zip format, so unpacking into a user data folder restores the
        // original places.
        for (const auto& file :
             packFolder.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no))
            builder.addFile (file, 0, file.getRelativePathFrom (packFolder).replaceCharacter ('\\', '/'));

        const auto archive = productFolder.getChildFile (packFolder.getFileName() + ".zip");

        AtomicFile::replace (archive,
                             [&builder] (juce::OutputStream& out) { return builder.writeToStream (out, nullptr); });
    }
}
