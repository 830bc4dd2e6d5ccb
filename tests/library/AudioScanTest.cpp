#include "library/LibraryManager.h"
#include "online/ApiSettings.h"
#include "tests/library/AudioFileFixture.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/ScopedWebSettings.h"
#include "tests/support/StandInWebService.h"
#include "tests/support/TempDataRoot.h"

#include <gtest/gtest.h>

#include <thread>
#include <unistd.h>
namespace AudioScanTests
{

using namespace gravik::test;

// A low rate keeps the long files small: sixty seconds is 480,000 frames.
constexpr double rate = 8000.0;

class AudioScan : public ::testing::Test
{
protected:
    // Waits for loading and for any scan already under way, so that a test's own scan is the only
    // one it sees.
    void SetUp() override
    {
        ASSERT_TRUE (service.isRunning());
        ASSERT_TRUE (ApiSettings::setBaseAddress (service.getBaseAddress()));
        library = std::make_unique<LibraryManager>();
        ASSERT_TRUE (pumpUntil ([this] { return library->isLoaded() && !library->isScanning(); }));
    }

    void TearDown() override { library.reset(); }

    juce::File folder (const juce::String& name) const { return roots.root.getChildFile (name); }

    // Hands back pumpUntil's result, so a scan that outlasts the limit fails the caller's
    // ASSERT_TRUE. An empty list gives an empty search path, which clears both sections.
    bool scanAndWait (const juce::StringArray& folders)
    {
        juce::FileSearchPath path;
        for (const auto& f : folders)
            path.add (juce::File (f));
        library->rescanFolders (path);
        return pumpUntil ([this] { return !library->isScanning(); }, 20000);
    }

    // Returns a handle to the library's own record, not a copy, so setProperty on it changes the
    // library. No match gives an invalid tree.
    static juce::ValueTree recordOf (const juce::ValueTree& section, const juce::File& file)
    {
        return section.getChildWithProperty ("path", file.getFullPathName());
    }

    // Samples is searched first, so a file recorded in both sections would show up as "Samples"; a
    // test that must rule this out also counts the children.
    juce::String sectionOf (const juce::File& file) const
    {
        for (auto name : {"Samples", "Tracks"})
            if (recordOf (library->getSection (name), file).isValid())
                return name;
        return "none";
    }

