/*
 * Checks the index of presets kept for each processor name: how scans fill it, how names are
 * ordered and stepped through, and what becomes of loose, duplicate, outdated and unreadable
 * files. Most tests write small preset files, let a processor scan or load, and then look at
 * names, records, parameter values and the files on disk. Scans, loads and downloads finish later,
 * so the tests wait with rescan, waitForLoad or pumpUntil before reading results. Processors of
 * one name share an index, so records added through one are seen by the others.
 */
#include "PresetTestSupport.h"

namespace PresetIndexTests
{

using namespace gravik::test;

class PresetIndexTest : public PresetFixture
{
protected:
    /** A, B and C in "User", each with its own first value. */
    void writeThreePresets()
    {
        writePreset (folderOf().getChildFile ("User/A.fx"), "A", {0.1f, 0.0f, 0.0f});
        writePreset (folderOf().getChildFile ("User/B.fx"), "B", {0.2f, 0.0f, 0.0f});
        writePreset (folderOf().getChildFile ("User/C.fx"), "C", {0.3f, 0.0f, 0.0f});
    }

    // Lists the records now in the index. This can differ from getPresetNames, which keeps a name
    // after its record has gone.
    static juce::StringArray recordNames (InternalPlugin& processor)
    {
        juce::StringArray names;
        for (const auto& record : processor.getPresetIndex())
            names.add (record["name"].toString());
        return names;
    }

    // Counts from the start of the test and is never reset, so callers compare it with running
    // totals.
    int downloadRequests() const { return (int) service.getRequestsTo ("presets/download_preset/").size(); }
};

TEST_F (PresetIndexTest, NavigationFollowsTheNameListAndWraps)
{
    writeThreePresets();

    struct Case
    {
        const char* current; // "" for a processor without a preset, "X" for one not in the list
        bool next;
        const char* loaded;
    };

    // A preset outside the list behaves as if it stood at position -1. Next gives 0, which is A;
    // previous gives -2, which wraps by the length 3 to 1, so B and not C. Inside the list the
    // ends simply meet: C leads to A and A back to C.
    const Case cases[] = {
        {"B", false, "A"}, {"B", true, "C"}, {"C", true, "A"}, {"A", false, "C"},
        {"X", false, "B"}, {"X", true, "A"}, {"", true, "A"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.current) + (c.next ? " next" : " previous"));
        PresetProcessor processor;
        ASSERT_TRUE (rescan (processor, true));
        ASSERT_EQ (processor.getPresetNames(), juce::StringArray ({"A", "B", "C"}));

        // X is only named, not loaded: it has no file, and a load would ask the service for it.
        if (juce::String (c.current) == "X")
            processor.nameCurrentPreset ("X");
        else if (juce::String (c.current).isNotEmpty())
            processor.loadPreset (c.current);

        // The step starts from the current preset, so the first load has to be finished before it.
        ASSERT_TRUE (waitForLoad (processor));
        c.next ? processor.nextPreset() : processor.previousPreset();
        ASSERT_TRUE (waitForLoad (processor));
        EXPECT_EQ (processor.getPresetName(), c.loaded);
    }
}

TEST_F (PresetIndexTest, AOneEntryListLoadsItBothWaysAndAnIndexOutsideDoesNothing)
{
    writePreset (folderOf().getChildFile ("User/Only.fx"), "Only", {0.4f, 0.0f, 0.0f});

    // There is no current preset and only position 0 to land on, so the wrap must not produce an
    // index outside the list in either direction.
    for (const bool next : {true, false})
    {
        PresetProcessor processor;
        ASSERT_TRUE (rescan (processor, true));
        next ? processor.nextPreset() : processor.previousPreset();
        ASSERT_TRUE (waitForLoad (processor));
        EXPECT_EQ (processor.getPresetName(), "Only");
        EXPECT_FLOAT_EQ (processor.param (0).getPlainValue(), 0.4f);
    }

    PresetProcessor processor;
    ASSERT_TRUE (rescan (processor, true));
    // With one name the only valid index is 0, so 1 and -1 are its nearest neighbours outside the
    // range.
    processor.loadPresetByIndex (1);
    processor.loadPresetByIndex (-1);
    // Nothing is expected to happen, so there is no condition to wait for. The fixed time gives a
    // mistaken load or request the chance to show itself.
    pumpMessages (200);
    EXPECT_EQ (processor.getPresetName(), "");
    EXPECT_EQ (service.getNumRequests(), 0);
}

