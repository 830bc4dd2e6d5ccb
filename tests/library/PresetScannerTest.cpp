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

using namespace gravik::test;

namespace
{
/** A processor's preset operations kept in memory, over preset files in the temporary data folder.
    A load keeps it busy for two polls. */
class FakeScanTarget : public PresetScanTarget
{
public:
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
    std::map<juce::String, Record> records;
    juce::String current;
    juce::String currentPack = "User";

    juce::StringArray calls; // what the scanner asked for, in order
    std::atomic<int> busyPolls{0};

    juce::String getName() override { return name; }
    std::vector<PresetEntry> getPresetEntries() override { return entries; }
    juce::StringArray getPackNames() override { return packs; }
    juce::StringArray listPresetFiles (const juce::String& pack) override { return packPresets[pack]; }
    juce::String getCurrentPresetName() override { return current; }
    juce::String getRecordPack (const juce::String& preset) override { return records[preset].pack; }
    Asset getPresetAsset (const juce::String& preset) override { return records[preset].asset; }
    juce::File getPresetFile (const juce::String& preset) override { return records[preset].file; }
    juce::String getCurrentPresetPack() override { return currentPack; }
    void setCurrentPresetPack (const juce::String& pack) override
    {
        currentPack = pack;
        calls.add ("pack " + pack);
    }

    void loadPreset (const juce::String& preset) override
    {
        calls.add ("load " + preset);
        current = preset;
        currentPack = records.count (preset) ? records[preset].pack : "User";
        busyPolls = 2;
    }

    bool savePreset() override
    {
        calls.add ("save " + current);
        if (records.count (current))
            records[current].pack = currentPack;
        return true;
    }

    bool isBusy() override { return busyPolls > 0 && busyPolls-- > 0; }
    bool isDownloading() override { return false; }
    void requestPresetByName (bool now) override { calls.add (now ? "record now" : "record"); }
    void loadSampleBank (bool) override { calls.add ("bank"); }
    void uploadPreset (const juce::File& file) override { calls.add ("upload " + file.getFileName()); }
    void downloadAudioClip (const juce::String& id) override { calls.add ("clip " + id); }

    /** A preset file "<name>.fx" in Presets/<processor>/<pack>, with its record. */
    juce::File addPreset (const juce::String& preset, const juce::String& pack, const juce::String& recordPack)
    {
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
        fake = owned.get();
        auto scanner = std::make_unique<Preset_Scanner> (std::move (owned), mode, desktop);
        scanner->setPollIntervalMs (1);
        return scanner;
    }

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
    juce::File desktop = roots.root.getChildFile ("Desktop");
    FakeScanTarget* fake = nullptr;
};
} // namespace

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
    fake->records["a"].asset = {service.getBaseAddress() + "clips/a.wav", "7"};
    fake->records["b"].asset = {service.getBaseAddress() + "clips/b.wav", "8"}; // not on disk

    ShownMessages shown;
    scanner->exportAllPacks();
    pumpMessages (50);

    const auto product = scanner->getInstallerFolder().getChildFile ("Test_Gain");
    EXPECT_EQ (scanner->getProductFolder(), product);
    EXPECT_TRUE (scanner->getInstallerFolder().getFileName().endsWith (juce::String::charToString (0x2069)));

    const auto stagedA = product.getChildFile ("P/Presets/Test Gain/P/a.fx");
    EXPECT_EQ (stagedA.loadFileAsString(), a.loadFileAsString());
    EXPECT_TRUE (product.getChildFile ("P/Presets/Test Gain/P/b.fx").existsAsFile());
    EXPECT_TRUE (product.getChildFile ("P/Downloads/clips/a.wav").existsAsFile());
    EXPECT_FALSE (product.getChildFile ("User").exists());

    // b was loaded and saved with its pack; the missing clip was asked for by its number.
    EXPECT_EQ (fake->calls, juce::StringArray ({"load b", "pack P", "save b", "clip 8"}));
    EXPECT_EQ (fake->records["b"].pack, "P");

    EXPECT_EQ (shown.texts, juce::StringArray ({"EXPORT - P : a 0.0%", "EXPORT - P : b 50.0%"}));
    EXPECT_EQ (zipEntries (product.getChildFile ("P.zip")),
               juce::StringArray ({"Downloads/clips/a.wav", "Presets/Test Gain/P/a.fx", "Presets/Test Gain/P/b.fx"}));

    // A second run stops at every staged preset: nothing is loaded, asked for or replaced.
    stagedA.replaceWithText ("edited by staff");
    fake->calls.clear();
    scanner->exportAllPacks();
    EXPECT_EQ (stagedA.loadFileAsString(), "edited by staff");
    EXPECT_TRUE (fake->calls.isEmpty());
}

