#include "library/PluginScanTarget.h"
#include "library/Preset_Scanner.h"
#include "online/ApiSettings.h"
#include "plugin_base/InternalPlugin.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/ScopedWebSettings.h"
#include "tests/support/ShownMessages.h"
#include "tests/support/StandInWebService.h"
#include "tests/support/TempDataRoot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>

namespace PresetScannerTests
{

using namespace gravik::test;

/** A processor's preset operations kept in memory, over preset files in the temporary data folder.
    A load keeps it busy for two polls. */
class FakeScanTarget : public PresetScanTarget
{
public:
    // What the fake knows of one preset. The pack stored here can differ from the folder the file
    // lies in; addPreset takes the two separately so that a test can make them disagree.
    struct Record
    {
        juce::String pack = "User";
        Asset asset;
        juce::File file;
    };

    juce::String name = "Test Gain";
    std::vector<PresetEntry> entries;
    juce::StringArray packs;
    std::map<juce::String, juce::StringArray> packPresets;
    // Keyed by preset name alone, so presets of the same name in two packs would share one record.
    std::map<juce::String, Record> records;
    juce::String current;
    juce::String currentPack = "User";

    juce::StringArray calls; // what the scanner asked for, in order
    std::atomic<int> busyPolls{0};

    juce::String getName() override { return name; }
    std::vector<PresetEntry> getPresetEntries() override { return entries; }
    juce::StringArray getPackNames() override { return packs; }
    // operator[] adds an empty entry for an unknown key, so here and in the getters below an
    // unknown name gives an empty list or a default record, whose pack is User and whose file is
    // empty, instead of failing.
    juce::StringArray listPresetFiles (const juce::String& pack) override { return packPresets[pack]; }
    juce::String getCurrentPresetName() override { return current; }
    juce::String getRecordPack (const juce::String& preset) override { return records[preset].pack; }
    Asset getPresetAsset (const juce::String& preset) override { return records[preset].asset; }
    juce::File getPresetFile (const juce::String& preset) override { return records[preset].file; }
    juce::String getCurrentPresetPack() override { return currentPack; }
    // Changes only the current selection. The record takes the pack over in savePreset, so setting
    // a pack without saving leaves the record as it was.
    void setCurrentPresetPack (const juce::String& pack) override
    {
        currentPack = pack;
        calls.add ("pack " + pack);
    }

    // Takes the pack from the record, so a load discards a pack set earlier through
    // setCurrentPresetPack. count is asked first because operator[] would create a record for an
    // unknown name.
    void loadPreset (const juce::String& preset) override
    {
        calls.add ("load " + preset);
        current = preset;
        currentPack = records.count (preset) ? records[preset].pack : "User";
        busyPolls = 2;
    }

    // Writes no file; it only copies the current pack into an existing record. It reports success
    // for an unknown preset too, without adding a record for it.
    bool savePreset() override
    {
        calls.add ("save " + current);
        if (records.count (current))
            records[current].pack = currentPack;
        return true;
    }

    // Counts down as it is asked: after a load sets busyPolls to 2, the calls answer true, true,
    // false. The first comparison keeps the counter at 0 instead of letting it go negative.
    bool isBusy() override { return busyPolls > 0 && busyPolls-- > 0; }
    bool isDownloading() override { return false; }
    void requestPresetByName (bool now) override { calls.add (now ? "record now" : "record"); }
    void loadSampleBank (bool) override { calls.add ("bank"); }
    juce::Result uploadPreset (const juce::File& file) override
    {
        calls.add ("upload " + file.getFileName());
        return juce::Result::ok();
    }

    // The empty file tells the scanner that the clip could not be had, which leads to a "clip
    // failed" line in the report.
    juce::File downloadAudioClip (const juce::String& id) override
    {
        calls.add ("clip " + id);
        return {};
    }

