/*
 * Brings clips into a player from files, library records, finished downloads and the browse menu,
 * and sends the user's own clip online. The file-based routes meet in loadFile, which skips a clip
 * already loaded and swaps a preview copy for its full-quality sibling. Downloads and uploads are
 * only started here; their answers return later through handleDownloadedFile and handleWebResult.
 * The asset's id links the two halves of an upload, since its presence stops uploadUserClip from
 * sending again.
 */
#include "sampler/SamplePlayerLoadCommands.h"

#include "look/IconSet.h"
#include "online/ApiSettings.h"
#include "plugin_base/PresetWebRequests.h"
#include "sampler/ClipMetadata.h"

namespace
{
std::unique_ptr<juce::Drawable> iconAt (IconPosition position)
{
    // Another look-and-feel has no icon set, and the menu item then simply has no image. The copy
    // is needed because the item owns its drawable.
    if (auto* icons = dynamic_cast<IconSet*> (&juce::LookAndFeel::getDefaultLookAndFeel()))
        if (auto* icon = icons->getIcon (position))
            return icon->createCopy();

    return {};
}
} // namespace

SamplePlayerLoadCommands::SamplePlayerLoadCommands (InternalPlugin& processorToUse, Player& playerToUse)
    : processor (processorToUse), player (playerToUse)
{
}

// Clearing the master reference turns outstanding weak references null, so a dialog callback that
// arrives later finds no object to call.
SamplePlayerLoadCommands::~SamplePlayerLoadCommands() { masterReference.clear(); }

//==============================================================================
juce::File SamplePlayerLoadCommands::fullQualityFileFor (const juce::File& file)
{
    // Only a name that ends in "_p" is a preview copy: "my_pad.wav" is a file of its own.
    const auto stem = file.getFileNameWithoutExtension();
    // The length test keeps a file named just "_p" from being cut to an empty stem. "kick_p.mp3"
    // beside "kick.wav" and "kick.flac" gives "kick.flac"; with no such sibling the preview itself
    // is returned.
    if (!stem.endsWith ("_p") || stem.length() <= 2)
        return file;

    auto chosen = file;
    for (const auto* extension : {".wav", ".aif", ".aiff", ".flac"})
        if (const auto candidate = file.getSiblingFile (stem.dropLastCharacters (2) + extension);
            candidate.existsAsFile())
            chosen = candidate; // the last one found wins: flac over aiff over aif over wav

    return chosen;
}

bool SamplePlayerLoadCommands::loadFile (const juce::File& file)
{
    if (file == juce::File())
        return false;

    // Set before the comparison below, so asking for the clip that is already loaded also marks
    // the processor dirty, although the call returns false.
    processor.setDirty (true);

    const auto current = player.getClipFile();
    // The existence test matters when the loaded file has gone from disk: the same path is then
    // handed to the player again instead of being skipped.
    if (current.existsAsFile() && current == file)
        return false;

    auto reference = processor.getCurrentPresetTree()["filename"].toString();
    if (reference.isEmpty())
        reference = processor.getDownloadLink();

    // Another clip than the one the metadata describes: the player starts afresh. The metadata
    // keeps the name in its filtered form, so that is what the new name is compared in.
    if (reference.isNotEmpty() && reference != ClipMetadata::filteredName (file.getFileNameWithoutExtension()))
        player.stopAll();

    player.setClipFile (fullQualityFileFor (file));
    return true;
}

bool SamplePlayerLoadCommands::loadClipRecord (const juce::ValueTree& record)
{
    const auto target = ClipMetadata::resolveRecord (record, ApiSettings::getBaseAddress());

    // A local file wins over a download. The result is true only when a clip was set during this
    // call; a download that has just been started still returns false.
    if (target.file != juce::File())
        return loadFile (target.file);

    // A missing copy is downloaded; the finished download comes back through handleDownloadedFile.
    if (!target.download.isEmpty())
        processor.getWebClient().downloadFile (target.download);

    return false;
}

void SamplePlayerLoadCommands::handleDownloadedFile (const ApiResult& result)
{
    if (!result.isFinishedDownload())
        return;

    const juce::File file (result.text);
    // A downloaded preset is loaded by its name without folder or extension, while other files are
    // treated as clips and pass through the checks of loadFile.
    if (file.getFileExtension() == ".fx")
        processor.loadPreset (file.getFileNameWithoutExtension());
    else
        loadFile (file);
}

void SamplePlayerLoadCommands::handleWebResult (const ApiResult& result)
{
    if (PresetWebRequests::answers (result, "audioclip/get_audio_info/"))
    {
        processor.applyPresetInfo (result.tree);
    }
    else if (PresetWebRequests::answers (result, "audioclip/upload_audio/") && result.tree.hasProperty ("id"))
    {
        auto asset = processor.getAsset();
        // An id that is already there is kept. The value tree is a handle to shared data, so
        // setting the property on this local copy changes the processor's asset too.
        if (!asset.hasProperty ("id"))
            asset.setProperty ("id", result.tree["id"], nullptr);
    }
}

