/*
 * Merges preset records into the processor's index and fetches the web record and audio clip
 * behind the current preset. A merge first settles identity (name, product, id), then version, and
 * only then copies properties. For clips, one lookup turns the asset's links into a local path;
 * loading, refreshing and applying web info all go through it, so they agree on which file is
 * meant. A clip missing from disk is remembered on the processor as its pending sample bank, and
 * the end of the download is matched against that path.
 */
#include "plugin_base/PresetMetadata.h"

#include "core/LocalWebFiles.h"
#include "core/StoredValue.h"
#include "online/ApiResult.h"
#include "online/ApiSettings.h"
#include "plugin_base/InternalPlugin.h"
#include "plugin_base/PresetWebRequests.h"

namespace
{
// Keys that must not stay in an index record. They are stripped from the merged result, so copies
// that were there before the merge go too.
const juce::StringArray& keysRemovedAfterMerge()
{
    static const juce::StringArray keys{
        "presetGroup",       "preset_group",          "group", "userEmail", "pluginVersion",
        "vendorio_asset_id", "vendorio_producer_name"};
    return keys;
}

// -1 stands for "no id" throughout these methods, whether the property is missing or cannot be
// read as a number.
int idOf (const juce::ValueTree& tree)
{
    return tree.hasProperty ("id") ? StoredValue::toIntClamped (tree["id"], -1) : -1;
}

// A record without a version counts as 0, below the 1.0 threshold that the merge's version rules
// use.
float versionOf (const juce::ValueTree& tree)
{
    return tree.hasProperty ("product_version") ? StoredValue::toFiniteFloat (tree["product_version"], 0.0f) : 0.0f;
}

bool sameIgnoringCase (const juce::ValueTree& a, const juce::ValueTree& b, const char* key)
{
    return a[key].toString().equalsIgnoreCase (b[key].toString());
}

void mergeProperty (juce::ValueTree& target, const juce::ValueTree& record, const juce::Identifier& key)
{
    const auto text = key.toString();
    const auto value = record[key];

    // The state block and the edit flag never enter the index through a merge.
    if (text.equalsIgnoreCase ("state") || text.equalsIgnoreCase ("dirty"))
        return;

    // A blank name must not wipe the one the record is found by.
    if ((text.equalsIgnoreCase ("name") || text.equalsIgnoreCase ("preset_name")) && value.toString().isEmpty())
        return;

    // An id is filled in when missing but never changed here; conflicting ids are settled before
    // the merge starts.
    if (text.equalsIgnoreCase ("id"))
    {
        if (!target.hasProperty ("id"))
            target.setProperty (key, value, nullptr);
        return;
    }

    // A link to the preset file itself is the processor's business, not the record's.
    if (text == "download_link" && value.toString().endsWith ("fx"))
        return;

    // Compared as text, so the number 5 and the string "5" count as equal and cause no property
    // change.
    if (target[key].toString() != value.toString())
        target.setProperty (key, value, nullptr);
}
} // namespace

bool PresetMetadata::readPresetMetadata (InternalPlugin& processor, juce::ValueTree record)
{
    // Gives up instead of waiting when another thread holds the lock, so false can also mean that
    // the merge was not tried.
    const juce::ScopedTryLock tryLock (processor.getPluginLock());
    if (!tryLock.isLocked())
        return false;

    const auto name = record["name"].toString();
    if (name.isEmpty() || record["product_name"].toString() != processor.getName() || !record.hasProperty ("id"))
        return false;

    auto existing = processor.findPresetByName (name);
    // Tree equality means the same underlying node, so this catches the index record being merged
    // into itself, not one with equal content.
    if (existing == record)
        return false;

    const auto existingId = idOf (existing);
    const auto incomingId = idOf (record);

    // The same name under two ids is a conflict. If the pack matches too, the incoming record
    // replaces the old one whole; otherwise the indexed record keeps its place. An indexed record
    // without an id skips this and is merged.
    if (existingId != -1 && existingId != incomingId)
    {
        if (sameIgnoringCase (existing, record, "name") && sameIgnoringCase (existing, record, "pack"))
        {
            existing.copyPropertiesAndChildrenFrom (record.createCopy(), nullptr);
            processor.sendChangeMessage();
            return true;
        }

        return false;
    }

    if (record.getType().toString().equalsIgnoreCase ("asset"))
        return false;

    const auto indexed = versionOf (existing);
    const auto incoming = versionOf (record);

    // With 8.3 indexed, an incoming 8.1 is dropped. An indexed version of 1.0 or less never blocks
    // a merge, nor does it ask for a download below.
    if (indexed > incoming && indexed > 1.0f)
        return false;

    // A newer version is asked for; the local preset stays until the new file has arrived and reads.
    if (indexed < incoming && indexed > 1.0f)
        processor.requestPresetDownload (existing["name"].toString());

    for (int i = 0; i < record.getNumProperties(); ++i)
        mergeProperty (existing, record, record.getPropertyName (i));

    for (const auto& key : keysRemovedAfterMerge())
        existing.removeProperty (juce::Identifier (key), nullptr);

    processor.sendChangeMessage();
    return true;
}