    /** A preset file "<name>.fx" in Presets/<processor>/<pack>, with its record. */
    juce::File addPreset (const juce::String& preset, const juce::String& pack, const juce::String& recordPack)
    {
        // The folder is built from `name`, so a test that changes the name must do so before
        // adding presets.
        auto file =
            SharedConstants::presetsFolder().getChildFile (name).getChildFile (pack).getChildFile (preset + ".fx");
        file.getParentDirectory().createDirectory();
        file.replaceWithText ("<preset name=\"" + preset + "\"/>");
        records[preset].file = file;
        records[preset].pack = recordPack;
        packPresets[pack].add (preset);
        return file;
    }
};

class PresetScannerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (service.isRunning());
        ASSERT_TRUE (ApiSettings::setBaseAddress (service.getBaseAddress()));
        desktop.createDirectory();
    }

    /** A scanner in the given mode over a fresh fake; the fake stays reachable through `fake`. */
    std::unique_ptr<Preset_Scanner> makeScanner (int mode)
    {
        auto owned = std::make_unique<FakeScanTarget>();
        // Taken before the move, as `owned` is empty afterwards. The pointer is valid only while
        // the returned scanner exists, and a second call to makeScanner replaces it.
        fake = owned.get();
        auto scanner = std::make_unique<Preset_Scanner> (std::move (owned), mode, desktop);
        // The scanner's waits go by a number of polls, so a short interval makes them quick
        // without changing how many polls they take.
        scanner->setPollIntervalMs (1);
        return scanner;
    }

    // Sorted, because the order in which entries were written to the archive is not what the tests
    // check.
    static juce::StringArray zipEntries (const juce::File& archive)
    {
        juce::ZipFile zip (archive);
        juce::StringArray names;
        for (int i = 0; i < zip.getNumEntries(); ++i)
            names.add (zip.getEntry (i)->filename);
        names.sort (false);
        return names;
    }

    ScopedWebSettings webSettings;
    TempDataRoot roots;
    StandInWebService service;
    // Initialised from `roots`, so it has to be declared after it.
    juce::File desktop = roots.root.getChildFile ("Desktop");
    FakeScanTarget* fake = nullptr;
};

TEST_F (PresetScannerTest, ExportAllPacksStagesEachPackAsTheDataFolderLayoutAndZipsIt)
{
    auto scanner = makeScanner (Preset_Scanner::exportAllPacksMode);
    fake->packs = {"User", "P"};

    auto a = fake->addPreset ("a", "P", "P");
    auto b = fake->addPreset ("b", "P", "User"); // its record does not carry its pack yet
    fake->addPreset ("u", "User", "User");

    auto clip = roots.user ("Downloads/clips/a.wav");
    clip.getParentDirectory().createDirectory();
    clip.replaceWithText ("wave");
    // An asset is the clip's link and its number. The link's path below the base address is its
    // place under Downloads, so clips/a.wav matches the file written above and needs no download,
    // while clips/b.wav has no file and must be asked for.
    fake->records["a"].asset = {service.getBaseAddress() + "clips/a.wav", "7"};
    fake->records["b"].asset = {service.getBaseAddress() + "clips/b.wav", "8"}; // not on disk

    ShownMessages shown;
    // Runs on this thread and is finished when it returns; the pump after it gives the shown
    // messages time to arrive.
    scanner->exportAllPacks();
    pumpMessages (50);

    // The space in Test Gain becomes an underscore in the product folder only. The staged path
    // below keeps it, since that path has to match the data folder.
    const auto product = scanner->getInstallerFolder().getChildFile ("Test_Gain");
    EXPECT_EQ (scanner->getProductFolder(), product);
    EXPECT_TRUE (scanner->getInstallerFolder().getFileName().endsWith (juce::String::charToString (0x2069)));

    const auto stagedA = product.getChildFile ("P/Presets/Test Gain/P/a.fx");
    EXPECT_EQ (stagedA.loadFileAsString(), a.loadFileAsString());
    EXPECT_TRUE (product.getChildFile ("P/Presets/Test Gain/P/b.fx").existsAsFile());
    EXPECT_TRUE (product.getChildFile ("P/Downloads/clips/a.wav").existsAsFile());
    // User is in the pack list but is not exported, and its preset u appears in no message either.
    EXPECT_FALSE (product.getChildFile ("User").exists());

    // b was loaded and saved with its pack; the missing clip was asked for by its number, and as
    // it could not be had the report says so.
    EXPECT_EQ (fake->calls, juce::StringArray ({"load b", "pack P", "save b", "clip 8"}));
    EXPECT_EQ (fake->records["b"].pack, "P");
    EXPECT_EQ (scanner->getReportFile().loadFileAsString(), ":clip failed: b - clip 8\r\n");

    // The figure is the share done before the preset is handled: with two presets, a shows 0/2 =
    // 0.0% and b shows 1/2 = 50.0%. Presets are counted within their pack.
    EXPECT_EQ (shown.texts, juce::StringArray ({"EXPORT - P : a 0.0%", "EXPORT - P : b 50.0%"}));
    // Entry names are relative to the pack's staging folder, so the archive starts at Presets and
    // Downloads, as the data folder does. The clip that could not be had is simply absent.
    EXPECT_EQ (zipEntries (product.getChildFile ("P.zip")),
               juce::StringArray ({"Downloads/clips/a.wav", "Presets/Test Gain/P/a.fx", "Presets/Test Gain/P/b.fx"}));

    // A second run stops at every staged preset: nothing is loaded, asked for or replaced.
    stagedA.replaceWithText ("edited by staff");
    fake->calls.clear();
    // The edited text differs from the source file, so a second copy would overwrite it and show
    // up in the next check.
    scanner->exportAllPacks();
    EXPECT_EQ (stagedA.loadFileAsString(), "edited by staff");
    EXPECT_TRUE (fake->calls.isEmpty());
}