bool SamplePlayerLoadCommands::isDownloading() { return processor.getWebClient().isDownloading ({}); }

//==============================================================================
juce::PopupMenu SamplePlayerLoadCommands::createBrowseMenu()
{
    juce::PopupMenu menu;

    auto addLibraryMenu = [&menu] (const juce::String& text, const std::function<juce::PopupMenu()>& make)
    {
        juce::PopupMenu::Item item (text);
        // The submenu is built now, so it shows the library as it is when the menu is created. A
        // callback that was not set leaves an empty submenu.
        item.subMenu = std::make_unique<juce::PopupMenu> (make != nullptr ? make() : juce::PopupMenu());
        item.image = iconAt (IconPosition::list);
        menu.addItem (std::move (item));
    };

    addLibraryMenu ("Samples", library.sampleArtistsMenu);
    addLibraryMenu ("Tracks", library.trackArtistsMenu);
    menu.addSeparator();

    auto addCommand = [&menu] (int id, const juce::String& text, IconPosition icon)
    {
        juce::PopupMenu::Item item (text);
        item.itemID = id;
        item.image = iconAt (icon);
        menu.addItem (std::move (item));
    };

    addCommand (openFileId, "Open File", IconPosition::folder);
    addCommand (scanForAudioId, "Scan for Audio", IconPosition::search);
    addCommand (browseOnlineId, "Browse Online", IconPosition::cloud);
    return menu;
}

void SamplePlayerLoadCommands::handleBrowserMenuResult (int id)
{
    // Library entries use ids above the offset, so an id of offset + 7 asks findClip for 7. The
    // command ids must therefore not exceed the offset. A dismissed menu gives 0, which is no
    // library entry.
    if (id > libraryItemIdOffset)
    {
        if (library.findClip != nullptr)
            loadClipRecord (library.findClip (id - libraryItemIdOffset));
    }
    else if (id == openFileId)
        triggerLoadDialog();
    else if (id == scanForAudioId && library.showAudioScanner != nullptr)
        library.showAudioScanner();
    else if (id == browseOnlineId && library.showPresetBrowser != nullptr)
        library.showPresetBrowser();
}

void SamplePlayerLoadCommands::triggerLoadDialog()
{
    // Held in a member because the dialog runs asynchronously: a local chooser would be destroyed
    // on return and close the dialog with it.
    chooser = std::make_unique<juce::FileChooser> ("Load Audio", juce::File(), "*.wav;*.aif;*.aiff;*.mp3");

    juce::WeakReference<SamplePlayerLoadCommands> self (this);
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                              | juce::FileBrowserComponent::canSelectDirectories,
                          [self] (const juce::FileChooser& closed)
                          {
                              // A cancelled dialog gives an empty file, which loads nothing.
                              if (auto* commands = self.get())
                                  commands->loadFile (closed.getResult());
                          });
}

//==============================================================================
SamplePlayerLoadCommands::Upload SamplePlayerLoadCommands::uploadUserClip (bool userAsked)
{
    if (!userAsked)
        return Upload::notAsked;

    if (!ApiSettings::isLoggedIn())
        return Upload::loggedOut;

    const auto clip = player.getClipFile();
    if (!clip.existsAsFile())
        return Upload::noClip;

    const auto asset = processor.getAsset();
    if (asset.hasProperty ("id"))
        return Upload::alreadyOnline;

    if (clip.getSize() > maximumUploadBytes)
        return Upload::tooLarge;

    // The path is recorded before the answer arrives, so a second request in the meantime does not
    // upload the file twice. This test follows the others so that a clip refused as too large, for
    // instance, is not remembered as sent.
    if (!uploadsSent.insert (clip.getFullPathName()).second)
        return Upload::alreadySent;

    auto pack = asset["pack"].toString();
    // The pack comes from the asset, then from the current preset, and falls back to "User".
    if (pack.isEmpty())
        pack = processor.getCurrentPresetTree()["pack"].toString();
    if (pack.isEmpty())
        pack = "User";

    auto address = ApiSettings::endpoint ("audioclip/upload_audio/");
    // An id of -1 means there is no user id to send, so the parameter is left out.
    if (const auto userId = ApiSettings::getUserId(); userId != -1)
        address = address.withParameter ("user_id", juce::String (userId));

    address = address.withParameter ("title", clip.getFileNameWithoutExtension())
                  .withParameter ("pack", pack)
                  .withFileToUpload ("audio_file", clip, "audio/wav");

    // The request is only queued, so Upload::sent does not mean that the server has accepted the
    // clip. handleWebResult stores the id when the answer comes.
    processor.getWebClient().enqueueRequest (address, ApiRequestKind::fetch);
    return Upload::sent;
}
