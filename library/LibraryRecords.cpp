// The library's records of audio files (declared in LibraryManager.h).
#include "library/LibraryManager.h"

#include "core/LocalPath.h"
#include "core/SafeAudioReader.h"
#include "core/SharedConstants.h"
#include "core/StoredValue.h"

#include <unordered_map>
#include <unordered_set>

namespace
{
constexpr int trackSeconds = 60;

// Compares the path text exactly. The returned tree shares the section's own node, so writing to
// it changes the library.
juce::ValueTree childWithPath (const juce::ValueTree& section, const juce::String& path)
{
    for (const auto& child : section)
        if (child["path"].toString() == path)
            return child;

    return {};
}

bool isExistingFile (const juce::String& path)
{
    // The absolute test comes before a File is made, because juce::File expects a full path.
    return path.isNotEmpty() && juce::File::isAbsolutePath (path) && juce::File (path).existsAsFile();
}

juce::String folderNameOf (const juce::String& path) { return juce::File (path).getParentDirectory().getFileName(); }

/** Play time in seconds as the library stores it: the sample count in single precision over the rate. */
double playTimeOf (const juce::AudioFormatReader& reader)
{
    // Single precision holds whole numbers exactly only up to 16,777,216, so a file of 16,777,217
    // samples counts as one sample less. A rate of zero gives 0 instead of a division by zero.
    return reader.sampleRate > 0.0 ? (double) (float) reader.lengthInSamples / reader.sampleRate : 0.0;
}
} // namespace

juce::String LibraryManager::legalTitleOf (const juce::String& path)
{
    return juce::File::createLegalFileName (baseNameOf (path).removeCharacters ("\"#@,;:<>*^|?\\/"));
}

juce::ValueTree LibraryManager::addAudioFile (const juce::String& path)
{
    // Preview copies of clips never enter the library.
    if (baseNameOf (path).endsWith ("_p") || !isExistingFile (path))
        return {};

    // The inner block ends the life of this reader before the add method opens the file again. At
    // 44,100 Hz, 2,646,000 samples are exactly 60 seconds and make a track; one sample fewer makes
    // a sample.
    bool isTrack = false;
    {
        const auto opened = SafeAudioReader::open (juce::File (path));
        if (!opened.isOpen())
            return {};

        isTrack = (double) opened.reader->lengthInSamples / opened.reader->sampleRate >= trackSeconds;
    }

    return isTrack ? addTrackFromFile (path) : addSampleFromFile (path);
}

juce::ValueTree LibraryManager::addSampleFromFile (const juce::String& path)
{
    if (!isExistingFile (path))
        return {};

    const juce::ScopedLock sl (libraryLock);

    auto record = childWithPath (samplesTree, path);
    const bool isNew = !record.isValid();
    if (isNew)
        record = juce::ValueTree ("Sample");

    // These properties are overwritten on each call, so fillRecordFromFile() finds them present
    // and can add only "name", "length" and "duration". "path" has to be set before that call,
    // which looks for the file there.
    const auto title = legalTitleOf (path);
    record.setProperty ("title", title, nullptr);
    record.setProperty ("filename", title, nullptr);
    record.setProperty ("path", path, nullptr);
    record.setProperty ("source", path, nullptr);
    record.setProperty ("originalFile", path, nullptr);
    record.setProperty ("artist", folderNameOf (path), nullptr);

    fillRecordFromFile (record);
    // Each call draws a fresh number, for an updated record too.
    record.setProperty ("UID", takeNextUid(), nullptr);

    // Appended only when complete, so listeners on the section see one finished record instead of
    // a series of property changes. An existing record was edited in place, and the caller gets
    // that same node.
    if (isNew)
        samplesTree.appendChild (record.createCopy(), nullptr);

    sendChangeMessage();
    return record;
}

juce::ValueTree LibraryManager::addTrackFromFile (const juce::String& path)
{
    if (!isExistingFile (path))
        return {};

    // Checked before a record is made, since fillRecordFromFile() returns without a sign when the
    // file cannot be read. The file is opened before this method takes the lock.
    if (!SafeAudioReader::open (juce::File (path)).isOpen())
        return {};

    const juce::ScopedLock sl (libraryLock);

    auto record = childWithPath (tracksTree, path);
    const bool isNew = !record.isValid();
    if (isNew)
        record = juce::ValueTree ("Track");

    record.setProperty ("path", path, nullptr);
    record.setProperty ("originalFile", path, nullptr);
    fillRecordFromFile (record);
    // The folder names the artist of a track, whatever the record held.
    record.setProperty ("artist", folderNameOf (path), nullptr);
    record.setProperty ("UID", takeNextUid(), nullptr);

    if (isNew)
        tracksTree.appendChild (record.createCopy(), nullptr);

    return record;
}