TEST_F (PresetScannerTest, ExportSkipsPresetsWithoutAPackOrOutsideTheUserDataFolder)
{
    auto scanner = makeScanner (Preset_Scanner::exportCurrent);

    fake->addPreset ("loose", "Test Gain", "User"); // lies in the processor's own folder
    fake->addPreset ("mine", "User", "User");

    // This preset has a file and a record naming a real pack, so only its place in the common
    // folder, outside the user's data, can rule it out.
    auto common = SharedConstants::commonPresetsFolder().getChildFile ("Test Gain/P/shared.fx");
    common.getParentDirectory().createDirectory();
    common.replaceWithText ("x");
    fake->records["shared"].file = common;
    fake->records["shared"].pack = "P";

    // The fake holds no record for the last two names, one unknown and one empty.
    for (auto preset : {"loose", "mine", "shared", "missing", ""})
        scanner->exportPreset (preset);

    EXPECT_TRUE (fake->calls.isEmpty());
    // Skipping must happen before folders are made: a skipped preset leaves not even an empty
    // product folder.
    EXPECT_FALSE (scanner->getProductFolder().exists());

    // Mode 3 exports the current preset.
    fake->addPreset ("cur", "P", "P");
    fake->current = "cur";
    scanner->startThread();
    // This blocks the thread without running the message loop, which works because the fake
    // answers on whichever thread asks.
    ASSERT_TRUE (scanner->waitForThreadToExit (5000));
    EXPECT_TRUE (scanner->getProductFolder().getChildFile ("P/Presets/Test Gain/P/cur.fx").existsAsFile());
    EXPECT_FALSE (scanner->getProductFolder().getChildFile ("P.zip").exists()); // only mode 4 zips
}