TEST_F (PresetIndexTest, TheNewerOfTwoSameNamePresetsInTwoPacksWinsAndNoneIsDeleted)
{
    const auto older = writePreset (folderOf().getChildFile ("User/Lead.fx"), "Lead", {0.2f, 0.0f, 0.0f});
    const auto newer = writePreset (folderOf().getChildFile ("Drums/lead.fx"), "Lead", {0.8f, 0.0f, 0.0f});
    // Both files are written within moments of each other and their times could be equal. An
    // hour's difference makes it certain which one is newer.
    older.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::hours (1));

    PresetProcessor processor;
    // The lookup ignores case, as LEAD finds lead.fx, and it works without a scan having been run
    // first.
    EXPECT_EQ (processor.getPresetFile ("LEAD"), newer);

    processor.loadPreset ("Lead");
    ASSERT_TRUE (waitForLoad (processor));
    EXPECT_FLOAT_EQ (processor.param (0).getPlainValue(), 0.8f);
    EXPECT_TRUE (older.existsAsFile());
    EXPECT_TRUE (newer.existsAsFile());
}

TEST_F (PresetIndexTest, RescanFollowsTheFolder)
{
    writeThreePresets();
    // The folder Other sorts before User, so this lower-case name is met before A.
    writePreset (folderOf().getChildFile ("Other/a.fx"), "a", {0.5f, 0.0f, 0.0f});

    PresetProcessor processor;
    ASSERT_TRUE (rescan (processor));
    // a and A are one name; the one met first (in path order) names it.
    EXPECT_EQ (processor.getPresetNames(), juce::StringArray ({"a", "B", "C"}));

    // The handle stays attached to the shared index: the rescan below changes it in place, and
    // records appended through it are seen by that scan.
    auto index = processor.getPresetIndex();
    // Records are kept without the state; a load takes it from the file.
    for (const auto& record : index)
        EXPECT_FALSE (record.hasProperty ("state"));

    // A deleted file's record goes; a web record without a file stays only with an id.
    folderOf().getChildFile ("User/B.fx").deleteFile();
    juce::ValueTree webRecord ("Preset");
    webRecord.setProperty ("name", "Online", nullptr).setProperty ("id", 12, nullptr);
    index.appendChild (webRecord, nullptr);
    juce::ValueTree stale ("Preset");
    stale.setProperty ("name", "Stale", nullptr);
    index.appendChild (stale, nullptr);

    ASSERT_TRUE (rescan (processor));
    const auto names = recordNames (processor);
    EXPECT_FALSE (names.contains ("B"));
    EXPECT_FALSE (names.contains ("Stale"));
    EXPECT_TRUE (names.contains ("Online"));
    EXPECT_TRUE (names.contains ("a") && names.contains ("C"));
    // The three are still a, B and C: B keeps its place without a file, and the web record Online
    // does not join them.
    EXPECT_EQ (processor.getPresetNames().size(), 3) << "names stay for the processor's life";

    // A second processor of the name shares the index; one of another name does not.
    PresetProcessor sameType;
    // Comparing ValueTrees asks whether both refer to the same shared object, not whether their
    // contents match, so this proves that the index is shared.
    EXPECT_EQ (sameType.getPresetIndex(), index);
    PresetProcessor otherType ("Reverb");
    EXPECT_NE (otherType.getPresetIndex(), index);
}

TEST_F (PresetIndexTest, RescanPlacesLooseFilesAndSetsUnreadableOnesAside)
{
    // Kit names Drums as its pack and is moved there. Plain, below, names none and goes to User.
    const auto loose = writePreset (folderOf().getChildFile ("Kit.fx"), "Kit", {0.3f, 0.0f, 0.0f}, "8.29", "Drums");
    writePreset (folderOf().getChildFile ("Plain.fx"), "Plain", {0.3f, 0.0f, 0.0f});
    const auto broken = folderOf().getChildFile ("User/Broken.fx");
    broken.getParentDirectory().createDirectory();
    broken.replaceWithText ("not xml at all");
    // This parses but carries no attributes, and the scan leaves it where it is. A load is
    // stricter and sets the same content aside.
    const auto bare = folderOf().getChildFile ("User/Bare.fx");
    bare.replaceWithText ("<Preset/>");

    PresetProcessor processor;
    ASSERT_TRUE (rescan (processor));

    EXPECT_FALSE (loose.existsAsFile());
    EXPECT_TRUE (folderOf().getChildFile ("Drums/Kit.fx").existsAsFile());
    EXPECT_TRUE (folderOf().getChildFile ("User/Plain.fx").existsAsFile());
    EXPECT_FALSE (broken.existsAsFile());
    EXPECT_TRUE (PresetIndex::setAsideFolderFor ("Delay").getChildFile ("Broken.fx").existsAsFile());
    EXPECT_TRUE (bare.existsAsFile()) << "a root without attributes is left alone by the scan";

    EXPECT_EQ (processor.getPresetFile ("Kit"), folderOf().getChildFile ("Drums/Kit.fx"));
    EXPECT_EQ (processor.getPresetIndex().getChildWithProperty ("name", "Kit")["pack"].toString(), "Drums");
    EXPECT_FALSE (processor.getPresetNames().contains ("Broken"));
}

