/*
 * Keeps the library as one value tree, loads its saved sections in the background and writes them
 * back. The reader thread parks the sections under readLock and triggers an async update;
 * takeLoadedSections then merges them under libraryLock into whatever the program has added
 * meanwhile. save writes the sections only once that merge is done, but the settings each time.
 * Look-ups, numbering and the artist menus work on the live tree under libraryLock, and the menus
 * build their item ids from the numbers that takeNextUid gives out.
 */
#include "library/LibraryManager.h"

#include "core/DisplayMessage.h"
#include "core/SharedConstants.h"
#include "core/StoredValue.h"
#include "library/ValueTreeSorter.h"
#include "look/IconSet.h"
#include "plugin_base/PresetWebRequests.h"

#include <unordered_map>
#include <unordered_set>

namespace
{
constexpr int readerWaitMs = 10000;

/** What identifies a record among its siblings: its type with the first of "path", "name" and "id"
    it has (lists, which carry none of them, are told apart by their type alone). */
juce::String identityOf (const juce::ValueTree& tree)
{
    // The first key present decides, so a record with both a path and a name is matched by its
    // path alone. The key is part of the result, which keeps a name from matching an equal path.
    for (const auto* key : {"path", "name", "id"})
        if (tree.hasProperty (key))
            return tree.getType().toString() + "\n" + key + "\n" + tree[key].toString();

    return tree.getType().toString();
}

/** Takes saved content into a live tree: properties it lacks, and children it does not have yet
    (matching children are merged the same way, so lists already handed out keep their identity and
    what the program did before the saved content arrived stays). */
void mergeSaved (juce::ValueTree live, const juce::ValueTree& saved)
{
    for (int i = 0; i < saved.getNumProperties(); ++i)
    {
        const auto key = saved.getPropertyName (i);
        // The live value wins: a saved property only fills a gap.
        if (!live.hasProperty (key))
            live.setProperty (key, saved[key], nullptr);
    }

    if (live.getNumChildren() == 0)
    {
        // Copies are needed because a ValueTree node can have only one parent, and the saved tree
        // still holds the originals.
        for (const auto& child : saved)
            live.appendChild (child.createCopy(), nullptr);
        return;
    }

    std::unordered_map<juce::String, juce::ValueTree> byIdentity;
    // emplace keeps the first live child of an identity, so that one receives the merge if there
    // are duplicates. Saved children appended below are not entered in the map, so two equal saved
    // records without a live match are both kept.
    for (const auto& child : live)
        byIdentity.emplace (identityOf (child), child);

    for (const auto& child : saved)
    {
        if (auto found = byIdentity.find (identityOf (child)); found != byIdentity.end())
            mergeSaved (found->second, child);
        else
            live.appendChild (child.createCopy(), nullptr);
    }
}

/** Pre-order walk of the whole tree; the first node whose property equals the text. */
juce::ValueTree firstWithProperty (const juce::ValueTree& tree, const juce::Identifier& key, const juce::String& text)
{
    // Without the hasProperty test, an empty search text would match nodes that lack the property
    // altogether.
    if (tree.hasProperty (key) && tree[key].toString() == text)
        return tree;

    for (const auto& child : tree)
        if (auto found = firstWithProperty (child, key, text); found.isValid())
            return found;

    return {};
}

juce::ValueTree childWith (const juce::ValueTree& section, const juce::Identifier& key, int value)
{
    for (const auto& child : section)
        if (child.hasProperty (key) && child[key] == juce::var (value))
            return child;

    return {};
}
} // namespace

LibraryManager::LibraryManager()
{
    // Each section goes in at index 0, so they end up in the reverse order: packs, presets,
    // samples, tracks. findRecordByPath searches in that order.
    for (auto* section : {&tracksTree, &samplesTree, &presetsTree, &packsTree})
        libraryTree.addChild (*section, 0, nullptr);

    const auto downloads = SharedConstants::userDataFolder().getChildFile ("Samples").getChildFile ("Downloads");
    downloads.createDirectory();

    formatManager.registerBasicFormats();
    readSettingsFile();
    // Registered after the sections are attached, so building the tree causes no callbacks.
    libraryTree.addListener (this);

    // The callback only stores the sections and asks for an update. The merge then runs on the
    // message thread through handleAsyncUpdate.
    reader = std::make_unique<LibraryReader> (
        [this] (std::vector<LibraryReader::Section> sections)
        {
            {
                const juce::ScopedLock sl (readLock);
                readSections = std::move (sections);
            }
            triggerAsyncUpdate();
        });
    reader->startThread (juce::Thread::Priority::background);

    webClient.addChangeListener (this);
    webClient.listPacks (productTitle);

    addDirectory (downloads.getFullPathName());
}