TEST_F (PresetScannerTest, RefreshAllReportsEachPresetAndSavesAndUploadsItTwice)
{
    auto scanner = makeScanner (Preset_Scanner::refreshAllPresetsMode);
    fake->addPreset ("A", "P", "P");
    // New is passed over: it has no report line, message or call. The entry without a name is kept
    // to show how far the job goes with it.
    fake->entries = {{"A", 7.5}, {"New", 8.0}, {"", 0.0}};

    // An earlier run's report is emptied by the next scanner.
    EXPECT_EQ (scanner->getReportFile().getSize(), 0);
    EXPECT_TRUE (scanner->getReportFile().isAChildOf (scanner->getInstallerFolder()));

    ShownMessages shown;
    scanner->startThread();
    ASSERT_TRUE (scanner->waitForThreadToExit (10000));
    pumpMessages (50);

    // The nameless entry gets a report line and a message, yet the calls below hold no load, save
    // or upload for it.
    EXPECT_EQ (scanner->getReportFile().loadFileAsString(), ":preset: A\r\n:preset: \r\n");
    // Here the figure counts the entry itself, unlike in the export: A is 1 of 3, so 33.3, and the
    // nameless one is 3 of 3, so 100.0. New is skipped but still counted, which is why 66.7 is
    // missing and not renumbered.
    EXPECT_EQ (shown.texts, juce::StringArray ({"REFRESH - A 33.3", "REFRESH -  100.0"}));
    // The order matters as much as the calls: the record and the sample bank are fetched after the
    // load and before the first save, and each upload follows a save of its own.
    EXPECT_EQ (fake->calls,
               juce::StringArray ({"load A", "record now", "bank", "save A", "upload A.fx", "save A", "upload A.fx"}));
}

TEST_F (PresetScannerTest, LoadAndWaitGivesUpOnAPresetThatNeverStartsLoading)
{
    struct NeverBusy : FakeScanTarget
    {
        std::atomic<int> polls{0};
        void loadPreset (const juce::String&) override {}
        // The comma operator counts the poll and then answers false, so the load seems never to
        // start.
        bool isBusy() override { return ++polls, false; }
    };

    auto owned = std::make_unique<NeverBusy>();
    // Bound before the move; the object stays at the same address inside the scanner, so the count
    // can be read later.
    auto& target = *owned;
    Preset_Scanner scanner (std::move (owned), Preset_Scanner::refreshAllPresetsMode, desktop);
    scanner.setPollIntervalMs (1);

    EXPECT_FALSE (scanner.loadPresetAndWait ("ghost"));
    // The scanner gives up after 31 polls that all answered "not busy", roughly 31 ms at the
    // interval set above. Changing the limit means changing this number.
    EXPECT_EQ (target.polls.load(), 31);
}

TEST_F (PresetScannerTest, DownloadAllPackPresetsLoadsEveryPresetOfTheOnlinePacksButUser)
{
    // One pack for each case: User must be skipped although it lists a preset, P gives two loads,
    // and Q has no presets member and must add nothing.
    service.setAnswer ("presets/list_packs/", StandInWebService::Answer::json (
                                                  R"({"packs":[{"id":1,"name":"User","presets":["mine"]},)"
                                                  R"({"id":3,"name":"P","presets":["A","B"]},{"id":4,"name":"Q"}]})"));

    auto scanner = makeScanner (Preset_Scanner::downloadAllPackPresetsMode);
    scanner->downloadAllPackPresets();

    auto requests = service.getRequestsTo ("presets/list_packs/");
    ASSERT_EQ (requests.size(), 1u);
    // The product is the only field sent, so a field added to this request fails here.
    EXPECT_EQ (requests[0].fieldNames(), juce::StringArray ({"product"}));
    EXPECT_EQ (requests[0].field ("product"), "Test Gain");

    // Answer members arrive in reverse order, so compare as a set.
    auto loaded = fake->calls;
    loaded.sort (false);
    EXPECT_EQ (loaded, juce::StringArray ({"load A", "load B"}));

    // No answer: nothing happens.
    service.stop();
    fake->calls.clear();
    scanner->downloadAllPackPresets();
    EXPECT_TRUE (fake->calls.isEmpty());
}

//==============================================================================
/** A real processor named like the fake, whose presets are saved and uploaded the real way. */
class NamedProcessor : public InternalPlugin
{
public:
    // Called here rather than left to the base constructor, because virtual calls made during it
    // then reach this class's getName; during the base's own constructor they would not.
    NamedProcessor() { finishConstruction(); }
    // The work has to stop while the object is still a NamedProcessor. Once this body has run, the
    // overrides above no longer apply, and a job still calling in would meet a half-destroyed
    // object.
    ~NamedProcessor() override { stopBackgroundWork(); }