// The tree is passed by value but is only a handle, so what is set here reaches the caller's node.
// An absent or unreadable file leaves the record as it was. No UID is given here; that is left to
// the caller.
void LibraryManager::fillRecordFromFile (juce::ValueTree record)
{
    const auto path = toLocalPath (record["path"].toString());
    if (!isExistingFile (path))
        return;

    const juce::File file (path);
    const auto opened = SafeAudioReader::open (file);
    if (!opened.isOpen())
        return;

    auto setWhenMissing = [&record] (const char* key, const juce::var& value)
    {
        // Presence decides, not content: an empty text or a zero length already stored is kept.
        if (!record.hasProperty (key))
            record.setProperty (key, value, nullptr);
    };

    const auto baseName = baseNameOf (path);
    setWhenMissing ("filename", baseName);
    setWhenMissing ("name", baseName);
    setWhenMissing ("title", baseName);
    setWhenMissing ("source", file.getFullPathName());

    const auto playTime = playTimeOf (*opened.reader);
    setWhenMissing ("length", playTime);
    setWhenMissing ("duration", playTime);
    setWhenMissing ("artist", folderNameOf (path));
}

//==============================================================================
void LibraryManager::addDirectory (const juce::String& folderPath)
{
    // The list holds all remembered folders, not just the new one, because startScan() replaces
    // the running scan and the folders it had not reached would otherwise be left out.
    juce::StringArray folders;
    {
        const juce::ScopedLock sl (libraryLock);

        if (!directoriesTree.getChildWithProperty ("path", folderPath).isValid())
        {
            juce::ValueTree dir ("dir");
            dir.setProperty ("path", folderPath, nullptr);
            directoriesTree.appendChild (dir, nullptr);
        }

        for (const auto& dir : directoriesTree)
        {
            const auto path = dir["path"].toString();
            // A folder that is missing now, such as one on an unplugged drive, stays remembered
            // and is tried again on the next call.
            if (juce::File::isAbsolutePath (path) && juce::File (path).exists())
                folders.add (path);
        }
    }

    // Looked up on each call and not added to the remembered folders.
    if (const auto downloads = SharedConstants::downloadsFolder(); downloads.isDirectory())
        folders.add (downloads.getFullPathName());

    startScan (folders);
}

void LibraryManager::rescanFolders (const juce::FileSearchPath& folders)
{
    // Stopped before the sections are emptied, so no record of the old scan arrives afterwards.
    stopScan();

    juce::StringArray list;
    {
        // Taken only after stopScan() has returned. The scanner adds records under this lock, so
        // waiting for it while holding the lock could leave both threads stuck.
        const juce::ScopedLock sl (libraryLock);

        scanFolders = folders;
        // The UID counter is not reset, so the records of the new scan continue from the current
        // number.
        samplesTree.removeAllChildren (nullptr);
        tracksTree.removeAllChildren (nullptr);

        for (int i = 0; i < folders.getNumPaths(); ++i)
        {
            const auto path = folders[i].getFullPathName();
            // A folder named twice is scanned once. Folders remembered earlier stay in
            // directoriesTree, so a later addDirectory() scans those as well.
            list.addIfNotAlreadyThere (path);

            if (!directoriesTree.getChildWithProperty ("path", path).isValid())
            {
                juce::ValueTree dir ("dir");
                dir.setProperty ("path", path, nullptr);
                directoriesTree.appendChild (dir, nullptr);
            }
        }
    }

    startScan (list);
}

void LibraryManager::stopScan()
{
    // The stopped scanner is kept, so getScanner() can still return the ended scan.
    if (scanner != nullptr)
        scanner->stop();
}

void LibraryManager::startScan (juce::StringArray folders)
{
    auto next = std::make_unique<AudioScanner> (*this, std::move (folders));
    // The old scan has to end before the assignment below destroys its scanner. At no time do two
    // scans run together.
    stopScan();
    scanner = std::move (next);
    scanner->startThread (juce::Thread::Priority::background);
}

