/*
 * Checks how LibraryManager loads, merges, numbers and saves its sections. Many tests open a
 * library, change its trees and let it go out of scope, which saves it; a second library on the
 * same data root then shows what was kept. Between the two, some tests damage or rewrite the
 * section files through LibrarySectionFiles. Saved sections are taken in on the message thread, so
 * a library has to be pumped until isLoaded() before its saved content can be relied on.
 */
#include "library/LibraryManager.h"
#include "core/DisplayMessage.h"
#include "library/LibrarySectionFiles.h"
#include "online/ApiSettings.h"
#include "plugin_base/PresetLibrary.h"
#include "tests/library/AudioFileFixture.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/ShownMessages.h"
#include "tests/support/StandInWebService.h"
#include "tests/support/TempDataRoot.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <set>
namespace LibraryManagerTests
{

using namespace gravik::test;

// Holds no library of its own: tests need to close one and open another while the data root, and
// with it the saved files, stays in place.
class LibraryManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (service.isRunning());
        ASSERT_TRUE (ApiSettings::setBaseAddress (service.getBaseAddress()));
    }

    // Uses EXPECT_TRUE because ASSERT_TRUE returns without a value and can't be used in a function
    // that returns one; after a timeout the caller still gets a library, not yet loaded. The
    // caller owns it, and letting it go is what saves. It waits for loading, not for a start-up
    // scan.
    static std::unique_ptr<LibraryManager> openLibrary()
    {
        auto library = std::make_unique<LibraryManager>();
        EXPECT_TRUE (pumpUntil ([&library] { return library->isLoaded(); }));
        return library;
    }

    static juce::ValueTree record (const char* type,
                                   std::initializer_list<std::pair<const char*, juce::var>> properties)
    {
        juce::ValueTree tree (type);
        for (const auto& [key, value] : properties)
            tree.setProperty (key, value, nullptr);
        return tree;
    }

    // Keeps child order and repeats, so comparing the list also catches a section that is out of
    // place or there twice.
    static juce::StringArray childTypes (const juce::ValueTree& tree)
    {
        juce::StringArray types;
        for (const auto& child : tree)
            types.add (child.getType().toString());
        return types;
    }

    TempDataRoot roots;
    StandInWebService service;
};

TEST_F (LibraryManagerTest, SaveAndReloadKeepEverySectionInOrderWithTheUidCounter)
{
    juce::ValueTree samples, tracks, presets, packs;
    {
        auto library = openLibrary();
        EXPECT_EQ (childTypes (library->getLibraryTree()),
                   juce::StringArray ({"Packs", "Presets", "Samples", "Tracks"}));
        EXPECT_EQ (library->getUidCounter(), LibraryManager::firstUid);

        auto samplesSection = library->getSection ("Samples");
        samplesSection.appendChild (
            record ("Sample", {{"path", "/m/b.wav"}, {"artist", "B"}, {"length", 1.5}, {"UID", 10003}}), nullptr);
        samplesSection.appendChild (record ("Sample", {{"path", "/m/a.wav"}, {"artist", "A"}, {"UID", 10004}}),
                                    nullptr);
        library->getSection ("Tracks").appendChild (record ("Track", {{"path", "/t/x.flac"}, {"duration", 200.0}}),
                                                    nullptr);
        library->getPresetListFor ("Overdrive 5")
            .appendChild (record ("Preset", {{"name", "Crunch"}, {"id", 4}}), nullptr);
        library->getPackListFor ("Gravik").appendChild (record ("pack", {{"id", 3}, {"name", "Drums"}}), nullptr);

        // Moves the counter from firstUid to firstUid + 7. The records appended above don't move
        // it, since they bring their own numbers or have none.
        for (int i = 0; i < 7; ++i)
            library->takeNextUid();

        // Section trees are shared handles; without createCopy these would refer to the first
        // library's own trees and follow whatever it does to them while closing.
        samples = library->getSection ("Samples").createCopy();
        tracks = library->getSection ("Tracks").createCopy();
        presets = library->getSection ("Presets").createCopy();
        packs = library->getSection ("Packs").createCopy();
    } // the library saves as it goes

    for (const auto* name : {"Samples", "Tracks", "Presets", "Packs", "Settings"})
        EXPECT_TRUE (LibrarySectionFiles::fileFor (name).existsAsFile()) << name;

    auto library = openLibrary();
    EXPECT_EQ (childTypes (library->getLibraryTree()), juce::StringArray ({"Packs", "Presets", "Samples", "Tracks"}));
    EXPECT_EQ (library->getUidCounter(), LibraryManager::firstUid + 7);

    // Samples and Tracks come back with the counter stored as a property of the section itself, so
    // the expected copies need it as well; Presets and Packs are compared as they were.
    samples.setProperty ("UID", LibraryManager::firstUid + 7, nullptr);
    tracks.setProperty ("UID", LibraryManager::firstUid + 7, nullptr);
    EXPECT_TRUE (library->getSection ("Samples").isEquivalentTo (samples));
    EXPECT_TRUE (library->getSection ("Tracks").isEquivalentTo (tracks));
    EXPECT_TRUE (library->getSection ("Presets").isEquivalentTo (presets));
    EXPECT_TRUE (library->getSection ("Packs").isEquivalentTo (packs));
}