    ScopedWebSettings webSettings;
    TempDataRoot roots;
    StandInWebService service;
    std::unique_ptr<LibraryManager> library;
};

TEST_F (AudioScan, SortsFilesIntoSamplesAndTracksBySixtySecondsAndSkipsPreviewsAndSynthFolder)
{
    const auto music = folder ("music");
    struct Case
    {
        const char* path;
        double seconds;
        const char* section;
    };

    // The limit is inclusive: 60.0 s is 480,000 frames and makes a track, 59.9 s is 479,200 frames
    // and makes a sample.
    const std::vector<Case> cases = {
        {"Tracks/exactly sixty.wav", 60.0, "Tracks"},
        {"Tracks/just short.wav", 59.9, "Samples"},
        {"Drums/kick#1.wav", 0.5, "Samples"},
        {"Drums/snare_p.wav", 0.5, "none"},      // a clip's preview copy
        {"Drums/snare_P.wav", 0.5, "Samples"},   // letter case counts
        {"Everwave Synth/pad.wav", 0.5, "none"}, // directly in the synth folder
        {"Everwave Synth/Sub/bass.wav", 0.5, "Samples"},
    };

    for (const auto& c : cases)
        ASSERT_TRUE (writeWav (music.getChildFile (c.path), rate, juce::roundToInt (c.seconds * rate)));
    music.getChildFile ("Drums/notes.txt").replaceWithText ("not audio");
    music.getChildFile ("Drums/broken.wav").replaceWithText ("RIFF but not really");

    ASSERT_TRUE (scanAndWait ({music.getFullPathName()}));

    for (const auto& c : cases)
        EXPECT_EQ (sectionOf (music.getChildFile (c.path)), juce::String (c.section)) << c.path;

    // Four of the seven cases expect "Samples" and one "Tracks", so five records are added; the
    // two "none" cases and the two text files add nothing.
    EXPECT_EQ (library->getSection ("Samples").getNumChildren(), 4);
    EXPECT_EQ (library->getSection ("Tracks").getNumChildren(), 1);
    EXPECT_EQ (library->getScanner()->getNumRecordsAdded(), 5);

    // The '#' is dropped from title and filename but kept in name, and the artist comes from the
    // name of the folder that holds the file.
    const auto kick = recordOf (library->getSection ("Samples"), music.getChildFile ("Drums/kick#1.wav"));
    EXPECT_EQ (kick["title"].toString(), "kick1");
    EXPECT_EQ (kick["filename"].toString(), "kick1");
    EXPECT_EQ (kick["name"].toString(), "kick#1");
    EXPECT_EQ (kick["artist"].toString(), "Drums");
    EXPECT_EQ (kick["source"].toString(), kick["path"].toString());
    EXPECT_NEAR ((double) kick["length"], 0.5, 1e-9);
    EXPECT_NEAR ((double) kick["duration"], 0.5, 1e-9);
    EXPECT_GE ((int) kick["UID"], LibraryManager::firstUid);

    const auto track = recordOf (library->getSection ("Tracks"), music.getChildFile ("Tracks/exactly sixty.wav"));
    EXPECT_EQ (track["title"].toString(), "exactly sixty");
    EXPECT_EQ (track["artist"].toString(), "Tracks");
    EXPECT_NEAR ((double) track["length"], 60.0, 1e-9);
}

TEST_F (AudioScan, RescanningReplacesRecordsAndRescanningAFileRenumbersItsOneRecord)
{
    const auto first = folder ("first"), second = folder ("second");
    ASSERT_TRUE (writeWav (first.getChildFile ("a.wav"), rate, 800));
    ASSERT_TRUE (writeWav (second.getChildFile ("b.wav"), rate, 800));
    ASSERT_TRUE (writeWav (second.getChildFile ("Drums/t.wav"), rate, 60 * 8000));

    ASSERT_TRUE (scanAndWait ({first.getFullPathName()}));
    EXPECT_EQ (sectionOf (first.getChildFile ("a.wav")), "Samples");

    // The same folder is given twice: the stored search path keeps both entries, while the
    // scanner's own list holds it once and b.wav gets one record.
    ASSERT_TRUE (scanAndWait ({second.getFullPathName(), second.getFullPathName()}));
    EXPECT_EQ (sectionOf (first.getChildFile ("a.wav")), "none");
    EXPECT_EQ (library->getSection ("Samples").getNumChildren(), 1);
    EXPECT_EQ (library->getScanFolders().getNumPaths(), 2);
    EXPECT_EQ (library->getScanner()->getFolders(), juce::StringArray (second.getFullPathName()));

    // Scanned again: the same record, a higher UID.
    const auto b = second.getChildFile ("b.wav").getFullPathName();
    const auto firstUid = (int) recordOf (library->getSection ("Samples"), b)["UID"];
    {
        const juce::ScopedLock sl (library->getLock());
        EXPECT_TRUE (library->addAudioFile (b).isValid());
    }
    EXPECT_EQ (library->getSection ("Samples").getNumChildren(), 1);
    EXPECT_GT ((int) recordOf (library->getSection ("Samples"), b)["UID"], firstUid);

    // A track's folder names its artist even over an artist it had.
    const auto t = second.getChildFile ("Drums/t.wav");
    recordOf (library->getSection ("Tracks"), t).setProperty ("artist", "Somebody", nullptr);
    EXPECT_EQ (library->addTrackFromFile (t.getFullPathName())["artist"].toString(), "Drums");

    // Neither a folder nor an empty path makes a record.
    EXPECT_FALSE (library->addAudioFile (second.getFullPathName()).isValid());
    EXPECT_FALSE (library->addSampleFromFile ({}).isValid());

    // An empty list empties both sections.
    ASSERT_TRUE (scanAndWait ({}));
    EXPECT_EQ (library->getSection ("Samples").getNumChildren(), 0);
    EXPECT_EQ (library->getSection ("Tracks").getNumChildren(), 0);
}

TEST_F (AudioScan, AddedFoldersAreRememberedOnceAndScannedWithTheDownloadsFolder)
{
    const auto dropped = folder ("dropped");
    ASSERT_TRUE (writeWav (dropped.getChildFile ("x.wav"), rate, 800));
    // Nobody passes this folder to addDirectory, so finding y.wav shows that the downloads folder
    // is scanned as well.
    ASSERT_TRUE (writeWav (SharedConstants::downloadsFolder().getChildFile ("clips/y.wav"), rate, 800));

    // addDirectory starts the scan itself, as no rescanFolders call follows. The repeated call
    // must not add a second entry.
    library->addDirectory (dropped.getFullPathName());
    library->addDirectory (dropped.getFullPathName());
    library->addDirectory (folder ("gone").getFullPathName());
    ASSERT_TRUE (pumpUntil ([this] { return !library->isScanning(); }, 20000));

    // The library's own samples download folder, then the dropped one and the missing one.
    EXPECT_EQ (library->getDirectories().getNumChildren(), 3);
    EXPECT_FALSE (library->findRecordByPath (dropped.getFullPathName()).isValid()) << "folders are not records";
    EXPECT_EQ (library->getScanner()->getFolders().size(), 3) << "missing folders are not scanned";
    EXPECT_EQ (sectionOf (dropped.getChildFile ("x.wav")), "Samples");
    EXPECT_EQ (sectionOf (SharedConstants::downloadsFolder().getChildFile ("clips/y.wav")), "Samples");
}

TEST_F (AudioScan, AStoppedScanEndsBeforeItsNextFileAndLeavesTheLibraryFree)
{
    const auto many = folder ("many");
    // Enough files that the scan is still at work when the first record is noticed; with a handful
    // it could finish before stopScan, and the check for fewer than 400 would fail.
    for (int i = 0; i < 400; ++i)
        ASSERT_TRUE (writeWav (many.getChildFile ("f" + juce::String (i) + ".wav"), rate, 80));

    juce::FileSearchPath path;
    path.add (many);
    library->rescanFolders (path);
    ASSERT_TRUE (pumpUntil ([this] { return library->getScanner()->getNumRecordsAdded() > 0; }, 10000));

    library->stopScan();
    // Checked with no pumping in between, so stopScan has to return only after the thread has
    // ended.
    EXPECT_FALSE (library->getScanner()->isThreadRunning());
    EXPECT_TRUE (library->getScanner()->hasFinished());

    const auto added = library->getSection ("Samples").getNumChildren();
    EXPECT_LT (added, 400);

    // The lock is free for other threads: a killed scanner would have left it held.
    std::atomic<bool> locked{false};
    // The lock is re-entrant, so a try from this thread would succeed even if this thread still
    // held it. Joining before the flag is read makes the result final.
    std::thread other (
        [&]
        {
            const juce::ScopedTryLock stl (library->getLock());
            locked = stl.isLocked();
        });
    other.join();
    ASSERT_TRUE (locked.load());

    // Gives messages still in the queue time to arrive: none of them may add a record after the
    // stop.
    pumpMessages (200);
    EXPECT_EQ (library->getSection ("Samples").getNumChildren(), added);
}

// Links to folders are followed, but a folder that links to itself or above is walked once: such a
// link once gave a scan more than a hundred thousand "files" in ten seconds.
TEST_F (AudioScan, LinksToFoldersAreFollowedWithoutCycles)
{
    const auto music = folder ("music"), elsewhere = folder ("elsewhere");
    ASSERT_TRUE (writeWav (music.getChildFile ("a.wav"), rate, 800));
    ASSERT_TRUE (writeWav (music.getChildFile ("Sub/b.wav"), rate, 800));
    ASSERT_TRUE (writeWav (elsewhere.getChildFile ("c.wav"), rate, 800));

    // createSymbolicLink makes its argument a link to the object it is called on, so "itself" and
    // "Sub/up" both lead back to music.
    ASSERT_TRUE (music.createSymbolicLink (music.getChildFile ("itself"), true));
    ASSERT_TRUE (music.createSymbolicLink (music.getChildFile ("Sub/up"), true));
    // The call above writes an absolute target; a relative one needs symlink directly, and ".." is
    // resolved from Sub, so it also means music.
    ASSERT_EQ (::symlink ("..", music.getChildFile ("Sub/relative up").getFullPathName().toRawUTF8()), 0);
    // A cycle through two folders: Sub/away leads to elsewhere, and elsewhere/back leads to music
    // again.
    ASSERT_TRUE (elsewhere.createSymbolicLink (music.getChildFile ("Sub/away"), true));
    ASSERT_TRUE (music.createSymbolicLink (elsewhere.getChildFile ("back"), true));

    ASSERT_TRUE (scanAndWait ({music.getFullPathName()}));

    // a.wav, Sub/b.wav and c.wav, the last reached through Sub/away and recorded under that path,
    // not under elsewhere.
    EXPECT_EQ (library->getScanner()->getNumFilesFound(), 3);
    EXPECT_EQ (library->getSection ("Samples").getNumChildren(), 3);
    EXPECT_EQ (sectionOf (music.getChildFile ("Sub/away/c.wav")), "Samples") << "a link out of the folder is followed";
}
} // namespace AudioScanTests