//==============================================================================
void LibraryManager::numberRecordsUniquely (const std::vector<LibraryReader::Section>& saved)
{
    const juce::ScopedLock sl (libraryLock);

    // A missing UID reads as 0, which isValid() rejects, so records without a number need no case
    // of their own.
    auto uidOf = [] (const juce::ValueTree& record)
    { return StoredValue::toIntClamped (record.getProperty ("UID"), 0); };
    auto isValid = [] (int uid) { return uid > 0 && uid <= maximumUid; };
    // The type is part of the identity: a "clip" placeholder and a "Sample" with the same path are
    // different records and do not take each other's number.
    auto identityOf = [] (const juce::ValueTree& record)
    { return record.getType().toString() + "\n" + record["path"].toString(); };

    juce::ValueTree sections[] = {samplesTree, tracksTree};
    // One flag per child, found by its index. This holds only while no child is added, removed or
    // moved before the end of the method; setting properties is fine.
    std::vector<bool> numbered[2] = {std::vector<bool> ((size_t) samplesTree.getNumChildren()),
                                     std::vector<bool> ((size_t) tracksTree.getNumChildren())};
    // Shared by both sections, so a sample and a track cannot end up with the same UID.
    std::unordered_set<int> held;

    // The saved numbers come first: a record that was scanned again before the saved sections
    // arrived takes its saved number back, so numbers stay the same from one start to the next.
    for (const auto& [name, read] : saved)
    {
        // "Presets" and "Packs" give -1 and are skipped, as is a section whose file was not read.
        const auto s =
            name == samplesTree.getType().toString() ? 0 : (name == tracksTree.getType().toString() ? 1 : -1);
        if (s < 0 || read.status != LibrarySectionFiles::Status::read)
            continue;

        std::unordered_map<juce::String, int> byPath;
        // emplace() keeps the first index for an identity. Further records with the same type and
        // path are left to the later passes.
        for (int i = 0; i < sections[s].getNumChildren(); ++i)
            if (const auto record = sections[s].getChild (i); record.hasProperty ("path"))
                byPath.emplace (identityOf (record), i);

        for (const auto& savedRecord : read.tree)
        {
            const auto uid = uidOf (savedRecord);
            const auto found = byPath.find (identityOf (savedRecord));
            // When two saved records carry the same UID, the first in saved order gets it and the
            // other is passed over here.
            if (!savedRecord.hasProperty ("path") || found == byPath.end() || !isValid (uid) || held.count (uid) != 0)
                continue;

            // For example, a sample scanned again as 10000 whose saved record says 10005 becomes
            // 10005, and its flag keeps the next pass from touching it.
            sections[s].getChild (found->second).setProperty ("UID", uid, nullptr);
            held.insert (uid);
            numbered[s][(size_t) found->second] = true;
        }
    }

    // Then every record, in order, keeps a valid number that no other record holds.
    for (int s = 0; s < 2; ++s)
        for (int i = 0; i < sections[s].getNumChildren(); ++i)
            if (const auto uid = uidOf (sections[s].getChild (i)); !numbered[s][(size_t) i] && isValid (uid))
                numbered[s][(size_t) i] = held.insert (uid).second;

    // The counter moves past the saved counter and every number held, so new records never meet one.
    auto counter = juce::jmax (uidCounter, StoredValue::toIntClamped (samplesTree.getProperty ("UID"), firstUid),
                               StoredValue::toIntClamped (tracksTree.getProperty ("UID"), firstUid));
    // With a counter of 10000 and the numbers 10003 and 10007 held, the counter ends at 10008.
    for (const auto uid : held)
        counter = juce::jmax (counter, uid + 1); // uid <= maximumUid: no overflow
    // One past maximumUid is the highest value kept. It marks the range as used up, and
    // takeNextUid() then looks for the lowest free number.
    uidCounter = juce::jmin (counter, maximumUid + 1);

    // The rest get new numbers; records that hold none yet (placeholders) get theirs when asked.
    for (int s = 0; s < 2; ++s)
        for (int i = 0; i < sections[s].getNumChildren(); ++i)
            if (auto record = sections[s].getChild (i); !numbered[s][(size_t) i] && record.hasProperty ("UID"))
                record.setProperty ("UID", takeNextUid(), nullptr);
}