TEST_F (LibraryManagerTest, ListsHandedOutBeforeTheSavedOnesArriveKeepTheirIdentity)
{
    {
        auto library = openLibrary();
        library->getPresetListFor ("Delay").appendChild (record ("Preset", {{"name", "Saved"}}), nullptr);
    }

    LibraryManager library;
    auto list = library.getPresetListFor ("Delay"); // before the reader has handed anything over
    list.appendChild (record ("Preset", {{"name", "Early"}}), nullptr);

    ASSERT_TRUE (pumpUntil ([&library] { return library.isLoaded(); }));
    // For trees == means the same underlying object, so the handle given out early must be the one
    // that the saved children are merged into.
    EXPECT_EQ (library.getPresetListFor ("Delay"), list);
    EXPECT_EQ (library.getSection ("Presets").getNumChildren(), 1) << "one list per name, twice asked";
    EXPECT_TRUE (list.getChildWithProperty ("name", "Early").isValid());
    EXPECT_TRUE (list.getChildWithProperty ("name", "Saved").isValid());
    EXPECT_FALSE (library.getPresetListFor ("").isValid());
}

TEST_F (LibraryManagerTest, ADamagedSectionFileStartsEmptyIsKeptAsideAndSaysSo)
{
    {
        auto library = openLibrary();
        library->getSection ("Samples").appendChild (record ("Sample", {{"path", "/m/a.wav"}}), nullptr);
        library->getSection ("Tracks").appendChild (record ("Track", {{"path", "/t/b.wav"}}), nullptr);
    }

    // Cut the samples file in half: the framework's own reader would take the half as a tree.
    const auto samplesFile = LibrarySectionFiles::fileFor ("Samples");
    juce::MemoryBlock bytes;
    samplesFile.loadFileAsData (bytes);
    samplesFile.replaceWithData (bytes.getData(), bytes.getSize() / 2);

    // Has to exist before the library opens, or the message about the damaged file could be shown
    // with nothing there to record it.
    ShownMessages shown;
    {
        auto library = openLibrary();
        EXPECT_EQ (library->getSection ("Samples").getNumChildren(), 0);
        EXPECT_EQ (library->getSection ("Tracks").getNumChildren(), 1);
        EXPECT_TRUE (LibrarySectionFiles::folder().getChildFile ("Samples.bad").existsAsFile());
        // Lets a second message turn up if there is one; the count must stay at one.
        pumpMessages (50);
        EXPECT_EQ (shown.texts.size(), 1);
        EXPECT_TRUE (shown.texts[0].contains ("Samples"));
    }

    // Runs after the library has closed, so it also shows that the exit save left the set-aside
    // half as it was.
    EXPECT_EQ (LibrarySectionFiles::folder().getChildFile ("Samples.bad").getSize(), (juce::int64) bytes.getSize() / 2);
}

