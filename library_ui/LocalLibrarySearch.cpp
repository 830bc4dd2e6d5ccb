/*
 * Searches a list of records for a text and builds the browser's result tree, working on detached
 * snapshots so that a search need not hold the live list. A snapshot's entries carry lower-case
 * text and duplicate keys worked out beforehand; find matches against them and yields indices,
 * which buildResults turns into trees. Source listens to the live list, notes what changed, and
 * makes the next snapshot on request, reusing what it can of the last one. Indices mean something
 * only together with the snapshot they came from.
 */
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

/** Appends the text in lower case as UTF-8, without the framework's intermediate strings (a snapshot
    does this four times per record). */
void appendLowerUtf8 (std::string& out, const juce::var& value)
{
    const auto text = value.toString();

    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        const auto c = juce::CharacterFunctions::toLowerCase (p.getAndAdvance());
        // Plain ASCII is one byte in UTF-8 and needs no encoder.
        if (c < 0x80)
        {
            out.push_back ((char) c);
            continue;
        }

        // A character takes at most four bytes; write moves the pointer on, and the distance moved
        // is the length, two for "é".
        char bytes[8] = {};
        juce::CharPointer_UTF8 utf8 (bytes);
        utf8.write (c);
        out.append (bytes, (size_t) (utf8.getAddress() - bytes));
    }
}

/** Records noted one by one as changed, up to this many; more make the next snapshot start afresh. */
constexpr size_t maximumNotedChanges = 64;

/** How far on a record is looked for among the previous snapshot's, past records removed meanwhile. */
constexpr size_t recordsLookedAhead = 64;

bool isFileOnDisk (const juce::String& path)
{
    // juce::File expects an absolute path, so a web address or relative name is turned away before
    // one is made.
    return juce::File::isAbsolutePath (path) && juce::File (path).existsAsFile();
}

} // namespace

juce::String LocalLibrarySearch::packNameOf (const juce::ValueTree& record, const juce::File& downloadsFolder)
{
    // A file downloaded into a folder of its own belongs to the pack that folder is named after.
    const auto path = record[pathId].toString();
    // The folder directly above the file counts, at whatever depth: with downloads in "/dl",
    // "/dl/Drums/808/kick.wav" belongs to "808". This wins over the record's own "pack".
    if (path.isNotEmpty() && juce::File::isAbsolutePath (path) && downloadsFolder != juce::File())
        if (const juce::File file (path); file.isAChildOf (downloadsFolder))
            return file.getParentDirectory().getFileName();

    const auto pack = record[packId].toString();
    return pack.isNotEmpty() ? pack : juce::String (BrowserResults::userPackName);
}

// Remembers, for each pack, where a name or an id first occurred. Source keeps it beside its
// snapshot so that appended records can be keyed without walking the earlier ones again.
struct LocalLibrarySearch::KeyIndex
{
    std::unordered_map<juce::String, int> packs;
    // Both vectors grow together with the snapshot's pack names, so one pack number fits all
    // three.
    std::vector<std::unordered_map<juce::String, int>> firstOfName, firstOfId; // by pack
};

LocalLibrarySearch::Entry LocalLibrarySearch::makeEntry (const juce::ValueTree& record,
                                                         const juce::File& downloadsFolder)
{
    Entry entry;
    // A deep copy: later changes to the live record do not reach a snapshot that is being
    // searched.
    entry.record = record.createCopy();

    std::string text;
    for (const auto* key : {&nameId, &packId, &titleId, &producerId})
    {
        appendLowerUtf8 (text, record[*key]);
        text.push_back ('\0'); // no search text holds it: a match never spans two properties
    }
    // Held by shared pointer, so an entry copied into another run or snapshot shares the text
    // instead of duplicating it.
    entry.text = std::make_shared<const std::string> (std::move (text));

    entry.hasPack = record.hasProperty (packId);
    entry.packName = packNameOf (record, downloadsFolder);
    entry.nameText = record[nameId].toString();

    // Only a record without an "id" property can be reported as stale; for the others the path is
    // left empty, which find takes as nothing to check.
    if (record.hasProperty (idId))
        entry.id = record[idId].toString();
    else
        entry.stalePath = record[pathId].toString();

    return entry;
}

