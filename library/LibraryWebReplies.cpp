// What the library does with its web client's answers (declared in LibraryManager.h).
#include "library/LibraryManager.h"

#include "core/DisplayMessage.h"
#include "core/PackInstaller.h"
#include "core/SharedConstants.h"
#include "online/ApiSettings.h"

namespace
{
// The purge starts once ten results are held.
constexpr int resultsBeforePurge = 9;

bool answers (const ApiResult& result, const char* endpointPath)
{
    // Both addresses are compared without their parameters, so a reply is recognised whatever was
    // asked for.
    return result.url.toString (false) == ApiSettings::endpoint (endpointPath).toString (false);
}

juce::String formField (const juce::URL& address, const juce::String& name)
{
    // The name and value arrays run in parallel, so the index of one serves the other.
    const auto index = address.getParameterNames().indexOf (name);
    return index >= 0 ? address.getParameterValues()[index] : juce::String();
}

juce::ValueTree firstChildWith (const juce::ValueTree& list, const juce::Identifier& key, const juce::var& value)
{
    for (const auto& child : list)
        if (child.hasProperty (key) && child[key] == value)
            return child;

    return {};
}
} // namespace

void LibraryManager::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &webClient)
    {
        if (webClient.getResults().size() > resultsBeforePurge)
            webClient.purgeOldResults();

        // A copy, because handling a result can purge or consume entries in the client's own list
        // while this loop runs.
        const auto results = webClient.getResults();

        // Runs from the last result to the first. A false ends the whole callback: the results
        // before it are not handled in this pass.
        for (int i = results.size(); --i >= 0;)
            if (!handleWebResult (results.getReference (i)))
                return;
    }

    sendChangeMessage();
}

bool LibraryManager::handleWebResult (const ApiResult& result)
{
    if (result.isDownload)
    {
        if (result.isFinishedDownload())
            installDownloadedArchive (result);

        webClient.purgeOldResults();
        return true;
    }

    if (answers (result, "pack/get_pack_info/"))
    {
        storePack (samplePlayerList, result.tree);
    }
    else if (answers (result, "presets/list_packs/"))
    {
        // The list to fill is named by the request's own address, not by the reply.
        const auto product = formField (result.url, "product");
        if (product.isEmpty())
            return false;

        // A reply without "packs" gives an invalid tree, and the loop then runs zero times.
        for (const auto& pack : result.tree.getChildWithName ("packs"))
            storePack (product, pack);
    }

    return true;
}

void LibraryManager::installDownloadedArchive (const ApiResult& result)
{
    // For a finished download, the text is used as the path of the file.
    const auto path = result.text;
    if (!juce::File::isAbsolutePath (path))
        return;

    // Only the client's own downloads, which land in the data folder, are unpacked (and deleted).
    const juce::File archive (path);
    const auto dataFolder = SharedConstants::userDataFolder();
    if (archive.getFileExtension() != ".zip" || !archive.existsAsFile() || !archive.isAChildOf (dataFolder))
        return;

    const auto installed = PackInstaller::installArchive (archive, dataFolder);
    showDisplayMessage (installed ? "New Presets Installed" : PackInstaller::failureMessage);

    // Reached after a failed installation too. With the file gone, a later callback stops at the
    // existence check above and does not unpack the same archive again.
    archive.deleteFile();
    webClient.consumeResult (result);
}

//==============================================================================
void LibraryManager::storePack (const juce::String& listName, const juce::ValueTree& pack)
{
    // Both are needed below to match the pack against the list.
    if (!pack.hasProperty ("id") || !pack.hasProperty ("name"))
        return;

    const juce::ScopedLock sl (libraryLock);
    auto list = getPackListFor (listName);

    auto record = firstChildWith (list, "id", pack["id"]);
    if (!record.isValid())
    {
        // If the list holds "A" with id 3 and the reply brings "A" with id 7, the old record is
        // removed and a new one is appended at the end.
        if (auto sameName = firstChildWith (list, "name", pack["name"]); sameName.isValid())
            list.removeChild (sameName, nullptr);

        record = juce::ValueTree ("pack");
        list.appendChild (record, nullptr);
    }

    // Exactly the answer's properties; children are not copied.
    record.copyPropertiesFrom (pack, nullptr);
}

juce::ValueTree LibraryManager::findPackByName (const juce::String& listName, const juce::String& packName)
{
    {
        // The lock covers only the search and is released before the web client is called.
        const juce::ScopedLock sl (libraryLock);
        if (auto found = firstChildWith (getPackListFor (listName), "name", packName); found.isValid())
            return found;
    }

    if (listName == samplePlayerList)
        webClient.getPackInfoByName (packName);
    else
        webClient.getPackByName (listName, packName);

    return {};
}

juce::ValueTree LibraryManager::findPackById (const juce::String& listName, int packId)
{
    {
        const juce::ScopedLock sl (libraryLock);
        if (auto found = firstChildWith (getPackListFor (listName), "id", packId); found.isValid())
            return found;
    }

    // For other lists the id alone is sent, without the list name.
    if (listName == samplePlayerList)
        webClient.getPackInfo (packId);
    else
        webClient.getPack (packId);

    return {};
}

void LibraryManager::downloadFile (juce::URL address)
{
    // Any other address is dropped without a message.
    if (juce::URL::isProbablyAWebsiteURL (address.toString (false)))
        webClient.downloadFile (address);
}