TEST_F (LibraryManagerTest, SectionReadingSurvivesDeterministicMutations)
{
    {
        auto library = openLibrary();
        for (int i = 0; i < 20; ++i)
            library->getSection ("Samples").appendChild (
                record ("Sample",
                        {{"path", "/m/" + juce::String (i) + ".wav"}, {"length", i * 0.5}, {"UID", 10000 + i}}),
                nullptr);
    }

    const auto file = LibrarySectionFiles::fileFor ("Samples");
    juce::MemoryBlock original;
    file.loadFileAsData (original);
    // A fixed seed gives the same 300 rounds on each run, so a failing one can be repeated.
    juce::Random random (4242);

    for (int round = 0; round < 300; ++round)
    {
        juce::MemoryBlock mutated (original);
        // One to four changes per round. The size test is needed because a cut can leave nothing,
        // and nextInt needs a range above zero.
        for (int flips = 1 + random.nextInt (4); --flips >= 0 && mutated.getSize() > 0;)
        {
            const auto at = (size_t) random.nextInt ((int) mutated.getSize());
            // Either one byte is overwritten, possibly with the value it had, or the block is cut
            // to its first "at" bytes; at 0 that is an empty block.
            if (random.nextBool())
                static_cast<juce::uint8*> (mutated.getData())[at] = (juce::uint8) random.nextInt (256);
            else
                mutated.setSize (at);
        }

        // Writing zero bytes through replaceWithData deletes the file, which is how a round can
        // end as missing.
        file.replaceWithData (mutated.getData(), mutated.getSize());
        const auto read = LibrarySectionFiles::read ("Samples");
        EXPECT_TRUE (read.status == LibrarySectionFiles::Status::read
                     || read.status == LibrarySectionFiles::Status::damaged
                     || read.status == LibrarySectionFiles::Status::missing);
        // The tree is valid exactly when the status is read: damaged data must not hand out a
        // partial tree.
        EXPECT_EQ (read.tree.isValid(), read.status == LibrarySectionFiles::Status::read);
    }
}

TEST_F (LibraryManagerTest, ScanFoldersRoundTripOnceEachAndOnlyWhileTheyExist)
{
    const auto music = roots.root.getChildFile ("Music");
    const auto gone = roots.root.getChildFile ("Gone");
    music.createDirectory();
    gone.createDirectory();

    {
        auto library = openLibrary();
        library->getScanFolders().add (music);
        library->getScanFolders().add (gone);
    }

    // Deleted while no library is open, so it is the next load that has to leave it out.
    gone.deleteRecursively();
    auto library = openLibrary();
    EXPECT_EQ (library->getScanFolders().getNumPaths(), 1);
    EXPECT_EQ (library->getScanFolders()[0], music);

    juce::ValueTree settings ("settings");
    auto paths = settings.getOrCreateChildWithName ("Library", nullptr).getOrCreateChildWithName ("PathList", nullptr);
    // Both entries name a folder that the library already has, so reading these settings on top
    // must leave the count at 1.
    paths.appendChild (record ("pathType", {{"path", music.getFullPathName()}}), nullptr);
    paths.appendChild (record ("other", {{"path", music.getFullPathName()}}), nullptr);
    library->readSettings (settings);
    EXPECT_EQ (library->getScanFolders().getNumPaths(), 1);
}