// Gives each entry its pack number and the places of the first entries in that pack with the same
// name and id. firstIndex is the place of entries[0] in the whole snapshot, so keys stay
// snapshot-wide when only a tail is added. With "Kick" in one pack at places 2 and 5, both get
// name key 2.
void LocalLibrarySearch::assignKeys (std::vector<Entry>& entries, size_t firstIndex, juce::StringArray& packNames,
                                     KeyIndex& index)
{
    // Duplicates within a pack: the first entry of each name and of each id stands for the others.
    for (size_t i = 0; i < entries.size(); ++i)
    {
        auto& entry = entries[i];
        const auto place = (int) (firstIndex + i);
        // emplace leaves an existing pack as it is and returns its number; a new one gets the
        // count so far, which is the index its name is about to take.
        const auto pack = index.packs.emplace (entry.packName, packNames.size());
        if (pack.second)
        {
            packNames.add (entry.packName);
            index.firstOfName.emplace_back();
            index.firstOfId.emplace_back();
        }

        entry.packIndex = pack.first->second;
        entry.nameKey = index.firstOfName[(size_t) entry.packIndex].emplace (entry.nameText, place).first->second;
        // Records without an id get -1, so they are not duplicates of each other by id.
        entry.idKey = entry.id.isNotEmpty()
                          ? index.firstOfId[(size_t) entry.packIndex].emplace (entry.id, place).first->second
                          : -1;
    }
}

// Adds entries at the end without disturbing older snapshots, which may share the runs. Copying a
// snapshot copies pointers to its runs, so a partly filled last run has to be detached before it
// grows.
void LocalLibrarySearch::Snapshot::append (std::vector<Entry> entries)
{
    for (auto& entry : entries)
    {
        // A multiple of the run length means there is no run yet or the last one is full, so a new
        // one is opened.
        if (numEntries % entriesPerRun == 0)
        {
            auto run = std::make_shared<Run>();
            run->reserve (entriesPerRun);
            runs.push_back (std::move (run));
        }
        else if (runs.back().use_count() > 1)
        {
            // Another snapshot holds this run too; pushing into it would change entries under that
            // snapshot's readers.
            runs.back() = std::make_shared<Run> (*runs.back());
        }

        // Only this snapshot holds its last run now: it is not yet shared with any reader.
        std::const_pointer_cast<Run> (runs.back())->push_back (std::move (entry));
        ++numEntries;
    }
}

// Reads the whole list afresh and drops the key index afterwards. The list must hold still during
// the call.
std::shared_ptr<const LocalLibrarySearch::Snapshot> LocalLibrarySearch::takeSnapshot (const juce::ValueTree& list,
                                                                                      const juce::File& downloadsFolder)
{
    std::vector<Entry> entries;
    entries.reserve ((size_t) list.getNumChildren());

    for (const auto& record : list)
        entries.push_back (makeEntry (record, downloadsFolder));

    auto snapshot = std::make_shared<Snapshot>();
    KeyIndex index;
    assignKeys (entries, 0, snapshot->packNames, index);
    snapshot->append (std::move (entries));
    return snapshot;
}