TEST_F (PresetIndexTest, StoppingTheProcessorDuringARescanDeliversNothing)
{
    // This many files keep the scan busy long enough for the processor to be destroyed in the
    // middle of it.
    for (int i = 0; i < 300; ++i)
        writePreset (folderOf().getChildFile ("User/P" + juce::String (i) + ".fx"), "P" + juce::String (i),
                     {0.1f, 0.0f, 0.0f});

    // Taken from the library and not from the processor, because it is read after the processor is
    // gone.
    auto index = PresetLibrary::getShared()->getPresetListFor ("Delay");
    {
        PresetProcessor processor;
        processor.scanPresetFolder (false);
    } // destroyed while the scan runs: it is stopped and waited for

    // A result already on its way when the processor was destroyed would be delivered now. None
    // may reach the index.
    pumpMessages (300);
    EXPECT_EQ (index.getNumChildren(), 0);
}

TEST_F (PresetIndexTest, PackListDoesNotGrowOnRepeatedCalls)
{
    writeThreePresets();
    writePreset (folderOf().getChildFile ("Drums/Kick.fx"), "Kick", {0.1f, 0.0f, 0.0f});

    PresetProcessor processor;
    // The first call builds the list and its result is dropped. If the second added to it, there
    // would be four packs below and not two.
    processor.getPresetList();
    const auto packs = processor.getPresetList();

    EXPECT_EQ (packs.getNumChildren(), 2);
    EXPECT_EQ (packs.getChildWithName ("User").getChildWithName ("presets").getNumChildren(), 3);
    EXPECT_EQ (packs.getChildWithName ("Drums").getChildWithName ("presets").getNumChildren(), 1);
    EXPECT_EQ (processor.listPacks(), juce::StringArray ({"Drums", "User"}));

    writePreset (folderOf().getChildFile ("User/Preset 10.fx"), "Preset 10", {0.0f, 0.0f, 0.0f});
    writePreset (folderOf().getChildFile ("User/Preset 9.fx"), "Preset 9", {0.0f, 0.0f, 0.0f});
    // Numbers within names are compared by value, so 9 comes before 10; plain text order would put
    // "Preset 10" first. The two new files appear without a rescan.
    EXPECT_EQ (processor.listPresetFiles ("User"), juce::StringArray ({"A", "B", "C", "Preset 9", "Preset 10"}));
}

TEST_F (PresetIndexTest, AMissingPresetIsAskedForOnceAcrossProcessors)
{
    PresetProcessor first, second;
    first.loadPreset ("Missing");
    first.loadPreset ("Missing");
    second.loadPreset ("Missing");
    ASSERT_TRUE (pumpUntil ([this] { return downloadRequests() == 1; }, 3000));
    // The first request has arrived by now. The extra time lets a second one show up before the
    // count is checked again.
    pumpMessages (300);
    EXPECT_EQ (downloadRequests(), 1);

    const auto request = service.getRequestsTo ("presets/download_preset/").front();
    EXPECT_EQ (request.field ("preset_name"), "Missing");
    EXPECT_EQ (request.field ("product_name"), "Delay");

    // Another product's preset of that name is another file: it is asked for too.
    PresetProcessor reverb ("Reverb");
    reverb.loadPreset ("Missing");
    pumpUntil ([this] { return downloadRequests() == 2; }, 3000);
    EXPECT_EQ (downloadRequests(), 2);
}