TEST_F (LibraryManagerTest, RecordLookupsWalkTheWholeLibrary)
{
    auto library = openLibrary();
    // This record comes first in the library and matches through "audioFile", while the track
    // matches through "path". The track must still win, so taking the first match of either kind
    // in tree order isn't enough.
    library->getSection ("Samples").appendChild (record ("Sample", {{"audioFile", "/m/a.wav"}, {"id", 12}}), nullptr);
    library->getSection ("Tracks").appendChild (record ("Track", {{"path", "/m/a.wav"}, {"UID", 10020}}), nullptr);
    library->getSection ("Samples").appendChild (record ("Sample", {{"audioFile", "/m/only.wav"}}), nullptr);

    EXPECT_EQ (library->findRecordByPath ("/m/a.wav").getType().toString(), "Track")
        << "\"path\" wins over \"audioFile\"";
    EXPECT_EQ (library->findRecordByPath ("/m/only.wav")["audioFile"].toString(), "/m/only.wav");
    EXPECT_FALSE (library->findRecordByPath ("/m/none.wav").isValid());

    // 12 is found through "id" and 10020 through "UID": findClip accepts either.
    EXPECT_EQ (library->findClip (12).getType().toString(), "Sample");
    EXPECT_EQ (library->findClip (10020).getType().toString(), "Track");

    // An unknown id leaves one placeholder and one question to the service; asking again finds it.
    const auto placeholder = library->findClip (99);
    EXPECT_EQ (placeholder.getType().toString(), "clip");
    EXPECT_EQ (library->findClip (99), placeholder);
    ASSERT_TRUE (pumpUntil ([this] { return service.getRequestsTo ("audioclip/get_audio_info/").size() == 1; }, 3000));
    // The count is taken again after more pumping, as a second request might still be on its way
    // when the first is seen.
    pumpMessages (200);
    EXPECT_EQ (service.getRequestsTo ("audioclip/get_audio_info/").size(), 1u);
    EXPECT_EQ (service.getRequestsTo ("audioclip/get_audio_info/").front().field ("id"), "99");
}

TEST_F (LibraryManagerTest, ArtistMenusGroupSortedRecordsAndNumberThoseWithoutUid)
{
    auto library = openLibrary();
    auto samples = library->getSection ("Samples");
    samples.appendChild (record ("Sample", {{"artist", "B"}, {"title", "b1"}, {"UID", 10005}}), nullptr);
    samples.appendChild (record ("Sample", {{"artist", "A"}, {"title", "a1"}}), nullptr);
    samples.appendChild (record ("Sample", {{"artist", "B"}, {"title", "b2"}}), nullptr);
    samples.appendChild (record ("Sample", {{"artist", "C"}, {"title", "c1"}}), nullptr);

    const auto menu = library->createSampleArtistsMenu();

    juce::StringArray groups;
    std::map<juce::String, std::vector<int>> idsByTitle;
    for (juce::PopupMenu::MenuItemIterator groupIt (menu); groupIt.next();)
    {
        const auto& group = groupIt.getItem();
        groups.add (group.text);
        ASSERT_NE (group.subMenu, nullptr);
        for (juce::PopupMenu::MenuItemIterator itemIt (*group.subMenu); itemIt.next();)
            idsByTitle[itemIt.getItem().text].push_back (itemIt.getItem().itemID);
    }

    EXPECT_EQ (groups, juce::StringArray ({"A", "B", "C"}));
    // An item's id is the record's UID plus LibraryManager::menuIdOffset: 10005 + 100000 = 110005.
    EXPECT_EQ (idsByTitle["b1"], std::vector<int>{110005});
    EXPECT_EQ (idsByTitle["b1"].size() + idsByTitle["b2"].size(), 2u) << "the two B records share one group";

    // Records without a UID got consecutive ones and keep them.
    std::vector<int> given;
    // Read from the section, not from the menu, which shows that the numbers were stored in the
    // records.
    for (const auto& sample : samples)
        if ((int) sample["UID"] != 10005)
            given.push_back ((int) sample["UID"]);
    std::sort (given.begin(), given.end());
    EXPECT_EQ (given, (std::vector<int>{10000, 10001, 10002}));
    // Three numbers were taken, 10000 to 10002. The appended 10005 doesn't move the counter.
    EXPECT_EQ (library->getUidCounter(), 10003);
    EXPECT_TRUE (library->createTrackArtistsMenu().getNumItems() == 0);
}

TEST_F (LibraryManagerTest, ProcessorsReachTheirListsThroughTheInstalledLibrary)
{
    // The shared source hands out a shared_ptr, so ownership moves over from the unique_ptr. The
    // lambda below holds a copy as well, and so keeps the library alive.
    auto library = std::shared_ptr<LibraryManager> (openLibrary().release());
    PresetLibrary::setSharedSource ([library] { return std::static_pointer_cast<PresetLibrary> (library); });

    auto list = PresetLibrary::getShared()->getPresetListFor ("Delay");
    EXPECT_EQ (list.getParent(), library->getSection ("Presets"));
    EXPECT_EQ (PresetLibrary::getShared()->getPackListFor ("Delay").getParent(), library->getSection ("Packs"));

    // Drops the lambda's copy of the pointer. Left in place, it would keep the library alive past
    // this test and past the data root it saves to.
    PresetLibrary::setSharedSource ({});
}