// Collects the matching records' indices, all of them in list order and again by pack without
// duplicates, plus the paths of matches whose files are gone. A stop request returns what was
// found so far before completed is set.
LocalLibrarySearch::Matches LocalLibrarySearch::find (std::shared_ptr<const Snapshot> snapshot,
                                                      const juce::String& searchText,
                                                      const std::function<bool()>& shouldStop, const Matches* previous)
{
    Matches found;
    // A null snapshot becomes an empty one, so the result's snapshot can be followed without a
    // test.
    found.snapshot = snapshot != nullptr ? std::move (snapshot) : std::make_shared<const Snapshot>();
    // Lower case and UTF-8, the form in which the entries' text is kept.
    found.needle = searchText.toLowerCase().toStdString();

    const auto& snapshotFound = *found.snapshot;
    const auto& needle = found.needle;
    const auto matches = [&needle] (const Entry& e)
    { return needle.empty() || e.text->find (needle) != std::string::npos; };

    // A text that contains the previous one matches only records that the previous one matched.
    const bool refines = previous != nullptr && previous->completed && previous->snapshot == found.snapshot
                         && needle.find (previous->needle) != std::string::npos;
    // After a finished search for "ki", one for "kick" on the same snapshot looks only at the
    // earlier matches. The snapshot must be the same because those are indices into it.
    const auto numCandidates = refines ? previous->all.size() : snapshotFound.size();

    // Maps a pack number to its position in found.packs; -1 until the pack's first match, so packs
    // appear in the order of their first matching record.
    std::vector<int> packSlot ((size_t) found.snapshot->packNames.size(), -1);
    // By key (see Entry): a record of that name, or of that id, is in its pack's list already.
    std::vector<char> filedNames (snapshotFound.size(), 0), filedIds (snapshotFound.size(), 0);
    std::unordered_set<juce::String> stale;
    found.all.reserve (numCandidates);

    for (size_t c = 0; c < numCandidates; ++c)
    {
        // The question comes first at the 256th candidate, so a shorter search runs through
        // without asking.
        if (c % recordsPerStopCheck == recordsPerStopCheck - 1 && shouldStop != nullptr && shouldStop())
            return found;

        const auto index = refines ? previous->all[c] : (int) c;
        const auto& entry = snapshotFound.entry ((size_t) index);

        // A record without a "pack" property is left out altogether, even if its folder gave it a
        // pack name.
        if (!entry.hasPack || !matches (entry))
            continue;

        auto& slot = packSlot[(size_t) entry.packIndex];
        if (slot < 0)
        {
            slot = (int) found.packs.size();
            found.packs.push_back ({entry.packIndex, {}});
        }

        // The disk is asked only about matching records without an id, and the set keeps a path
        // from being listed twice.
        if (entry.stalePath.isNotEmpty() && !isFileOnDisk (entry.stalePath) && stale.insert (entry.stalePath).second)
            found.stalePaths.add (entry.stalePath);

        const bool held =
            filedNames[(size_t) entry.nameKey] != 0 || (entry.idKey >= 0 && filedIds[(size_t) entry.idKey] != 0);
        // The first match is filed, not the first entry, since that one may not match the text. A
        // duplicate marks nothing: if 4 has name key 4 and id key 4, then 7 with name key 7 and id
        // key 4 is left out, and 9 with name key 7 can still be filed.
        if (!held)
        {
            found.packs[(size_t) slot].rows.push_back (index);
            filedNames[(size_t) entry.nameKey] = 1;
            if (entry.idKey >= 0)
                filedIds[(size_t) entry.idKey] = 1;
        }

        // Duplicates stay in this list; they are dropped from the pack lists alone.
        found.all.push_back (index);
    }

    found.completed = true;
    return found;
}

// The trees returned are handles on the snapshot's own records, not copies, so changing one would
// change the snapshot.
std::vector<juce::ValueTree> LocalLibrarySearch::rowsOf (const Matches& matches)
{
    std::vector<juce::ValueTree> rows;
    rows.reserve (matches.all.size());

    for (const auto index : matches.all)
        rows.push_back (matches.snapshot->entry ((size_t) index).record);

    return rows;
}