    const juce::String getName() const override { return "Test Gain"; }
    void prepare (double, int) override {}
    void process (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    juce::Component* createEffectUI() override { return nullptr; }
};

/** A real processor whose loads never begin, so a refresh job sits in its waits. */
class IdleProcessor : public NamedProcessor
{
public:
    // The base destructor's call would come too late for this class: by then `loads` is gone and
    // loadPreset no longer leads here. stopBackgroundWork therefore runs twice for this type and
    // has to allow it.
    ~IdleProcessor() override { stopBackgroundWork(); }
    // Counts the attempt and starts nothing, so the job keeps waiting for a load to begin. The
    // count is atomic because the test reads it from another thread.
    void loadPreset (const juce::String&) override { ++loads; }

    std::atomic<int> loads{0};
};

TEST_F (PresetScannerTest, DestroyingTheProcessorDuringAJobJoinsTheJob)
{
    auto processor = std::make_unique<IdleProcessor>();

    // Three named presets give the job enough waiting to do that it is certain to be still running
    // when the processor goes.
    for (auto name : {"A", "B", "C"})
        processor->findPresetByName (name).setProperty ("name", name, nullptr);

    ASSERT_TRUE (PluginScanTarget::startScanner (*processor, 8, desktop));
    EXPECT_TRUE (processor->isStaffJobRunning());

    // One job per processor; ids outside the menu start nothing.
    EXPECT_FALSE (PluginScanTarget::startScanner (*processor, 7, desktop));
    EXPECT_FALSE (PluginScanTarget::startScanner (*processor, 12, desktop));

    // The job reaches the processor through the message thread's lock, so it needs the loop.
    ASSERT_TRUE (pumpUntil ([&] { return processor->loads > 0; }, 5000));

    const auto start = juce::Time::getMillisecondCounter();
    processor.reset(); // the job sits in the first of three 3.1 s waits: it must end now, not after them
    // The limit is shorter than one 3.1 s wait, and all three would take 9.3 s, so it is met only
    // if destruction interrupts the wait in progress. The unsigned difference stays right even if
    // the counter wraps.
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, 3000u);
}

//==============================================================================
/** The fake's presets, with the clip requests and the download state of a real processor. */
struct FakeWithRealClient : FakeScanTarget
{
    // In the test the processor is declared before the scanner that owns this target, so it
    // outlives both.
    explicit FakeWithRealClient (InternalPlugin& processor) : real (processor) {}

    juce::File downloadAudioClip (const juce::String& id) override
    {
        calls.add ("clip " + id);
        return real.downloadAudioClip (id);
    }

    // The fake's own version always answers false; the export would then see no download in
    // progress and could move on before the clip has landed.
    bool isDownloading() override { return real.isDownloading(); }

    PluginScanTarget real;
};

// The byte count leaves out the terminating null, so the data is exactly the text: "RIFF-b" gives
// 6 bytes.
juce::MemoryBlock bytesOf (const juce::String& text) { return {text.toRawUTF8(), text.getNumBytesAsUTF8()}; }