TEST_F (PresetScannerTest, ExportSkipsPresetsWithoutAPackOrOutsideTheUserDataFolder)
{
    auto scanner = makeScanner (Preset_Scanner::exportCurrent);

    fake->addPreset ("loose", "Test Gain", "User"); // lies in the processor's own folder
    fake->addPreset ("mine", "User", "User");

    auto common = SharedConstants::commonPresetsFolder().getChildFile ("Test Gain/P/shared.fx");
    common.getParentDirectory().createDirectory();
    common.replaceWithText ("x");
    fake->records["shared"].file = common;
    fake->records["shared"].pack = "P";

    for (auto preset : {"loose", "mine", "shared", "missing", ""})
        scanner->exportPreset (preset);

    EXPECT_TRUE (fake->calls.isEmpty());
    EXPECT_FALSE (scanner->getProductFolder().exists());

    // Mode 3 exports the current preset.
    fake->addPreset ("cur", "P", "P");
    fake->current = "cur";
    scanner->startThread();
    ASSERT_TRUE (scanner->waitForThreadToExit (5000));
    EXPECT_TRUE (scanner->getProductFolder().getChildFile ("P/Presets/Test Gain/P/cur.fx").existsAsFile());
    EXPECT_FALSE (scanner->getProductFolder().getChildFile ("P.zip").exists()); // only mode 4 zips
}

TEST_F (PresetScannerTest, RefreshAllReportsEachPresetAndSavesAndUploadsItTwice)
{
    auto scanner = makeScanner (Preset_Scanner::refreshAllPresetsMode);
    fake->addPreset ("A", "P", "P");
    fake->entries = {{"A", 7.5}, {"New", 8.0}, {"", 0.0}};

    // An earlier run's report is emptied by the next scanner.
    EXPECT_EQ (scanner->getReportFile().getSize(), 0);
    EXPECT_TRUE (scanner->getReportFile().isAChildOf (scanner->getInstallerFolder()));

    ShownMessages shown;
    scanner->startThread();
    ASSERT_TRUE (scanner->waitForThreadToExit (10000));
    pumpMessages (50);

    EXPECT_EQ (scanner->getReportFile().loadFileAsString(), ":preset: A\r\n:preset: \r\n");
    EXPECT_EQ (shown.texts, juce::StringArray ({"REFRESH - A 33.3", "REFRESH -  100.0"}));
    EXPECT_EQ (fake->calls,
               juce::StringArray ({"load A", "record now", "bank", "save A", "upload A.fx", "save A", "upload A.fx"}));
}

TEST_F (PresetScannerTest, LoadAndWaitGivesUpOnAPresetThatNeverStartsLoading)
{
    struct NeverBusy : FakeScanTarget
    {
        std::atomic<int> polls{0};
        void loadPreset (const juce::String&) override {}
        bool isBusy() override { return ++polls, false; }
    };

    auto owned = std::make_unique<NeverBusy>();
    auto& target = *owned;
    Preset_Scanner scanner (std::move (owned), Preset_Scanner::refreshAllPresetsMode, desktop);
    scanner.setPollIntervalMs (1);

    EXPECT_FALSE (scanner.loadPresetAndWait ("ghost"));
    EXPECT_EQ (target.polls.load(), 31);
}

TEST_F (PresetScannerTest, DownloadAllPackPresetsLoadsEveryPresetOfTheOnlinePacksButUser)
{
    service.setAnswer ("presets/list_packs/", StandInWebService::Answer::json (
                                                  R"({"packs":[{"id":1,"name":"User","presets":["mine"]},)"
                                                  R"({"id":3,"name":"P","presets":["A","B"]},{"id":4,"name":"Q"}]})"));

    auto scanner = makeScanner (Preset_Scanner::downloadAllPackPresetsMode);
    scanner->downloadAllPackPresets();

    auto requests = service.getRequestsTo ("presets/list_packs/");
    ASSERT_EQ (requests.size(), 1u);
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
namespace
{
/** A real processor whose loads never begin, so a refresh job sits in its waits. */
class IdleProcessor : public InternalPlugin
{
public:
    IdleProcessor() { finishConstruction(); }
    ~IdleProcessor() override { stopBackgroundWork(); }

    const juce::String getName() const override { return "Idle Gain"; }
    void prepare (double, int) override {}
    void process (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    juce::Component* createEffectUI() override { return nullptr; }
    void loadPreset (const juce::String&) override { ++loads; }

    std::atomic<int> loads{0};
};
} // namespace

TEST_F (PresetScannerTest, DestroyingTheProcessorDuringAJobJoinsTheJob)
{
    auto processor = std::make_unique<IdleProcessor>();

    for (auto name : {"A", "B", "C"})
        processor->findPresetByName (name).setProperty ("name", name, nullptr);

    ASSERT_TRUE (PluginScanTarget::startScanner (*processor, 8, PluginScanTarget (*processor)));
    EXPECT_TRUE (processor->isStaffJobRunning());

    // One job per processor; ids outside the menu start nothing.
    EXPECT_FALSE (PluginScanTarget::startScanner (*processor, 7, PluginScanTarget (*processor)));
    EXPECT_FALSE (PluginScanTarget::startScanner (*processor, 12, PluginScanTarget (*processor)));

    // The job reaches the processor through the message thread's lock, so it needs the loop.
    ASSERT_TRUE (pumpUntil ([&] { return processor->loads > 0; }, 5000));

    const auto start = juce::Time::getMillisecondCounter();
    processor.reset(); // the job sits in the first of three 3.1 s waits: it must end now, not after them
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, 3000u);
}
