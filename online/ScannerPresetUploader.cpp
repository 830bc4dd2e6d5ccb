/*
 * Drives the player through each audio file found below a folder: load, clip upload, preset save,
 * preset upload, then loading the saved preset. The account and folder checks come first, so a
 * pass that may not run ends before the player is touched. A file that fails to load, upload or
 * save is reported and the pass moves on to the next. Exit requests are looked at between files
 * and while a clip loads.
 */
#include "online/ScannerPresetUploader.h"

#include "core/DisplayMessage.h"
#include "core/LocalWebFiles.h"
#include "online/WebReports.h"

juce::StringArray ScannerPresetUploader::parseAccounts (const juce::String& settingText)
{
    juce::StringArray names;
    // Trimming has to come before the removal: "ann; ,bob" splits into "ann", " " and "bob", and
    // the blank token counts as empty only once trimmed.
    names.addTokens (settingText, ",;\r\n", "");
    names.trim();
    names.removeEmptyStrings();
    return names;
}

bool ScannerPresetUploader::isUploaderAccount (const juce::String& email, const juce::StringArray& accounts)
{
    if (email.isEmpty())
        return false;

    // A substring match, so one entry can admit many addresses. Empty entries are skipped because
    // contains() finds an empty text in every string.
    for (auto& account : accounts)
        if (account.isNotEmpty() && email.contains (account))
            return true;

    return false;
}

ScannerPresetUploader::ScannerPresetUploader (std::unique_ptr<BatchUploadTarget> target, juce::String userEmail,
                                              juce::StringArray uploaderAccounts, ClipUploader clipUploader,
                                              juce::File desktop)
    : juce::Thread ("SP Scanner"), player (std::move (target)), email (std::move (userEmail)),
      accounts (std::move (uploaderAccounts)), uploadClip (std::move (clipUploader)),
      scanFolder (desktop.getChildFile (scanFolderName))
{
    jassert (player != nullptr);
}

ScannerPresetUploader::~ScannerPresetUploader()
{
    // The signal only raises a flag, which a clip wait notices at its next poll. The join has no
    // time limit, as the thread uses members that are destroyed right after this body.
    signalThreadShouldExit();
    waitForThreadToExit (-1);
}

void ScannerPresetUploader::run()
{
    if (uploadAll())
        sendChangeMessage();
}

bool ScannerPresetUploader::uploadAll()
{
    if (!isUploaderAccount (email, accounts))
    {
        showDisplayMessage ("Not Logged in");
        return false;
    }

    if (!scanFolder.isDirectory())
    {
        showDisplayMessage ("NO SCAN DIR");
        return false;
    }

    for (const auto& entry : juce::RangedDirectoryIterator (scanFolder, true, audioPatterns, juce::File::findFiles,
                                                            juce::File::FollowSymlinks::no))
    {
        if (threadShouldExit())
            return false;

        uploadFile (entry.getFile());
    }

    return true;
}

void ScannerPresetUploader::uploadFile (const juce::File& audioFile)
{
    player->loadFile (audioFile);

    // Loading finishes after loadFile() has returned, so its result can be judged only once this
    // wait ends.
    while (player->isClipLoading())
    {
        if (threadShouldExit())
            return;
        wait (pollMs);
    }

    if (!player->hasUsableClip())
    {
        showDisplayMessage ("FAILED to load");
        return;
    }

    // The whole path is searched, case-sensitively: a file in a folder named "loops" is set
    // looping whatever its own name.
    const bool looping = audioFile.getFullPathName().contains ("loop");
    if (looping)
        showDisplayMessage ("LOOP FOUND ");
    player->setLooping (looping);

    const auto name = audioFile.getFileNameWithoutExtension();
    showDisplayMessage ("Uploading " + name);

    const auto answer = uploadClip != nullptr ? uploadClip (webClient, audioFile, scanFolderName) : juce::ValueTree();
    const auto presetName = makeLegalSingleName (name);

    // Without an uploader function the answer is an invalid tree, which has no "id" and so ends
    // here too.
    if (!answer.hasProperty ("id") || presetName.isEmpty())
    {
        showDisplayMessage ("FAILED " + name);
        return;
    }

    juce::ValueTree metadata ("metadata");
    metadata.setProperty ("name", presetName, nullptr)
        .setProperty ("preset_name", presetName, nullptr)
        .setProperty ("id", answer["id"], nullptr)
        .setProperty ("tags", "clean", nullptr)
        .setProperty ("preset_group", "default", nullptr)
        .setProperty ("product_name", player->getName(), nullptr)
        .setProperty ("product_version", juce::String (WebReports::productVersion, 2), nullptr);

    // Only the file the save wrote is uploaded: nothing goes up when the save failed.
    const auto presetFile = player->savePresetWith (metadata);

    if (!presetFile.existsAsFile())
    {
        showDisplayMessage ("FAILED " + name);
        return;
    }

    // The preset is saved either way; a refused upload is said, and the pass goes on.
    if (player->uploadPreset (presetFile).failed())
        showDisplayMessage ("FAILED " + name);

    player->loadSavedPreset (presetFile, presetName);
}