TEST_F (PresetScannerTest, SaveAndUploadSendsThePresetOnlyForALoggedInUserAndReportsFailures)
{
    // A user with this address counts as logged out. The second case uses it, so it sends nothing
    // although its user record has an id like the others.
    ApiSettings::setLoggedOutEmail ("guest@veltrin.example");
    NamedProcessor processor;
    processor.getCurrentPresetTree().setProperty ("name", "Lead", nullptr).setProperty ("tags", "bass", nullptr);

    struct Case
    {
        const char* what;
        const char* email;
        StandInWebService::Answer answer;
        // Counts what reached the service, not what succeeded: a dropped connection still counts
        // as 1, because the request had arrived before the connection was closed.
        int requestsSent;
        const char* report;
    };

    auto dropped = StandInWebService::Answer::json ("{}");
    dropped.dropConnection = true;

    // The reason at the end of a report line comes from the scanning side for "not logged in" and
    // "no connection", but from the reply when the service refuses: the message "not allowed",
    // sent with status 403, is repeated word for word. Success leaves the report empty.
    const Case cases[] = {
        {"accepted", "staff@veltrin.example", StandInWebService::Answer::json (R"({"id":5})"), 1, ""},
        {"logged out", "guest@veltrin.example", StandInWebService::Answer::json ("{}"), 0,
         ":upload failed: Lead.fx - not logged in\r\n"},
        {"dropped", "staff@veltrin.example", dropped, 1, ":upload failed: Lead.fx - no connection\r\n"},
        {"refused", "staff@veltrin.example", StandInWebService::Answer::errorMessage ("not allowed", 403), 1,
         ":upload failed: Lead.fx - not allowed\r\n"},
    };

    for (const auto& c : cases)
    {
        juce::ValueTree user ("userData");
        user.setProperty ("email", c.email, nullptr).setProperty ("id", 42, nullptr);
        ApiSettings::setUserData (user);
        service.setAnswer ("presets/upload_preset/", c.answer);
        // The service keeps the requests of earlier cases, so each case is measured by the
        // difference: the third goes from 1 to 2 and still counts 1.
        const auto before = service.getRequestsTo ("presets/upload_preset/").size();

        // Each case gets a new scanner because creating one empties the report; otherwise the line
        // of an earlier case would still be in it.
        Preset_Scanner scanner (std::make_unique<PluginScanTarget> (processor), Preset_Scanner::refreshAllPresetsMode,
                                desktop);
        scanner.setPollIntervalMs (1);
        scanner.saveAndUpload (true);

        const auto requests = service.getRequestsTo ("presets/upload_preset/");
        EXPECT_EQ ((int) (requests.size() - before), c.requestsSent) << c.what;
        EXPECT_EQ (scanner.getReportFile().loadFileAsString(), c.report) << c.what;

        // With nothing sent in this case, back() would return the upload of an earlier one; on an
        // empty list it would be undefined.
        if (c.requestsSent == 0 || requests.empty())
            continue;

        // The metadata's fields, then the user, then the file the save wrote.
        const auto& sent = requests.back();
        const auto saved = processor.getPresetFile ("Lead");
        ASSERT_TRUE (saved.existsAsFile()) << c.what;
        EXPECT_EQ (sent.field ("name"), "Lead") << c.what;
        EXPECT_EQ (sent.field ("tags"), "bass") << c.what;
        // A fixed text, so it has to be changed together with the version that the upload sends.
        EXPECT_EQ (sent.field ("product_version"), "8.29") << c.what;
        EXPECT_EQ (sent.fieldNames()[sent.fieldNames().size() - 1], "user_email") << c.what;
        EXPECT_EQ (sent.field ("user_email"), c.email) << c.what;
        ASSERT_EQ (sent.files.size(), 1u) << c.what;
        EXPECT_EQ (sent.files[0].name, "preset_file");
        EXPECT_EQ (sent.files[0].fileName, "Lead.fx");
        juce::MemoryBlock onDisk;
        saved.loadFileAsData (onDisk);
        EXPECT_EQ (sent.files[0].data, onDisk) << c.what;
    }
}