void PresetMetadata::applyPresetInfo (InternalPlugin& processor, const juce::ValueTree& info)
{
    // The answer must carry the asset's own id; an asset without one adopts the id that arrives.
    // This keeps a late answer for a previous preset out of the current record.
    if (!info.hasProperty ("id"))
        return;

    // A ValueTree is a handle to shared data, so the properties set below land in the processor's
    // asset and not in a copy.
    auto asset = processor.getAsset();
    const auto incoming = idOf (info);
    const auto current = idOf (asset);

    if (incoming == -1 || (current != -1 && current != incoming))
        return;

    for (int i = 0; i < info.getNumProperties(); ++i)
    {
        const auto key = info.getPropertyName (i);
        asset.setProperty (key, info[key], nullptr);
    }

    // Read after the copy, so that a link that came with this info is already the one looked up.
    const auto local = getDownloadLink (processor);
    if (const auto link = linkOf (processor, false);
        !link.isEmpty() && (local.isEmpty() || !juce::File (local).existsAsFile()))
    {
        // The link is captured by value because the request runs after this method has returned.
        PresetWebRequests::later (processor.getWebClient(),
                                  [link] (API_Adaptor& client) { client.downloadFile (link); });
    }

    processor.sendChangeMessage();
}

void PresetMetadata::refreshAssetInfo (InternalPlugin& processor, bool now)
{
    const auto meta = processor.getCurrentPresetTree();
    if (!meta.isValid())
        return;

    auto& client = processor.getWebClient();
    const auto id = getPresetId (processor);

    // Without an id, the clip is looked up by file name: a SampleBankName of "Bass01" asks for
    // "Bass01_sample.flac".
    if (id == -1)
    {
        if (!meta.hasProperty ("SampleBankName"))
            return;

        const auto address =
            PresetWebRequests::audioInfoForFile (meta["SampleBankName"].toString() + "_sample.flac", {});
        if (now)
            applyPresetInfo (processor, client.performRequest (address, true).tree);
        else
            PresetWebRequests::later (client, [address] (API_Adaptor& c) { c.performRequest (address, false); });
        return;
    }

    // The known record stays until the answer arrives: the web replies apply an answer whose id is
    // the asset's, so emptying it first would make the answer land nowhere.
    const auto address = PresetWebRequests::audioInfoForClip (id);

    if (now)
    {
        // The waiting form applies the answer itself, and only if it is about the id that was
        // asked for.
        const auto answer = client.performRequest (address, true).tree;
        if (idOf (answer) == id)
            applyPresetInfo (processor, answer);
    }
    else
    {
        PresetWebRequests::later (client, [address] (API_Adaptor& c) { c.performRequest (address, false); });
    }
}

void PresetMetadata::loadSampleBank (InternalPlugin& processor, bool now)
{
    if (!processor.getCurrentPresetTree().isValid())
        return;

    // With now set, the link may be present when it is read again below. Otherwise it is still
    // empty at that point and the call ends without loading.
    if (linkOf (processor, false).isEmpty())
        refreshAssetInfo (processor, now);

    const auto link = linkOf (processor, false);
    const auto local = getDownloadLink (processor);

    if (local.isEmpty())
        return;

    if (juce::File (local).existsAsFile())
    {
        // Cleared first, so that a download still running for an earlier clip does not load over
        // this one when it ends.
        processor.setPendingSampleBank ({});
        processor.loadFile (local);
        return;
    }

    // Not on disk yet: loaded when its download ends. Asking twice is harmless, the client drops a
    // download already waiting.
    processor.setPendingSampleBank (local);
    processor.getWebClient().downloadFile (link);
}

void PresetMetadata::sampleBankDownloadEnded (InternalPlugin& processor, const ApiResult& download)
{
    const auto pending = processor.getPendingSampleBank();

    // Compared with the full local path stored by loadSampleBank. Other downloads, and a clip that
    // is no longer waited for, are ignored.
    if (pending.isEmpty() || download.text != pending)
        return;

    // The wait ends on failure as well; another loadSampleBank call is needed to try again.
    processor.setPendingSampleBank ({});

    if (download.isFinishedDownload())
        processor.loadFile (pending);
}

int PresetMetadata::getPresetId (InternalPlugin& processor) { return idOf (processor.getAsset()); }

juce::URL PresetMetadata::getPresetLinks (InternalPlugin& processor) { return linkOf (processor, true); }

juce::URL PresetMetadata::linkOf (InternalPlugin& processor, bool refreshMarketLinks)
{
    const auto asset = processor.getAsset();
    juce::URL link;

    for (const auto* key : {"download_link", "audio_link", "preview_link"})
    {
        if (asset.hasProperty (key))
        {
            link = juce::URL (asset[key].toString());
            break;
        }
    }

    // The caller still gets the old link, because the refreshed record arrives later.
    if (refreshMarketLinks && link.toString (true).contains ("audio-market"))
        refreshAssetInfo (processor, false);

    return link;
}

juce::String PresetMetadata::getDownloadLink (InternalPlugin& processor)
{
    const auto link = linkOf (processor, false);
    if (link.isEmpty())
        return {};

    const auto file = getLocalFileForUrl (link, ApiSettings::getBaseAddress());
    return file == juce::File() ? juce::String() : file.getFullPathName();
}