// Fills the "all" pack first, then one tree per matching pack. An invalid tree means that it was
// stopped, which run relies on.
juce::ValueTree LocalLibrarySearch::buildResults (const Matches& matches, const std::function<bool()>& shouldStop)
{
    juce::ValueTree results ("Results");
    auto allRows = BrowserResults::getRows (BrowserResults::getOrCreateAllPack (results));
    auto packs = BrowserResults::getOrCreatePacks (results);
    const auto& snapshot = *matches.snapshot;
    // Lives outside the lambda so that the count runs on from list to list; many small packs would
    // otherwise put off the stop question.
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

            // A tree can have one parent, and a record may go into both the "all" list and its
            // pack's, so each place gets its own copy.
            list.appendChild (snapshot.entry ((size_t) index).record.createCopy(), nullptr);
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

// Searches and builds in one go. A stop in either half gives an empty "Results" tree with
// completed false.
LocalLibrarySearch::Pass LocalLibrarySearch::run (std::shared_ptr<const Snapshot> snapshot,
                                                  const juce::String& searchText,
                                                  const std::function<bool()>& shouldStop)
{
    Pass pass;
    const auto matches = find (std::move (snapshot), searchText, shouldStop);
    // Taken before the outcome is known, so a stopped pass still reports the stale paths it came
    // across.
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
    // Without a lock for the list, the snapshot's own lock stands in.
    const juce::ScopedLock sl (lock != nullptr ? *lock : snapshotLock);
    // JUCE ties a listener to the ValueTree handle it was added to, so this very member is
    // registered, and unregistered in the destructor, not a copy.
    const_cast<juce::ValueTree&> (list).addListener (this);
}

LocalLibrarySearch::Source::~Source()
{
    const juce::ScopedLock sl (lock != nullptr ? *lock : snapshotLock);
    const_cast<juce::ValueTree&> (list).removeListener (this);
}

void LocalLibrarySearch::Source::recordChanged (const juce::ValueTree& treeInRecord)
{
    // The writer holds the list's lock (or is the list's own thread): the tree's ancestry holds still.
    auto record = treeInRecord;
    // Climbs to the direct child of the list: a property changed in a record's "asset" child marks
    // that record. A tree that is not below the list ends up invalid and is ignored.
    while (record.isValid() && record.getParent() != list)
        record = record.getParent();

    if (!record.isValid())
        return;

    {
        const juce::ScopedLock sl (changesLock);
        // Each record is noted once; the 65th different one gives up the list of records and marks
        // everything as changed.
        if (!changes.everything
            && std::find (changes.records.begin(), changes.records.end(), record) == changes.records.end())
        {
            if (changes.records.size() < maximumNotedChanges)
                changes.records.push_back (record);
            else
                changes.everything = true;
        }
    }

    // Raised after the change is noted, so whoever sees the flag also finds the change.
    dirty.store (true);
}

// Reshaped means that known records may have changed place. A record appended at the end needs the
// flag alone, since updateInPlace reads whatever lies beyond the records it knows.
void LocalLibrarySearch::Source::listChanged (bool reshaped)
{
    if (reshaped)
    {
        const juce::ScopedLock sl (changesLock);
        changes.reshaped = true;
    }

    dirty.store (true);
}

void LocalLibrarySearch::Source::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier&)
{
    // The list's own properties say nothing about its records.
    if (tree != list)
        recordChanged (tree);
}

// An addition anywhere but at the end shifts the records behind it, so it counts as reshaping.
void LocalLibrarySearch::Source::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    // A child of a record changes the record.
    if (parent != list)
        recordChanged (parent);
    else
        listChanged (parent.getChild (parent.getNumChildren() - 1) != child);
}

void LocalLibrarySearch::Source::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree&, int)
{
    // Removing a record moves up all those behind it, so their old indices no longer hold.
    parent == list ? listChanged (true) : recordChanged (parent);
}

void LocalLibrarySearch::Source::valueTreeChildOrderChanged (juce::ValueTree& parent, int, int)
{
    parent == list ? listChanged (true) : recordChanged (parent);
}

// The list handle now refers to another tree, so nothing from the previous snapshot may be reused.
void LocalLibrarySearch::Source::valueTreeRedirected (juce::ValueTree&)
{
    {
        const juce::ScopedLock sl (changesLock);
        changes.everything = true;
    }
    dirty.store (true);
}