LibraryManager::~LibraryManager()
{
    webClient.removeChangeListener (this);
    stopScan();
    scanner.reset();

    // A reader that does not finish in time is stopped; the sections it did not hand over are then
    // not written, so the files keep what they held.
    if (!reader->waitForThreadToExit (readerWaitMs))
    {
        reader->signalThreadShouldExit();
        reader->waitForThreadToExit (-1);
    }

    // The pending message would arrive too late, so it is cancelled and the sections are taken
    // directly. Without this, a library closed soon after opening would still count as not loaded,
    // and save would leave out its sections.
    cancelPendingUpdate();
    takeLoadedSections();
    save();

    libraryTree.removeListener (this);
    reader.reset();
}

//==============================================================================
void LibraryManager::handleAsyncUpdate() { takeLoadedSections(); }

void LibraryManager::takeLoadedSections()
{
    std::optional<std::vector<LibraryReader::Section>> sections;
    {
        const juce::ScopedLock sl (readLock);
        // The swap empties readSections, so a second call, such as the destructor's after a normal
        // update, finds nothing and returns. readLock is released before the long merge starts.
        sections.swap (readSections);
    }

    if (!sections.has_value())
        return;

    const juce::ScopedLock sl (libraryLock);

    for (const auto& [name, read] : *sections)
    {
        if (read.status == LibrarySectionFiles::Status::read)
            mergeSaved (libraryTree.getOrCreateChildWithName (name, nullptr), read.tree);

        if (read.status == LibrarySectionFiles::Status::damaged && read.setAsideAs != juce::File())
            showDisplayMessage ("The library's " + name
                                + " could not be read and starts empty; the damaged file was kept as "
                                + read.setAsideAs.getFileName() + ".");

        // A file that could not be read and still lies in its place may be the user's only copy: the
        // section starts empty, and saving never writes over that file.
        if (read.status == LibrarySectionFiles::Status::unreadable
            || (read.status == LibrarySectionFiles::Status::damaged && read.setAsideAs == juce::File()))
        {
            keptSections.addIfNotAlreadyThere (name);
            showDisplayMessage ("The library's " + name + " could not be read; its file is left as it is.");
        }
    }

    numberRecordsUniquely (*sections);
    // Set only after all the sections are merged. Before that, save would replace the files with
    // sections that lack their saved records.
    loaded = true;
    sendChangeMessage();
}

bool LibraryManager::save()
{
    const juce::ScopedLock sl (libraryLock);

    if (!LibrarySectionFiles::prepareFolder())
        return false;

    bool allWritten = true;

    if (loaded)
    {
        // The counter is stored in both sections that hold numbered records.
        samplesTree.setProperty ("UID", uidCounter, nullptr);
        tracksTree.setProperty ("UID", uidCounter, nullptr);

        // write stands before the && so that it runs even after an earlier failure: one bad file
        // does not stop the others from being written.
        for (const auto& name : LibrarySectionFiles::sectionNames())
            if (!keptSections.contains (name))
                allWritten = LibrarySectionFiles::write (name, libraryTree.getChildWithName (name)) && allWritten;
    }

    // Settings are read in the constructor, not by the background reader, so they can be written
    // even when the sections were not loaded.
    juce::ValueTree settings ("settings");
    writeSettings (settings);
    allWritten = LibrarySectionFiles::write (LibrarySectionFiles::settingsName, settings) && allWritten;

    if (!allWritten)
        juce::Logger::writeToLog ("The library could not write every file in "
                                  + LibrarySectionFiles::folder().getFullPathName());

    return allWritten;
}

//==============================================================================
void LibraryManager::readSettingsFile()
{
    const auto read = LibrarySectionFiles::read (LibrarySectionFiles::settingsName);
    if (read.status == LibrarySectionFiles::Status::read)
        readSettings (read.tree);
}

void LibraryManager::readSettings (const juce::ValueTree& settings)
{
    const auto paths = settings.getChildWithName ("Library").getChildWithName ("PathList");

    for (const auto& entry : paths)
    {
        const auto path = entry["path"].toString();
        if (path.isEmpty() || !juce::File::isAbsolutePath (path))
            continue;

        const juce::File folder (path);
        // Entries whose folder does not exist now are left out of the list, and writeSettings
        // saves only what the list holds.
        if (folder.exists())
            scanFolders.addIfNotAlreadyThere (folder);
    }
}

void LibraryManager::writeSettings (juce::ValueTree settings) const
{
    // The nesting and the "path" property must match what readSettings looks up, or the folders
    // are lost at the next start.
    auto paths = settings.getOrCreateChildWithName ("Library", nullptr).getOrCreateChildWithName ("PathList", nullptr);

    for (int i = 0; i < scanFolders.getNumPaths(); ++i)
    {
        juce::ValueTree entry ("pathType");
        entry.setProperty ("path", scanFolders[i].getFullPathName(), nullptr);
        paths.appendChild (entry, nullptr);
    }
}

//==============================================================================
juce::ValueTree LibraryManager::getPackListFor (const juce::String& name)
{
    const juce::ScopedLock sl (libraryLock);
    return getOrCreateList (packsTree, name);
}

juce::ValueTree LibraryManager::getPresetListFor (const juce::String& name)
{
    const juce::ScopedLock sl (libraryLock);
    return getOrCreateList (presetsTree, name);
}

