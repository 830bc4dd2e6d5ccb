#include "library_ui/LocalLibrarySearch.h"

#include "library_ui/BrowserResults.h"

#include <unordered_map>
#include <unordered_set>

namespace
{
const juce::Identifier nameId{"name"}, packId{"pack"}, titleId{"title"}, producerId{"producer"}, idId{"id"},
    pathId{"path"};

/** Records are looked at in batches of this many between two questions whether to stop. */
constexpr int recordsPerStopCheck = 256;

/** The text in lower case as UTF-8, without the framework's intermediate strings (a snapshot does
    this four times per record). */
std::string lowerUtf8 (const juce::var& value)
{
    const auto text = value.toString();
    std::string lower;
    lower.reserve (text.getNumBytesAsUTF8());

    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        const auto c = juce::CharacterFunctions::toLowerCase (p.getAndAdvance());
        if (c < 0x80)
        {
            lower.push_back ((char) c);
            continue;
        }

        char bytes[8] = {};
        juce::CharPointer_UTF8 out (bytes);
        out.write (c);
        lower.append (bytes, (size_t) (out.getAddress() - bytes));
    }

    return lower;
}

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
    std::vector<std::unordered_map<juce::String, int>> firstOfName, firstOfId; // by pack

    for (int i = 0; i < (int) snapshot->entries.size(); ++i)
    {
        auto& entry = snapshot->entries[(size_t) i];
        const auto pack = packs.emplace (entry.packName, snapshot->packNames.size());
        if (pack.second)
        {
            snapshot->packNames.add (entry.packName);
            firstOfName.emplace_back();
            firstOfId.emplace_back();
        }

        entry.packIndex = pack.first->second;
        entry.nameKey = firstOfName[(size_t) entry.packIndex].emplace (entry.nameText, i).first->second;
        if (entry.id.isNotEmpty())
            entry.idKey = firstOfId[(size_t) entry.packIndex].emplace (entry.id, i).first->second;
    }

    return snapshot;
}

LocalLibrarySearch::Matches LocalLibrarySearch::find (std::shared_ptr<const Snapshot> snapshot,
                                                      const juce::String& searchText,
                                                      const std::function<bool()>& shouldStop, const Matches* previous)
{
    Matches found;
    found.snapshot = snapshot != nullptr ? std::move (snapshot) : std::make_shared<const Snapshot>();
    found.needle = searchText.toLowerCase().toStdString();

    const auto& entries = found.snapshot->entries;
    const auto& needle = found.needle;
    const auto matches = [&needle] (const Entry& e)
    {
        return needle.empty() || e.name.find (needle) != std::string::npos || e.pack.find (needle) != std::string::npos
               || e.title.find (needle) != std::string::npos || e.producer.find (needle) != std::string::npos;
    };

    // A text that contains the previous one matches only records that the previous one matched.
    const bool refines = previous != nullptr && previous->completed && previous->snapshot == found.snapshot
                         && needle.find (previous->needle) != std::string::npos;
    const auto numCandidates = refines ? previous->all.size() : entries.size();

    std::vector<int> packSlot ((size_t) found.snapshot->packNames.size(), -1);
    // By key (see Entry): a record of that name, or of that id, is in its pack's list already.
    std::vector<char> filedNames (entries.size(), 0), filedIds (entries.size(), 0);
    std::unordered_set<juce::String> stale;
    found.all.reserve (numCandidates);

    for (size_t c = 0; c < numCandidates; ++c)
    {
        if (c % recordsPerStopCheck == recordsPerStopCheck - 1 && shouldStop != nullptr && shouldStop())
            return found;

        const auto index = refines ? previous->all[c] : (int) c;
        const auto& entry = entries[(size_t) index];

        if (!entry.hasPack || !matches (entry))
            continue;

        auto& slot = packSlot[(size_t) entry.packIndex];
        if (slot < 0)
        {
            slot = (int) found.packs.size();
            found.packs.push_back ({entry.packIndex, {}});
        }

        if (entry.stalePath.isNotEmpty() && !isFileOnDisk (entry.stalePath) && stale.insert (entry.stalePath).second)
            found.stalePaths.add (entry.stalePath);

        const bool held =
            filedNames[(size_t) entry.nameKey] != 0 || (entry.idKey >= 0 && filedIds[(size_t) entry.idKey] != 0);
        if (!held)
        {
            found.packs[(size_t) slot].rows.push_back (index);
            filedNames[(size_t) entry.nameKey] = 1;
            if (entry.idKey >= 0)
                filedIds[(size_t) entry.idKey] = 1;
        }

        found.all.push_back (index);
    }

    found.completed = true;
    return found;
}

std::vector<juce::ValueTree> LocalLibrarySearch::rowsOf (const Matches& matches)
{
    std::vector<juce::ValueTree> rows;
    rows.reserve (matches.all.size());

    for (const auto index : matches.all)
        rows.push_back (matches.snapshot->entries[(size_t) index].record);

    return rows;
}

juce::ValueTree LocalLibrarySearch::buildResults (const Matches& matches, const std::function<bool()>& shouldStop)
{
    juce::ValueTree results ("Results");
    auto allRows = BrowserResults::getRows (BrowserResults::getOrCreateAllPack (results));
    auto packs = BrowserResults::getOrCreatePacks (results);
    const auto& entries = matches.snapshot->entries;
    int counter = 0;

    const auto copyInto = [&] (juce::ValueTree& list, const std::vector<int>& indices)
    {
        for (const auto index : indices)
        {
            if (++counter == recordsPerStopCheck)
            {
                counter = 0;
                if (shouldStop != nullptr && shouldStop())
                    return false;
            }

            list.appendChild (entries[(size_t) index].record.createCopy(), nullptr);
        }
        return true;
    };

    if (!copyInto (allRows, matches.all))
        return {};

    for (const auto& pack : matches.packs)
    {
        juce::ValueTree packTree ("pack");
        packTree.setProperty (nameId, matches.snapshot->packNames[pack.packIndex], nullptr);
        packs.appendChild (packTree, nullptr);

        auto rows = BrowserResults::getOrCreateRows (packTree);
        if (!copyInto (rows, pack.rows))
            return {};
    }

    return results;
}

LocalLibrarySearch::Pass LocalLibrarySearch::run (std::shared_ptr<const Snapshot> snapshot,
                                                  const juce::String& searchText,
                                                  const std::function<bool()>& shouldStop)
{
    Pass pass;
    const auto matches = find (std::move (snapshot), searchText, shouldStop);
    pass.stalePaths = matches.stalePaths;

    if (matches.completed)
        pass.results = buildResults (matches, shouldStop);

    pass.completed = pass.results.isValid();
    if (!pass.completed)
        pass.results = juce::ValueTree ("Results");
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