// Returns the current snapshot, or makes the next one if something changed. The cheap update is
// tried first, the walk over all records second.
std::shared_ptr<const LocalLibrarySearch::Snapshot> LocalLibrarySearch::Source::getSnapshot()
{
    {
        const juce::ScopedLock sl (snapshotLock);
        // An unchanged list is answered here without the list's lock, so the caller does not wait
        // for a scanner that is writing.
        if (!dirty.load() && snapshot != nullptr)
            return snapshot;
    }

    // The list's lock before the snapshot's, always: the search of a list that a scanner writes asks
    // for its snapshot while holding the list's lock.
    juce::CriticalSection none;
    const juce::ScopedLock listLock (lock != nullptr ? *lock : none);
    const juce::ScopedLock sl (snapshotLock);

    // Asked again because another thread may have made the snapshot while this one waited for the
    // locks.
    if (!dirty.load() && snapshot != nullptr)
        return snapshot;

    // Taken while no writer can change the list: each change is in these or in the list as read next.
    Changes noted;
    {
        const juce::ScopedLock cl (changesLock);
        // The swap empties the member, and the flag falls under the same lock, so a change noted
        // later raises it again.
        std::swap (noted, changes);
        dirty.store (false);
    }

    auto next = updateInPlace (noted);
    snapshot = next != nullptr ? std::move (next) : update (noted);
    return snapshot;
}

// Makes the next snapshot by replacing changed entries and adding new ones at the end, sharing the
// other runs. It returns null when indices or duplicate keys might shift, and does so before it
// touches sourceRecords or keys, so that update can start from them unharmed.
std::shared_ptr<const LocalLibrarySearch::Snapshot> LocalLibrarySearch::Source::updateInPlace (const Changes& noted)
{
    const auto numRecords = (size_t) list.getNumChildren();
    if (snapshot == nullptr || keys == nullptr || noted.everything || noted.reshaped
        || numRecords < sourceRecords.size())
        return {};

    const auto numBefore = sourceRecords.size();
    std::vector<std::pair<size_t, Entry>> replaced;

    for (const auto& record : noted.records)
    {
        // Trees compare by identity, so a different record with the same content is not mistaken
        // for this one.
        const auto found = std::find (sourceRecords.begin(), sourceRecords.end(), record);
        if (found == sourceRecords.end())
            continue; // added since: read with the others added below

        const auto index = (size_t) std::distance (sourceRecords.begin(), found);
        const auto& previous = snapshot->entry (index);
        auto entry = makeEntry (record, downloadsFolder);

        // If record 3 was the first "Kick" of its pack and is renamed, later ones with name key 3
        // would need a new key.
        if (entry.packName != previous.packName || entry.nameText != previous.nameText || entry.id != previous.id)
            return {}; // the duplicate keys of other records may follow it

        entry.packIndex = previous.packIndex;
        entry.nameKey = previous.nameKey;
        entry.idKey = previous.idKey;
        replaced.emplace_back (index, std::move (entry));
    }

    // Copies the run pointers, not the entries. From here on it must go through to the end,
    // because sourceRecords and keys are about to move on with the new snapshot.
    auto next = std::make_shared<Snapshot> (*snapshot);
    copiedLast = (int) replaced.size();

    for (auto& [index, entry] : replaced)
    {
        auto& run = next->runs[index / Snapshot::entriesPerRun];
        // The first change in a run copies it; a second one finds the pointers already different
        // and writes into the same copy.
        if (run == snapshot->runs[index / Snapshot::entriesPerRun])
            run = std::make_shared<Snapshot::Run> (*run);

        // The copy belongs to the new snapshot alone until it is handed out.
        (*std::const_pointer_cast<Snapshot::Run> (run))[index % Snapshot::entriesPerRun] = std::move (entry);
    }

    std::vector<Entry> added;
    for (auto i = numBefore; i < numRecords; ++i)
    {
        const auto record = list.getChild ((int) i);
        added.push_back (makeEntry (record, downloadsFolder));
        sourceRecords.push_back (record);
    }

    copiedLast += (int) added.size();
    // Numbering goes on at numBefore, and the kept index lets a new record find an earlier one of
    // its name or id.
    assignKeys (added, numBefore, next->packNames, *keys);
    next->append (std::move (added));
    return next;
}

