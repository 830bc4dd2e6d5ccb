#include "library_ui/LocalLibrarySearch.h"

#include "library_ui/BrowserResults.h"

#include <map>
#include <unordered_map>
#include <unordered_set>

namespace
{
const juce::Identifier nameId{"name"}, packId{"pack"}, titleId{"title"}, producerId{"producer"}, idId{"id"},
    pathId{"path"};

/** Records are looked at in batches of this many between two questions whether to stop. */
constexpr int recordsPerStopCheck = 256;

std::string lowerUtf8 (const juce::var& value) { return value.toString().toLowerCase().toStdString(); }

bool isFileOnDisk (const juce::String& path)
{
    return juce::File::isAbsolutePath (path) && juce::File (path).existsAsFile();
}

} // namespace

juce::String LocalLibrarySearch::packNameOf (const juce::ValueTree& record, const juce::File& downloadsFolder)
{
    // A file downloaded into a folder of its own belongs to the pack that folder is named after.
    const auto path = record[pathId].toString();
    if (path.isNotEmpty() && juce::File::isAbsolutePath (path) && downloadsFolder != juce::File())
        if (const juce::File file (path); file.isAChildOf (downloadsFolder))
            return file.getParentDirectory().getFileName();

    const auto pack = record[packId].toString();
    return pack.isNotEmpty() ? pack : juce::String (BrowserResults::userPackName);
}

std::shared_ptr<const LocalLibrarySearch::Snapshot> LocalLibrarySearch::takeSnapshot (const juce::ValueTree& list,
                                                                                      const juce::File& downloadsFolder)
{
    auto snapshot = std::make_shared<Snapshot>();
    snapshot->entries.reserve ((size_t) list.getNumChildren());

    for (const auto& record : list)
    {
        Entry entry;
        entry.record = record.createCopy();
        entry.name = lowerUtf8 (record[nameId]);
        entry.pack = lowerUtf8 (record[packId]);
        entry.title = lowerUtf8 (record[titleId]);
        entry.producer = lowerUtf8 (record[producerId]);
        entry.hasPack = record.hasProperty (packId);
        entry.packName = packNameOf (record, downloadsFolder);
        entry.nameText = record[nameId].toString();

        if (record.hasProperty (idId))
            entry.id = record[idId].toString();
        else
            entry.stalePath = record[pathId].toString();

        snapshot->entries.push_back (std::move (entry));
    }

    // Duplicates within a pack: the first entry of each name and of each id stands for the others.
    std::unordered_map<juce::String, int> packs;
    std::map<std::pair<int, juce::String>, int> firstOfName, firstOfId;

    for (int i = 0; i < (int) snapshot->entries.size(); ++i)
    {
        auto& entry = snapshot->entries[(size_t) i];
        const auto pack = packs.emplace (entry.packName, snapshot->packNames.size());
        if (pack.second)
            snapshot->packNames.add (entry.packName);

        entry.packIndex = pack.first->second;
        entry.nameKey = firstOfName.emplace (std::make_pair (entry.packIndex, entry.nameText), i).first->second;
        if (entry.id.isNotEmpty())
            entry.idKey = firstOfId.emplace (std::make_pair (entry.packIndex, entry.id), i).first->second;
    }

    return snapshot;
}

LocalLibrarySearch::Pass LocalLibrarySearch::run (const Snapshot& snapshot, const juce::String& searchText,
                                                  const std::function<bool()>& shouldStop)
{
    Pass pass;
    pass.results = juce::ValueTree ("Results");

    const auto all = BrowserResults::getOrCreateAllPack (pass.results);
    auto packs = BrowserResults::getOrCreatePacks (pass.results);

    auto allRows = BrowserResults::getRows (all);
    std::vector<juce::ValueTree> packRows ((size_t) snapshot.packNames.size());
    // By key (see Entry): a record of that name, or of that id, is in its pack's list already.
    std::vector<char> filedNames (snapshot.entries.size(), 0), filedIds (snapshot.entries.size(), 0);

    const auto needle = searchText.toLowerCase().toStdString();
    const auto matches = [&needle] (const Entry& e)
    {
        return needle.empty() || e.name.find (needle) != std::string::npos || e.pack.find (needle) != std::string::npos
               || e.title.find (needle) != std::string::npos || e.producer.find (needle) != std::string::npos;
    };

    std::unordered_set<juce::String> stale;
    int counter = 0;

    for (const auto& entry : snapshot.entries)
    {
        if (++counter == recordsPerStopCheck)
        {
            counter = 0;
            if (shouldStop != nullptr && shouldStop())
                return pass;
        }

        if (!entry.hasPack || !matches (entry))
            continue;

        auto& rows = packRows[(size_t) entry.packIndex];
        if (!rows.isValid())
        {
            juce::ValueTree packTree ("pack");
            packTree.setProperty (nameId, entry.packName, nullptr);
            packs.appendChild (packTree, nullptr);
            rows = BrowserResults::getOrCreateRows (packTree);
        }

        if (entry.stalePath.isNotEmpty() && !isFileOnDisk (entry.stalePath) && stale.insert (entry.stalePath).second)
            pass.stalePaths.add (entry.stalePath);

        const bool held =
            filedNames[(size_t) entry.nameKey] != 0 || (entry.idKey >= 0 && filedIds[(size_t) entry.idKey] != 0);
        if (!held)
        {
            rows.appendChild (entry.record.createCopy(), nullptr);
            filedNames[(size_t) entry.nameKey] = 1;
            if (entry.idKey >= 0)
                filedIds[(size_t) entry.idKey] = 1;
        }

        allRows.appendChild (entry.record.createCopy(), nullptr);
    }

    pass.completed = true;
    return pass;
}

//==============================================================================
LocalLibrarySearch::Source::Source (juce::ValueTree listToSearch, juce::CriticalSection* listLock, juce::File downloads)
    : list (std::move (listToSearch)), lock (listLock), downloadsFolder (std::move (downloads))
{
    const juce::ScopedLock sl (lock != nullptr ? *lock : snapshotLock);
    const_cast<juce::ValueTree&> (list).addListener (this);
}

LocalLibrarySearch::Source::~Source()
{
    const juce::ScopedLock sl (lock != nullptr ? *lock : snapshotLock);
    const_cast<juce::ValueTree&> (list).removeListener (this);
}

std::shared_ptr<const LocalLibrarySearch::Snapshot> LocalLibrarySearch::Source::getSnapshot()
{
    const juce::ScopedLock sl (snapshotLock);

    if (dirty.exchange (false) || snapshot == nullptr)
    {
        // Cleared before the list is read: a change made meanwhile asks for the next snapshot.
        if (lock != nullptr)
        {
            const juce::ScopedLock listLock (*lock);
            snapshot = takeSnapshot (list, downloadsFolder);
        }
        else
        {
            snapshot = takeSnapshot (list, downloadsFolder);
        }
    }

    return snapshot;
}

void LocalLibrarySearch::Source::removeStaleRecords (const juce::StringArray& paths)
{
    if (paths.isEmpty())
        return;

    const std::unordered_set<juce::String> wanted (paths.begin(), paths.end());
    const juce::ScopedLock sl (lock != nullptr ? *lock : snapshotLock);
    auto target = list;

    for (int i = target.getNumChildren(); --i >= 0;)
    {
        const auto record = target.getChild (i);
        const auto path = record[pathId].toString();

        if (!record.hasProperty (idId) && path.isNotEmpty() && wanted.count (path) > 0 && !isFileOnDisk (path))
            target.removeChild (i, nullptr);
    }
}