// A section file the reader cannot read whole (here a system file whose size reads as nothing; as
// root no permission can make one) may be the user's only copy: the exit save leaves it in place.
TEST_F (LibraryManagerTest, ASectionFileThatCouldNotBeReadIsNeverWrittenOver)
{
    // No library has run on this data root yet, so the folder has to be made before a link can be
    // put in it.
    ASSERT_TRUE (LibrarySectionFiles::prepareFolder());
    const auto samplesFile = LibrarySectionFiles::fileFor ("Samples");
    ASSERT_TRUE (juce::File ("/proc/self/status").createSymbolicLink (samplesFile, true));
    // Makes sure the setup gives the intended status; with a missing or damaged file the test
    // would say nothing about unreadable ones.
    ASSERT_EQ (LibrarySectionFiles::read ("Samples").status, LibrarySectionFiles::Status::unreadable);

    ShownMessages shown;
    {
        auto library = openLibrary();
        library->getSection ("Samples").appendChild (record ("Sample", {{"path", "/m/new.wav"}, {"UID", 10000}}),
                                                     nullptr);
        library->getSection ("Tracks").appendChild (record ("Track", {{"path", "/t/new.wav"}}), nullptr);
        pumpMessages (20);
        ASSERT_EQ (shown.texts.size(), 1);
        EXPECT_TRUE (shown.texts[0].contains ("Samples"));
    }

    EXPECT_TRUE (samplesFile.isSymbolicLink()) << "the unreadable file is still there";
    EXPECT_EQ (samplesFile.getLinkedTarget(), juce::File ("/proc/self/status"));
    EXPECT_EQ (LibrarySectionFiles::read ("Tracks").tree.getNumChildren(), 1)
        << "the sections that were read are saved";
}

// The start-up scan numbers records before the saved sections arrive: the merged library still holds
// every number once, records the file holds keep their saved numbers, and menus find each record.
TEST_F (LibraryManagerTest, RecordNumbersStayUniqueAcrossTheScanAndTheMerge)
{
    const auto a = roots.user ("music/a.wav"), c = roots.user ("music/c.wav");
    ASSERT_TRUE (writeWav (a, 44100.0, 4410));
    ASSERT_TRUE (writeWav (c, 44100.0, 4410));

    {
        auto library = openLibrary();
        auto samples = library->getSection ("Samples");
        samples.appendChild (record ("Sample", {{"path", "/m/b.wav"}, {"artist", "B"}, {"title", "b"}, {"UID", 10000}}),
                             nullptr);
        samples.appendChild (
            record ("Sample", {{"path", a.getFullPathName()}, {"artist", "A"}, {"title", "a"}, {"UID", 10001}}),
            nullptr);
        // Shares 10001 with the sample a.wav on purpose. The sample keeps it and the track gets a
        // new number on loading.
        library->getSection ("Tracks").appendChild (
            record ("Track", {{"path", "/t/t.wav"}, {"artist", "T"}, {"title", "t"}, {"UID", 10001}}), nullptr);
        // Moves the saved counter to 10002, the first number that no saved record has.
        for (int i = 0; i < 2; ++i)
            library->takeNextUid();
    }

    LibraryManager library;
    // Scanned before the reader's sections are taken in (that happens on this thread, later).
    ASSERT_TRUE (library.addAudioFile (a.getFullPathName()).isValid());
    // By now a.wav and c.wav have numbers from a counter that knows nothing of the saved ones, so
    // they can equal the 10000 and 10001 in the file.
    ASSERT_TRUE (library.addAudioFile (c.getFullPathName()).isValid());
    ASSERT_TRUE (pumpUntil ([&library] { return library.isLoaded(); }));

    std::map<int, juce::String> owners;
    // emplace leaves the map alone and returns false when the number is taken, so owners[] in the
    // message still names the first holder.
    for (const auto* name : {"Samples", "Tracks"})
        for (const auto& item : library.getSection (name))
            EXPECT_TRUE (owners.emplace ((int) item["UID"], item["path"].toString()).second)
                << "UID " << (int) item["UID"] << " of " << item["path"].toString() << " and "
                << owners[(int) item["UID"]];

    auto uidOf = [&library] (const juce::String& path) { return (int) library.findRecordByPath (path)["UID"]; };
    EXPECT_EQ (uidOf ("/m/b.wav"), 10000);
    EXPECT_EQ (uidOf (a.getFullPathName()), 10001) << "a record the file holds keeps its saved number";
    EXPECT_GE (uidOf (c.getFullPathName()), 10002);
    EXPECT_GE (uidOf ("/t/t.wav"), 10002) << "the second holder of a saved number gets a new one";
    // The counter has to be past the renumbered records too, or the next number taken could be a
    // duplicate.
    EXPECT_GT (library.getUidCounter(), juce::jmax (uidOf (c.getFullPathName()), uidOf ("/t/t.wav")));

    // Turns each menu id back into a UID; if two records shared one, findClip would return the
    // same record for both and a title would not match.
    const auto menu = library.createSampleArtistsMenu();
    for (juce::PopupMenu::MenuItemIterator group (menu); group.next();)
        for (juce::PopupMenu::MenuItemIterator item (*group.getItem().subMenu); item.next();)
            EXPECT_EQ (library.findClip (item.getItem().itemID - LibraryManager::menuIdOffset)["title"].toString(),
                       item.getItem().text);
}