TEST_F (PresetIndexTest, OldFilesAskForTheirRecordAndNewerKnownVersionsForADownload)
{
    struct Case
    {
        const char* fileVersion;  // "" for none
        const char* indexVersion; // "" for none
        int recordRequests;
        int downloadRequests;
    };

    // Versions compare as decimal numbers: 8.2 is newer than 8.19, and 8.3 newer than 8.29.
    // Compared part by part, 2 against 19 and 3 against 29 would turn both results round. A file
    // without a version counts as old and asks for its record.
    const Case cases[] = {
        {"8.19", "", 1, 0}, {"", "", 1, 0}, {"8.2", "", 0, 0}, {"8.29", "", 0, 0}, {"8.29", "8.3", 0, 1},
    };

    // The service is not reset between cases, so the expected counts are added up as the loop goes
    // on.
    int records = 0, downloads = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.fileVersion) + " / " + c.indexVersion);
        // The versions are part of the name, so each case has its own preset and is not held back
        // by a request made for an earlier one.
        const auto name = "V" + juce::String (c.fileVersion) + "-" + c.indexVersion;
        writePreset (folderOf().getChildFile ("User/" + name + ".fx"), name, {0.6f, 0.0f, 0.0f}, c.fileVersion);

        PresetProcessor processor;
        processor.createEffectsHost(); // the record is asked for by the top-level processor
        ASSERT_TRUE (waitForLoad (processor));
        // The newer version has to be in the index before the load, which is when it is compared
        // with the file's own.
        if (juce::String (c.indexVersion).isNotEmpty())
            processor.getPresetIndex().appendChild (juce::ValueTree ("Preset")
                                                        .setProperty ("name", name, nullptr)
                                                        .setProperty ("product_version", c.indexVersion, nullptr),
                                                    nullptr);

        processor.loadPreset (name);
        ASSERT_TRUE (waitForLoad (processor));
        EXPECT_FLOAT_EQ (processor.param (0).getPlainValue(), 0.6f) << "the local file is loaded in every case";

        records += c.recordRequests;
        downloads += c.downloadRequests;
        // The wait uses >= so that it also ends when too many requests arrive. The short pump
        // after it lets stragglers in, and only then are the counts compared exactly.
        pumpUntil (
            [&] {
                return (int) service.getRequestsTo ("presets/get_preset/").size() >= records
                       && downloadRequests() >= downloads;
            },
            2000);
        pumpMessages (100);
        EXPECT_EQ ((int) service.getRequestsTo ("presets/get_preset/").size(), records);
        EXPECT_EQ (downloadRequests(), downloads);
    }
}

TEST_F (PresetIndexTest, UnusableFilesAreSetAsideAndNothingIsApplied)
{
    // Each text fails at a later stage than the one before: it does not parse, has no attributes,
    // has an empty state, or has a state that decodes to three bytes which form no usable block.
    const char* texts[] = {"<Preset", "<Preset/>", "<Preset name=\"X\" state=\"\"/>",
                           "<Preset name=\"X\" state=\"01 02 03\"/>"};

    for (const auto* text : texts)
    {
        SCOPED_TRACE (text);
        const auto file = folderOf().getChildFile ("User/X.fx");
        file.getParentDirectory().createDirectory();
        file.replaceWithText (text);

        PresetProcessor processor;
        // A value set beforehand, so that anything applied from the bad file would show.
        processor.param (0).setPlainValue (0.7f);
        processor.loadPreset ("X");
        ASSERT_TRUE (waitForLoad (processor));

        EXPECT_FALSE (file.existsAsFile());
        EXPECT_FLOAT_EQ (processor.param (0).getPlainValue(), 0.7f);
        EXPECT_EQ (processor.getPresetName(), "X") << "the current preset is the requested one all the same";
    }

    // All four files were called X.fx, so finding four here shows that setting one aside does not
    // overwrite an earlier one.
    EXPECT_EQ (PresetIndex::setAsideFolderFor ("Delay").findChildFiles (juce::File::findFiles, false).size(), 4);
}

TEST_F (PresetIndexTest, ClearingThePresetLeavesItsIndexRecordAlone)
{
    writePreset (folderOf().getChildFile ("User/Lead.fx"), "Lead", {0.4f, 0.0f, 0.0f});

    PresetProcessor processor;
    processor.loadPreset ("Lead");
    ASSERT_TRUE (waitForLoad (processor));
    ASSERT_FALSE (processor.isDirty());

    // The current preset and the index record both describe Lead. If they were one tree, emptying
    // the first would empty the record as well.
    processor.clearPreset();
    EXPECT_EQ (processor.getPresetName(), "");
    EXPECT_TRUE (processor.isDirty());
    EXPECT_TRUE (processor.getPresetIndex().getChildWithProperty ("name", "Lead").isValid());
}

} // namespace PresetIndexTests