// Builds all runs and keys anew, but takes over the entries of unchanged records, which saves
// copying their trees and text.
std::shared_ptr<const LocalLibrarySearch::Snapshot> LocalLibrarySearch::Source::update (const Changes& noted)
{
    const auto numRecords = (size_t) list.getNumChildren();
    std::vector<Entry> entries;
    entries.reserve (numRecords);
    std::vector<juce::ValueTree> nextRecords;
    nextRecords.reserve (numRecords);

    // Zero switches reuse off: no record is looked for, and each one is read again.
    const auto numBefore = snapshot != nullptr && !noted.everything ? sourceRecords.size() : 0;
    const auto changed = [&noted] (const juce::ValueTree& record)
    { return std::find (noted.records.begin(), noted.records.end(), record) != noted.records.end(); };

    // The records keep their order: each is looked for where the walk over the previous ones stands,
    // or a little further on when records before it were removed.
    size_t before = 0;
    copiedLast = 0;

    for (size_t i = 0; i < numRecords; ++i)
    {
        const auto record = list.getChild ((int) i);
        auto found = numBefore;

        // With A, B, C, D before and B removed, C is sought from place 1 and found at 2, then D at
        // 3. A record outside the 64 looked at is read as if new, which costs time but gives the
        // same entry.
        for (auto k = before; k < juce::jmin (numBefore, before + recordsLookedAhead); ++k)
            if (sourceRecords[k] == record)
            {
                found = k;
                break;
            }

        if (found < numBefore && !changed (record))
        {
            // The old pack number and keys come along, but assignKeys overwrites them below.
            entries.push_back (snapshot->entry (found));
        }
        else
        {
            entries.push_back (makeEntry (record, downloadsFolder));
            ++copiedLast;
        }

        // Also moves on past a changed record: its place is known although its entry was read
        // again.
        if (found < numBefore)
            before = found + 1;

        nextRecords.push_back (record);
    }

    // Records moved or removed: every key is worked out again.
    auto next = std::make_shared<Snapshot>();
    keys = std::make_unique<KeyIndex>();
    assignKeys (entries, 0, next->packNames, *keys);
    next->append (std::move (entries));
    // Keeps sourceRecords[i] the live record behind entry i, which both ways of updating depend
    // on.
    sourceRecords = std::move (nextRecords);
    return next;
}

// Counts the records read again or added by the last update, zero if that one merely dropped some.
// The lock is the one under which getSnapshot writes it.
int LocalLibrarySearch::Source::getNumRecordsCopiedLast() const
{
    const juce::ScopedLock sl (snapshotLock);
    return copiedLast;
}

// Removes the records behind paths that a search reported. The list may have changed since, so
// each record must still lack an id and its file must still be missing.
void LocalLibrarySearch::Source::removeStaleRecords (const juce::StringArray& paths)
{
    if (paths.isEmpty())
        return;

    const std::unordered_set<juce::String> wanted (paths.begin(), paths.end());
    const juce::ScopedLock sl (lock != nullptr ? *lock : snapshotLock);
    // A second handle on the same tree: removals through it reach the live list and this object's
    // listener, so the next getSnapshot notices them.
    auto target = list;

    // Goes backwards so that a removal does not shift the records still to be visited.
    for (int i = target.getNumChildren(); --i >= 0;)
    {
        const auto record = target.getChild (i);
        const auto path = record[pathId].toString();

        if (!record.hasProperty (idId) && path.isNotEmpty() && wanted.count (path) > 0 && !isFileOnDisk (path))
            target.removeChild (i, nullptr);
    }
}