TEST_F (PresetScannerTest, ClipDownloadLandsInsideTheDownloadsFolderOrNowhere)
{
    NamedProcessor processor;
    PluginScanTarget target (processor);
    const auto base = service.getBaseAddress();
    service.setAnswer ("clips/b.wav", StandInWebService::Answer::file (bytesOf ("RIFF-b"), "audio/wav"));

    auto dropped = StandInWebService::Answer::json ("{}");
    dropped.dropConnection = true;

    struct Case
    {
        const char* what;
        StandInWebService::Answer record;
        const char* landsAt; // relative to the user data folder
    };

    // The part of a link after the base address becomes the path under Downloads, as the first
    // case shows. In the second, %2F decodes to a slash, so the path reads ../../escape.wav and
    // would leave the folder. The foreign host fails because its link does not lie under the
    // service's address.
    const Case cases[] = {
        {"its link", StandInWebService::Answer::json (R"({"id":8,"download_link":")" + base + R"(clips/b.wav"})"),
         "Downloads/clips/b.wav"},
        {"climbing link",
         StandInWebService::Answer::json (R"({"id":8,"download_link":")" + base + R"(..%2F..%2Fescape.wav"})"),
         "<refused>"},
        {"foreign host",
         StandInWebService::Answer::json (R"({"id":8,"download_link":"https://elsewhere.example/x.wav"})"),
         "<refused>"},
        {"no link", StandInWebService::Answer::json (R"({"id":8})"), "<refused>"},
        {"dropped", dropped, "<refused>"},
    };

    for (const auto& c : cases)
    {
        service.setAnswer ("audioclip/get_audio_info/", c.record);
        const auto clip = target.downloadAudioClip ("8");
        // Only the returned place is compared here. The file itself may still be on its way, so
        // its arrival is awaited after the loop.
        EXPECT_EQ (TempDataRoot::relativeToUserData (clip), c.landsAt) << c.what;

        const auto asked = service.getRequestsTo ("audioclip/get_audio_info/");
        ASSERT_FALSE (asked.empty());
        EXPECT_EQ (asked.back().field ("id"), "8");
    }

    ASSERT_TRUE (pumpUntil ([&] { return roots.user ("Downloads/clips/b.wav").existsAsFile(); }, 10000));
    EXPECT_EQ (roots.user ("Downloads/clips/b.wav").loadFileAsString(), "RIFF-b");
    // Of the five cases only the first leads to a fetch.
    EXPECT_EQ (service.getRequestsTo ("clips/b.wav").size(), 1u);
    const auto asked = service.getRequestsTo ("audioclip/get_audio_info/").size();
    EXPECT_EQ (target.downloadAudioClip ("8; rm"), juce::File()); // not a clip number: nothing asked
    EXPECT_EQ (service.getRequestsTo ("audioclip/get_audio_info/").size(), asked);

    // Searches the whole temporary root, since the place where a climbing path would end depends
    // on the folder it starts from. Each hit is reported as a failure with its path.
    for (const auto& file : roots.root.findChildFiles (juce::File::findFiles, true, "escape*"))
        ADD_FAILURE() << "written outside: " << file.getFullPathName();
}

TEST_F (PresetScannerTest, ExportFetchesAMissingClipAndStagesItWithItsPreset)
{
    NamedProcessor processor;
    const auto base = service.getBaseAddress();
    service.setAnswer ("audioclip/get_audio_info/",
                       StandInWebService::Answer::json (R"({"id":8,"download_link":")" + base + R"(clips/b.wav"})"));
    service.setAnswer ("clips/b.wav", StandInWebService::Answer::file (bytesOf ("RIFF-b"), "audio/wav"));

    auto owned = std::make_unique<FakeWithRealClient> (processor);
    auto& fakeTarget = *owned;
    fakeTarget.addPreset ("cur", "P", "P");
    // The preset's link names cur.wav, but clip number 8 leads to a record whose link is
    // clips/b.wav. The export therefore has to stage the file it was given, b.wav, and not the
    // name in the preset.
    fakeTarget.records["cur"].asset = {base + "clips/cur.wav", "8"}; // its own link is not on disk
    fakeTarget.current = "cur";

    Preset_Scanner scanner (std::move (owned), Preset_Scanner::exportCurrent, desktop);
    scanner.setPollIntervalMs (5);
    scanner.startThread();
    // Pumps messages instead of blocking in waitForThreadToExit, because the job goes through a
    // real processor and its download, which need the message loop to make progress.
    ASSERT_TRUE (pumpUntil ([&] { return !scanner.isThreadRunning(); }, 20000));

    const auto pack = scanner.getProductFolder().getChildFile ("P");
    EXPECT_TRUE (pack.getChildFile ("Presets/Test Gain/P/cur.fx").existsAsFile());
    EXPECT_EQ (pack.getChildFile ("Downloads/clips/b.wav").loadFileAsString(), "RIFF-b");
    // An empty report means the clip counted as found, although the preset's own link had no file.
    EXPECT_EQ (scanner.getReportFile().loadFileAsString(), "");
}

} // namespace PresetScannerTests