juce::ValueTree LibraryManager::findRecordByPath (const juce::String& path)
{
    const juce::ScopedLock sl (libraryLock);

    // A match on "path" anywhere in the tree comes before a match on "audioFile", hence two full
    // walks instead of one that tests both keys.
    if (auto found = firstWithProperty (libraryTree, "path", path); found.isValid())
        return found;

    return firstWithProperty (libraryTree, "audioFile", path);
}

juce::ValueTree LibraryManager::findClip (int id)
{
    const juce::ScopedLock sl (libraryLock);

    // Samples are searched by both keys before tracks, so a sample whose UID equals the number is
    // returned ahead of a track whose id does.
    for (auto* section : {&samplesTree, &tracksTree})
        for (const auto* key : {"id", "UID"})
            if (auto found = childWith (*section, key, id); found.isValid())
                return found;

    juce::ValueTree placeholder ("clip");
    placeholder.setProperty ("id", id, nullptr);
    // Adding the placeholder to the samples means the next call for this id finds it and sends no
    // second request.
    samplesTree.appendChild (placeholder, nullptr);

    webClient.enqueueRequest (PresetWebRequests::audioInfoForClip (id), ApiRequestKind::fetch);
    return placeholder;
}

int LibraryManager::takeNextUid()
{
    const juce::ScopedLock sl (libraryLock);

    // Handing out maximumUid moves the counter one past the range, and from then on each call
    // takes the search below.
    if (uidCounter >= firstUid && uidCounter <= maximumUid)
        return uidCounter++;

    // Every number up to the largest was handed out: the lowest one no record holds now.
    std::unordered_set<int> held;
    for (auto* section : {&samplesTree, &tracksTree})
        for (const auto& record : *section)
            held.insert (StoredValue::toIntClamped (record.getProperty ("UID"), 0));

    // The number is not reserved: until the caller stores it on a record, another call gives the
    // same one. If firstUid and the number after it are held, the result is firstUid + 2.
    for (int uid = firstUid;; ++uid)
        if (held.count (uid) == 0)
            return uid;
}

int LibraryManager::getUidCounter() const
{
    const juce::ScopedLock sl (libraryLock);
    return uidCounter;
}

//==============================================================================
juce::PopupMenu LibraryManager::createSampleArtistsMenu()
{
    return createArtistsMenu (samplesTree, juce::Colour (0xFFADD8E6));
}

juce::PopupMenu LibraryManager::createTrackArtistsMenu()
{
    return createArtistsMenu (tracksTree, juce::Colour (0xFF20B2AA));
}

juce::PopupMenu LibraryManager::createArtistsMenu (juce::ValueTree section, juce::Colour baseColour)
{
    const juce::ScopedLock sl (libraryLock);

    ValueTreeSorter sorter ("artist", true);
    // Grouping relies on this order, since records of one artist must lie side by side. It
    // reorders the live section itself, and records with the same artist may change places.
    section.sort (sorter, nullptr, false);

    std::unique_ptr<juce::Drawable> groupIcon;
    if (auto* icons = dynamic_cast<IconSet*> (&juce::LookAndFeel::getDefaultLookAndFeel()))
        if (auto* icon = icons->getIcon (IconPosition::list))
            groupIcon = icon->createCopy();

    juce::PopupMenu result, pending;
    juce::String currentArtist;

    auto addPending = [&]
    {
        // Keeps the first record from producing an empty group, as its artist usually differs from
        // the empty starting value.
        if (pending.getNumItems() == 0)
            return;

        juce::PopupMenu::Item group (currentArtist);
        group.subMenu = std::make_unique<juce::PopupMenu> (pending);
        // Each item owns its image, so each group gets a copy of the icon.
        if (groupIcon != nullptr)
            group.image = groupIcon->createCopy();
        result.addItem (std::move (group));
        pending = {};
    };

    for (int i = 0; i < section.getNumChildren(); ++i)
    {
        auto record = section.getChild (i);
        const auto artist = record["artist"].toString();

        // The finished group is added before currentArtist changes, because it is labelled with
        // the old name. For artists A, A, B the third record closes A with two items, and the
        // check at the end of the loop closes B.
        if (artist != currentArtist)
            addPending();
        currentArtist = artist;

        auto uid = StoredValue::toIntClamped (record.getProperty ("UID", 0), 0);
        if (uid <= 0 || uid > maximumUid)
        {
            // takeNextUid locks again on the same thread, which the lock allows. Storing the
            // number at once keeps the next record without one from getting it too.
            uid = takeNextUid();
            record.setProperty ("UID", uid, nullptr);
        }

        juce::PopupMenu::Item item (record["title"].toString());
        // Subtracting menuIdOffset from the chosen id gives back the record's UID.
        item.itemID = uid + menuIdOffset;
        // The hue drifts by a thousandth per record, so the record at index 250 lies a quarter of
        // the colour circle from the base colour.
        item.colour = baseColour.withHue (baseColour.getHue() + (float) i / 1000.0f);
        pending.addItem (std::move (item));

        if (i == section.getNumChildren() - 1)
            addPending();
    }

    return result;
}