// Stored numbers are outside input: one at the top of the int range must not overflow the counter
// or the menu's item ids.
TEST_F (LibraryManagerTest, AStoredRecordNumberAtTheTopOfTheRangeIsRenumbered)
{
    {
        auto library = openLibrary();
        auto samples = library->getSection ("Samples");
        // Adding menuIdOffset to this value, or counting one up from it, would not fit an int.
        samples.appendChild (
            record (
                "Sample",
                {{"path", "/m/top.wav"}, {"title", "top"}, {"artist", "X"}, {"UID", std::numeric_limits<int>::max()}}),
            nullptr);
        samples.appendChild (
            record ("Sample", {{"path", "/m/huge.wav"}, {"title", "huge"}, {"artist", "X"}, {"UID", 1.0e12}}), nullptr);
    }

    // The saved counter too, as a damaged or hostile file would hold it.
    auto saved = LibrarySectionFiles::read ("Samples").tree;
    // Has to happen after the first library has closed, because its exit save would write over the
    // change.
    saved.setProperty ("UID", std::numeric_limits<int>::max(), nullptr);
    ASSERT_TRUE (LibrarySectionFiles::write ("Samples", saved));

    auto library = openLibrary();
    const auto a = roots.user ("music/a.wav");
    ASSERT_TRUE (writeWav (a, 44100.0, 4410));
    // Needs a new number although the saved counter is at the top of the int range, so counting up
    // from there can't provide it.
    ASSERT_TRUE (library->addAudioFile (a.getFullPathName()).isValid());

    std::set<int> uids;
    for (const auto& item : library->getSection ("Samples"))
    {
        const auto uid = (int) item["UID"];
        EXPECT_GT (uid, 0);
        EXPECT_LE (uid, LibraryManager::maximumUid);
        EXPECT_TRUE (uids.insert (uid).second) << uid;
    }

    // An id that had overflowed would be negative, so being above the offset also shows that the
    // sum stayed in range.
    const auto menu = library->createSampleArtistsMenu();
    for (juce::PopupMenu::MenuItemIterator group (menu); group.next();)
        for (juce::PopupMenu::MenuItemIterator item (*group.getItem().subMenu); item.next();)
            EXPECT_GT (item.getItem().itemID, LibraryManager::menuIdOffset);
}
} // namespace LibraryManagerTests
