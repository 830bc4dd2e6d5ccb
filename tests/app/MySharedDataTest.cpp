/*
 * Exercises the one object that MySharedData::getInstance() hands out, together with the files it
 * reads and writes, under a temporary data root. Its lifetime is the main tool: a test that needs
 * a restart lets its last shared_ptr go at the end of an inner scope, which saves, and then asks
 * for an instance again, which loads from disk. Whatever the constructor is to find, such as
 * stored plugins, a legacy settings file or a dropped pack, must therefore be on disk before the
 * first getInstance() call. A fake device type and device replace real audio hardware in the test
 * that reopens a chosen device.
 */
#include "app/MySharedData.h"
#include "app/SettingsFile.h"
#include "effect_chain/PluginListWindow.h"
#include "look/StyleSheet.h"
#include "tests/support/IgnoreXErrors.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/ScopedWebSettings.h"
#include "tests/support/TempDataRoot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace MySharedDataTests
{

// GoogleTest builds a new fixture for each test, so no files carry over from one test to the next.
// The tests keep their shared_ptrs in local variables, so the object is released, and saves,
// before the folders member is destroyed.
class MySharedDataTest : public ::testing::Test
{
protected:
    gravik::test::ScopedWebSettings webSettings; // the shared state hands its settings to the web clients
    gravik::test::TempDataRoot folders;
};

/** An audio device that opens at whatever rate and block size it is asked for and never runs. */
class FakeDevice : public juce::AudioIODevice
{
public:
    FakeDevice() : juce::AudioIODevice ("Fake Device", "Fake") {}

    juce::StringArray getOutputChannelNames() override { return {"L", "R"}; }
    juce::StringArray getInputChannelNames() override { return {"L", "R"}; }
    juce::Array<double> getAvailableSampleRates() override { return {44100.0, 48000.0, 96000.0}; }
    juce::Array<int> getAvailableBufferSizes() override { return {128, 256, 512}; }
    int getDefaultBufferSize() override { return 512; }

    // An empty returned string means success to JUCE. A rate or block size of zero or less is
    // replaced, so open (..., 0, 0) gives 44100 Hz and 512 samples, while 96000 and 128 are taken
    // as they are, even if they are not in the lists above.
    juce::String open (const juce::BigInteger& inputs, const juce::BigInteger& outputs, double rate, int block) override
    {
        activeInputs = inputs;
        activeOutputs = outputs;
        sampleRate = rate > 0.0 ? rate : 44100.0;
        blockSize = block > 0 ? block : 512;
        opened = true;
        return {};
    }

    void close() override { opened = false; }
    bool isOpen() override { return opened; }
    // Only sets the flag and drops the callback, so no audio block is ever delivered. The tests
    // see nothing but the device's set-up figures.
    void start (juce::AudioIODeviceCallback*) override { playing = true; }
    void stop() override { playing = false; }
    bool isPlaying() override { return playing; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return blockSize; }
    double getCurrentSampleRate() override { return sampleRate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return activeInputs; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    juce::BigInteger activeInputs, activeOutputs;
    double sampleRate = 0.0;
    int blockSize = 0;
    bool opened = false, playing = false;
};

// Offers one device under the same name and index for input and output. JUCE calls createDevice()
// with the names from a set-up, so a stored set-up can find this device again only if that name
// stays the same.
class FakeDeviceType : public juce::AudioIODeviceType
{
public:
    FakeDeviceType() : juce::AudioIODeviceType ("Fake") {}

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool) const override { return {"Fake Device"}; }
    int getDefaultDeviceIndex (bool) const override { return 0; }
    // A null device has no index, which JUCE expects as -1.
    int getIndexOfDevice (juce::AudioIODevice* device, bool) const override { return device != nullptr ? 0 : -1; }
    bool hasSeparateInputsAndOutputs() const override { return false; }

    // One matching name is enough, so a set-up with only an output or only an input still opens.
    // The caller owns the returned device; names unknown here give null.
    juce::AudioIODevice* createDevice (const juce::String& outputName, const juce::String& inputName) override
    {
        return (outputName == "Fake Device" || inputName == "Fake Device") ? new FakeDevice() : nullptr;
    }
};

// Reads the plugin file directly instead of asking the shared object, so it shows what was really
// saved. A missing or unparsable file gives an empty list, not an error.
juce::StringArray builtInNamesInFile()
{
    juce::KnownPluginList stored;
    if (const auto xml = juce::parseXML (MySharedData::getKnownPluginsFile()))
        stored.recreateFromXml (*xml);

    juce::StringArray names;
    // Only the built-ins carry the category "Native"; hosted plugins in the same file are passed
    // over.
    for (const auto& d : stored.getTypes())
        if (d.category == "Native")
            names.add (d.name);
    return names;
}

// Checks that a race for the first instance builds only one object, and that the object lives no
// longer than its holders.
TEST_F (MySharedDataTest, EightThreadsAskingAtOnceShareOneObject)
{
    constexpr int numThreads = 8;
    std::vector<std::shared_ptr<MySharedData>> held (numThreads);
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;

    for (int i = 0; i < numThreads; ++i)
        threads.emplace_back (
            [&, i]
            {
                // A start line: each thread counts itself in and then yields until all eight have
                // arrived, so that the getInstance() calls fall as close together as possible.
                // Without it the first thread could finish before the last one starts, and there
                // would be no race to test.
                ++ready;
                while (ready.load() < numThreads)
                    std::this_thread::yield();
                // The vector has its full size before the threads start and each thread writes
                // only its own element, so no lock is needed. The joins below make the writes
                // visible to the test thread.
                held[(size_t) i] = MySharedData::getInstance();
            });

    for (auto& t : threads)
        t.join();

    for (const auto& instance : held)
    {
        ASSERT_NE (instance, nullptr);
        EXPECT_EQ (instance.get(), held.front().get());
    }

    // Exactly eight owners means that getInstance() keeps no owning pointer of its own. A ninth
    // would keep the object alive after held.clear(), and it would never save. The weak watcher is
    // not counted.
    EXPECT_EQ (held.front().use_count(), numThreads);
    std::weak_ptr<MySharedData> watcher = held.front();
    held.clear();
    EXPECT_TRUE (watcher.expired());
}

// Saving hangs on the last release, not on the first: one of two holders leaving must not end the
// object.
TEST_F (MySharedDataTest, TheLastHolderLettingGoSavesAndTheNextObjectReloads)
{
    std::weak_ptr<MySharedData> first;
    {
        auto a = MySharedData::getInstance();
        auto b = MySharedData::getInstance();
        EXPECT_EQ (a, b);
        first = a;

        a->mergeUserData (juce::ValueTree ("response").setProperty ("email", "dj@example.com", nullptr));
        a->getSettings().setValue ("someKey", "kept");
        a.reset();
        EXPECT_FALSE (first.expired()); // b still holds it
    }
    EXPECT_TRUE (first.expired());

    // The first object has expired, so this is a new one, and both values can only have come from
    // disk.
    const auto second = MySharedData::getInstance();
    EXPECT_EQ (second->getUserEmail(), "dj@example.com");
    EXPECT_EQ (second->getSettings().getValue ("someKey"), "kept");
}

// Fills the user data in one lifetime and reads it back in the next, along with the values that
// hold before anyone has logged in.
TEST_F (MySharedDataTest, UserDataRoundTripsAcrossTwoLifetimes)
{
    const auto remembered = folders.root.getChildFile ("tracks");
    ASSERT_TRUE (remembered.createDirectory());

    {
        const auto shared = MySharedData::getInstance();
        EXPECT_EQ (shared->getUserId(), -1);
        EXPECT_EQ (shared->getUserEmail(), MySharedData::getLoggedOutEmail());

        juce::ValueTree answer ("response");
        answer.setProperty ("email", "dj@example.com", nullptr)
            .setProperty ("name", "DJ Test", nullptr)
            .setProperty ("id", 4711, nullptr);
        shared->mergeUserData (answer);

        // Only the size survives. The position 10, 20 is dropped, and the rectangle comes back as
        // 0, 0, 640, 480.
        shared->saveEditorSize ("Multi Band EQ", {10, 20, 640, 480});
        shared->saveEditorSize (MySharedData::getProductName(), {0, 0, 1200, 800});
        shared->getProductUserData()
            .setProperty ("UISeedColor", "ff2e8b57", nullptr)
            .setProperty ("sat", 0.25, nullptr);
        shared->setDirectory (remembered);
    }

    const auto shared = MySharedData::getInstance();
    EXPECT_EQ (shared->getUserEmail(), "dj@example.com");
    EXPECT_EQ (shared->getUserName(), "DJ Test");
    EXPECT_EQ (shared->getUserId(), 4711);
    EXPECT_EQ (shared->loadEditorSize ("Multi Band EQ"), juce::Rectangle<int> (0, 0, 640, 480));
    // The editor's name becomes the type of a child tree with its spaces removed, so "Multi Band
    // EQ" is looked up as "MultiBandEQ".
    EXPECT_TRUE (shared->getUserData().getChildWithName ("MultiBandEQ").isValid());
    EXPECT_EQ (shared->loadEditorSize (MySharedData::getProductName()), juce::Rectangle<int> (0, 0, 1200, 800));
    EXPECT_EQ (shared->getProductUserData()["UISeedColor"].toString(), "ff2e8b57");
    EXPECT_DOUBLE_EQ ((double) shared->getProductUserData()["sat"], 0.25);
    // The version is held with float precision. 8.29f widened to double is not the double 8.29,
    // and the difference is far beyond the few units in the last place that this check allows, so
    // the expected value has to take the same way through float.
    EXPECT_DOUBLE_EQ ((double) shared->getProductUserData()["version"], (double) 8.29f);
    EXPECT_EQ (shared->getDirectory(), remembered);

    // Only one product child, however often the data was loaded.
    int productChildren = 0;
    for (const auto& child : shared->getUserData())
        productChildren += child.hasType (MySharedData::getProductName()) ? 1 : 0;
    EXPECT_EQ (productChildren, 1);
}

TEST_F (MySharedDataTest, FirstStartWritesTheBuiltInsAndLaterStartsAddNoDuplicates)
{
    // Precondition: with a plugin file already there, this would not be a first start.
    ASSERT_FALSE (MySharedData::getKnownPluginsFile().exists());

    {
        const auto shared = MySharedData::getInstance();
        EXPECT_EQ (shared->getKnownPluginList().getNumTypes(), 20);
        gravik::test::pumpMessages (50); // the list's change message rewrites the file too
    }

    const auto firstFile = builtInNamesInFile();
    EXPECT_EQ (firstFile.size(), 20);
    EXPECT_TRUE (firstFile.contains ("Multi Band EQ"));
    EXPECT_TRUE (firstFile.contains ("Stutter"));

    // Each pass loads the file that the previous lifetime left and meets the built-ins in it. If
    // they were added without being recognised, the count would grow past 20.
    for (int start = 0; start < 2; ++start)
    {
        const auto shared = MySharedData::getInstance();
        EXPECT_EQ (shared->getKnownPluginList().getNumTypes(), 20);
        gravik::test::pumpMessages (50);
    }

    EXPECT_EQ (builtInNamesInFile().size(), 20);
}

// Stores a hosted instrument before the first start, then checks that adding the built-ins keeps
// it and that the effect list leaves it out.
TEST_F (MySharedDataTest, StoredHostedPluginsSurviveNextToTheBuiltIns)
{
    juce::KnownPluginList stored;
    juce::PluginDescription hosted;
    hosted.name = "Hosted Synth";
    hosted.fileOrIdentifier = "/plugins/HostedSynth.vst3";
    hosted.pluginFormatName = "VST3";
    hosted.uniqueId = 99;
    hosted.isInstrument = true;
    stored.addType (hosted);
    // Must come before getInstance(), because the list is loaded when the object is made.
    ASSERT_TRUE (KnownPlugins::save (stored, MySharedData::getKnownPluginsFile()));

    const auto shared = MySharedData::getInstance();
    // The 20 built-ins plus the one stored plugin.
    EXPECT_EQ (shared->getKnownPluginList().getNumTypes(), 21);
    const auto effects = shared->getKnownEffects();
    EXPECT_EQ (effects.size(), 20); // the instrument is not an effect
    for (const auto& d : effects)
        EXPECT_EQ (d.category, "Native");
}

// A measure is four beats of 60 / bpm seconds, times the sample rate. At 120 bpm that is 2
// seconds, so 2 * 44100 = 88200, and 2 * 48000 = 96000 after the rate changes.
TEST_F (MySharedDataTest, SamplesPerMeasureFollowTheSharedRate)
{
    const auto shared = MySharedData::getInstance();
    EXPECT_EQ (shared->getSamplesPerMeasure(), 88200); // 44100 Hz until a processor is prepared, 120 bpm, 4/4

    shared->setSampleRateAndBlockSize (48000.0, 256);
    EXPECT_EQ (shared->getSamplesPerMeasure(), 96000);
    EXPECT_EQ (shared->getDeviceSetup().bufferSize, 256);

    // Half the tempo doubles the measure: 4 seconds * 48000 = 192000.
    shared->getPlayHead().setBpm (60.0f);
    EXPECT_EQ (shared->getSamplesPerMeasure(), 192000);

    // With a rate of zero the result itself is 44100. It is not a measure computed at 44100 Hz,
    // which at the present 60 bpm would be 4 * 44100 = 176400.
    shared->setSampleRateAndBlockSize (0.0, 256);
    EXPECT_EQ (shared->getSamplesPerMeasure(), 44100);
}

TEST_F (MySharedDataTest, RecentMidiRingKeepsTheLastTwentyWithoutAllocating)
{
    const auto shared = MySharedData::getInstance();

    // Before anything is stored, every slot already holds a valid note-on, so a reader needs no
    // special case for unused slots.
    for (const auto& message : shared->getRecentMidi())
    {
        EXPECT_TRUE (message.isNoteOn());
        EXPECT_EQ (message.getChannel(), 1);
        EXPECT_EQ (message.getNoteNumber(), 1);
        EXPECT_EQ (message.getVelocity(), 127);
    }

    // The messages are built before the counter starts, since growing the vector allocates and
    // would be counted against storeRecentMidi().
    std::vector<juce::MidiMessage> incoming;
    for (int i = 0; i < 25; ++i)
        incoming.push_back (juce::MidiMessage::controllerEvent (2, 7, i));

    // Four data bytes become six once JUCE adds the start and end bytes, against three for a
    // controller message.
    const juce::uint8 sysexData[]{0x7e, 0x01, 0x02, 0x03};
    incoming.push_back (juce::MidiMessage::createSysExMessage (sysexData, (int) sizeof (sysexData)));

    {
        gravik::test::ScopedAllocationCounter counter;
        for (const auto& message : incoming)
            shared->storeRecentMidi (message);
        EXPECT_EQ (counter.count(), 0u);
    }

    // 25 controllers wrapped once; the sysex was too long to keep and moved nothing.
    EXPECT_EQ (shared->getRecentMidiIndex(), 5);
    const auto ring = shared->getRecentMidi();
    // Controllers 20 to 24 overwrote slots 0 to 4, while slots 5 to 19 still hold values 5 to 19.
    // The write position is therefore also the place of the oldest message.
    EXPECT_EQ (ring[4].getControllerValue(), 24); // newest, just before the write position
    EXPECT_EQ (ring[5].getControllerValue(), 5);  // oldest still kept
    EXPECT_EQ (ring[0].getChannel(), 2);
}

// Covers both menu commands from listing to performing, and checks that the unknown id 205 is
// turned down at each step.
TEST_F (MySharedDataTest, CommandsOfThePluginMenus)
{
    const auto shared = MySharedData::getInstance();

    juce::Array<juce::CommandID> ids;
    shared->getAllCommands (ids);
    EXPECT_EQ (ids, (juce::Array<juce::CommandID>{204, 208}));

    // 205 lies between the two real ids but belongs to neither command, so its info must stay as
    // it was constructed, with an empty name.
    juce::ApplicationCommandInfo manage (204), download (208), other (205);
    shared->getCommandInfo (204, manage);
    shared->getCommandInfo (208, download);
    shared->getCommandInfo (205, other);
    EXPECT_EQ (manage.shortName, "Manage Plugins");
    EXPECT_EQ (manage.description, "Manage the plugin list");
    EXPECT_EQ (manage.categoryName, "General");
    EXPECT_TRUE (manage.defaultKeypresses.isEmpty());
    EXPECT_EQ (download.shortName, "Download Plugins");
    EXPECT_EQ (download.description, "");
    EXPECT_EQ (download.categoryName, "General");
    EXPECT_EQ (other.shortName, "");

    juce::String opened;
    int listShown = 0;
    // Replaces the opener with one that only records the page, so performing 208 starts no
    // browser. Its return value of true counts as success.
    shared->openWebPage = [&] (const juce::URL& page)
    {
        opened = page.toString (false);
        return true;
    };

    EXPECT_NE (shared->showPluginList, nullptr); // opens "Available Plugins" over the shared list
    // With no callback set, perform() has to report failure; calling an empty std::function would
    // throw.
    shared->showPluginList = nullptr;
    EXPECT_FALSE (shared->perform (juce::ApplicationCommandTarget::InvocationInfo (204)));
    shared->showPluginList = [&] { ++listShown; };

    EXPECT_TRUE (shared->perform (juce::ApplicationCommandTarget::InvocationInfo (204)));
    EXPECT_EQ (listShown, 1);
    EXPECT_TRUE (shared->perform (juce::ApplicationCommandTarget::InvocationInfo (208)));
    EXPECT_TRUE (opened.endsWith ("/products/"));
    EXPECT_TRUE (opened.startsWith ("https://"));
    EXPECT_FALSE (shared->perform (juce::ApplicationCommandTarget::InvocationInfo (205)));
    EXPECT_EQ (listShown, 1);

    // Registered with the shared command manager, which finds this object as their target.
    auto& manager = shared->getCommandManager();
    EXPECT_NE (manager.getCommandForID (204), nullptr);
    EXPECT_NE (manager.getCommandForID (208), nullptr);
    EXPECT_EQ (manager.getFirstCommandTarget (204), shared.get());
}

// Uses the real showPluginList callback, unlike the command test above, and so opens real windows.
TEST_F (MySharedDataTest, PluginListWindowsAreClosedWhenTheLastHolderLetsGo)
{
    gravik::test::ignoreXErrors();
    {
        const auto shared = MySharedData::getInstance();
        const juce::ApplicationCommandTarget::InvocationInfo manage (MySharedData::managePluginsCommand);
        ASSERT_TRUE (shared->perform (manage));
        // A second request opens a second window instead of reusing the first, so the release has
        // more than one window to close.
        ASSERT_TRUE (shared->perform (manage));
        EXPECT_EQ (PluginListWindow::getNumOpenWindows(), 2);
    }

    // The windows showed the list of the object that is gone: none may stay.
    EXPECT_EQ (PluginListWindow::getNumOpenWindows(), 0);
}

// Runs a table of staff lists and logged-in addresses against one shared object. The whole address
// must match, apart from upper and lower case.
TEST_F (MySharedDataTest, StaffTestComparesWholeAddressesIgnoringCase)
{
    struct Case
    {
        juce::StringArray staff;
        juce::String email; // empty: logged out
        bool expected;
    };

    const Case cases[]{
        {{}, "dj@example.com", false},
        {{}, {}, false},
        {{"boss@veltrin.example"}, "boss@veltrin.example", true},
        {{"boss@veltrin.example"}, "BOSS@Veltrin.Example", true},
        {{"boss@veltrin.example"}, "notboss@veltrin.example", false}, // no substring match
        {{"veltrin.example"}, "boss@veltrin.example", false},
        {{"boss@veltrin.example"}, "boss@veltrin.example.evil", false},
        {{""}, "", false},
        {{MySharedData::getLoggedOutEmail()}, {}, false}, // the placeholder is nobody
    };

    const auto shared = MySharedData::getInstance();

    for (const auto& c : cases)
    {
        // All cases share one object, and a logged-out case merges nothing. Without this the
        // second case would still be logged in with the address of the first.
        shared->clearUserData();
        if (c.email.isNotEmpty())
            shared->mergeUserData (juce::ValueTree ("response").setProperty ("email", c.email, nullptr));

        shared->setStaffEmails (c.staff);
        EXPECT_EQ (shared->isStaffUser(), c.expected) << c.email << " against " << c.staff.joinIntoString (",");
    }
}

// The name of a MIDI map is used as a file name, so it must not lead out of the maps folder. One
// good map inside and one readable tree outside tell a refusal from a file that is merely absent.
TEST_F (MySharedDataTest, MidiMapsAreReadOnlyFromInsideTheirFolder)
{
    const auto folder = SharedConstants::midiMapsFolder();
    ASSERT_TRUE (folder.createDirectory());

    juce::ValueTree stored ("settings");
    stored.setProperty ("pluginName", "Multi Band EQ", nullptr);
    {
        // The inner scope closes the stream, so the data is on disk before loadMidiMap() reads it.
        juce::FileOutputStream out (folder.getChildFile ("Multi Band EQ"));
        stored.writeToStream (out);
    }

    // A tree outside the folder that a crafted name could reach.
    juce::ValueTree outside ("settings");
    outside.setProperty ("pluginName", "outside", nullptr);
    {
        juce::FileOutputStream out (SharedConstants::userDataFolder().getChildFile ("escape"));
        outside.writeToStream (out);
    }

    const auto shared = MySharedData::getInstance();
    EXPECT_TRUE (shared->loadMidiMap ("Multi Band EQ").isEquivalentTo (stored));

    // Covers an empty name, parent steps, subfolders with either kind of slash, an absolute path
    // and a plain name with no file. Each gives an invalid tree, so callers have one result to
    // test for.
    for (const auto* refused : {"", "../escape", "..", "sub/escape", "sub\\..\\..\\escape", "/etc/passwd", "Missing"})
    {
        EXPECT_FALSE (shared->loadMidiMap (refused).isValid()) << refused;
    }

    // A refused name gives the default, empty File. An acceptable one gives its path even when
    // nothing is stored there: no "Gain" file was written.
    EXPECT_EQ (MySharedData::getMidiMapFile ("../escape"), juce::File());
    EXPECT_EQ (MySharedData::getMidiMapFile ("Gain"), folder.getChildFile ("Gain"));
}

TEST_F (MySharedDataTest, LegacySettingsFileMovesIntoTheDataFolderSettings)
{
    // The legacy file is the product name followed by a bare dot, with no extension after it.
    const auto legacy = SharedConstants::userDataFolder().getChildFile (MySharedData::getProductName() + ".");
    ASSERT_TRUE (legacy.getParentDirectory().createDirectory());
    ASSERT_TRUE (legacy.replaceWithText ("legacy"));

    // The move happens while the object is constructed, so the legacy file has to be in place
    // before this line.
    const auto shared = MySharedData::getInstance();
    const auto moved = SharedConstants::settingsFolder().getChildFile ("Gravik.settings");

    EXPECT_FALSE (legacy.exists());
    EXPECT_EQ (moved.loadFileAsString(), "legacy");
    EXPECT_NE (SettingsFile::getFile ("Gravik"), moved); // the settings file in use is elsewhere
    EXPECT_EQ (SettingsFile::getFile ("Gravik").getParentDirectory().getFileName(), "Settings");
    EXPECT_TRUE (SettingsFile::getFile ("Gravik").isAChildOf (folders.root));
}

// Goes through three lifetimes: the first stores a set-up, the second makes a device manager, and
// the third reads what the second saved.
TEST_F (MySharedDataTest, DeviceSetupIsStoredWhenADeviceManagerExisted)
{
    {
        const auto shared = MySharedData::getInstance();
        shared->getSettings().setValue (SettingsFile::deviceSetupKey, "<DEVICESETUP deviceType=\"old\"/>");
    }
    {
        // No device manager made: the stored set-up stays.
        const auto shared = MySharedData::getInstance();
        EXPECT_EQ (shared->getSettings().getValue (SettingsFile::deviceSetupKey), "<DEVICESETUP deviceType=\"old\"/>");
        // Called only for its side effect. The device manager is made on first request, and its
        // existence makes the release at the end of this scope write the set-up again.
        shared->getDeviceManager();
    }

    // A manager without an explicitly chosen set-up stores empty text.
    const auto shared = MySharedData::getInstance();
    // The default "absent" would come back if the key were missing, so this tells a stored empty
    // text from no entry at all.
    EXPECT_EQ (shared->getSettings().getValue (SettingsFile::deviceSetupKey, "absent"), "");
}

TEST_F (MySharedDataTest, DeviceChangeWithoutRateChangesNothing)
{
    const auto shared = MySharedData::getInstance();
    shared->setSampleRateAndBlockSize (48000.0, 128);
    const auto before = shared->getDeviceSetup();

    auto& manager = shared->getDeviceManager(); // no device open: its set-up has rate 0
    ASSERT_EQ (manager.getAudioDeviceSetup().sampleRate, 0.0);
    // Calls the listener directly, so the outcome is known at once without running the message
    // loop. Copying the manager's set-up here would replace 48000 Hz with 0.
    shared->changeListenerCallback (&manager);

    EXPECT_EQ (shared->getDeviceSetup(), before);
    EXPECT_EQ (shared->getSampleRate(), 48000.0);
    EXPECT_EQ (shared->getBlockSize(), 128);
}

// The cast proves that the default look is a StyleSheet, and the unchanged address proves that a
// further ensureStyleSheet() keeps it instead of installing another.
TEST_F (MySharedDataTest, ConstructionOnTheMessageThreadInstallsOneStyleSheet)
{
    const auto shared = MySharedData::getInstance();
    auto* look = dynamic_cast<StyleSheet*> (&juce::LookAndFeel::getDefaultLookAndFeel());
    ASSERT_NE (look, nullptr);

    MySharedData::ensureStyleSheet();
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), look);
}

// Puts a zip file into the data folder before the first instance is made, then checks the unpacked
// file, the report and that the zip is gone.
TEST_F (MySharedDataTest, DroppedPacksAreInstalledAtConstruction)
{
    const auto dataFolder = SharedConstants::userDataFolder();
    ASSERT_TRUE (dataFolder.createDirectory());

    juce::ZipFile::Builder builder;
    // The builder takes ownership of the stream. The final true makes the stream copy its 6 bytes,
    // which is needed because the temporary string dies at the end of this statement while the
    // builder reads the data only in writeToStream().
    builder.addEntry (new juce::MemoryInputStream (juce::String ("preset").toUTF8(), 6, true), 9,
                      "Presets/My Pack/Lead.fx", juce::Time::getCurrentTime());
    {
        juce::FileOutputStream out (dataFolder.getChildFile ("My Pack.zip"));
        ASSERT_TRUE (builder.writeToStream (out, nullptr));
    }

    const auto shared = MySharedData::getInstance();
    EXPECT_EQ (shared->getPackInstallReport().installed, juce::StringArray ("My Pack.zip"));
    EXPECT_TRUE (shared->getPackInstallReport().failed.isEmpty());
    EXPECT_EQ (dataFolder.getChildFile ("Presets/My Pack/Lead.fx").loadFileAsString(), "preset");
    EXPECT_FALSE (dataFolder.getChildFile ("My Pack.zip").exists());
}

TEST_F (MySharedDataTest, CrashLogOfTheCallingThreadLandsInTheDataFolder)
{
    ASSERT_TRUE (MySharedData::writeCrashLog());

    const auto log = SharedConstants::userDataFolder().getChildFile ("crashLog").loadFileAsString();
    EXPECT_TRUE (log.contains ("\r\n"));
    // Once every "\r\n" pair is removed, a remaining "\n" must have stood alone: "a\r\nb\n" would
    // become "ab\n" and fail.
    EXPECT_FALSE (log.replace ("\r\n", "").containsChar ('\n'));
}

// Chooses figures that differ from the fake device's defaults, 96000 Hz and 128 samples instead of
// 44100 and 512, so the second start can only get them from the stored set-up.
TEST_F (MySharedDataTest, ChosenAudioDeviceIsReopenedAtTheNextStart)
{
    {
        const auto shared = MySharedData::getInstance();
        auto& manager = shared->getDeviceManager();
        manager.addAudioDeviceType (std::make_unique<FakeDeviceType>()); // the only device type

        shared->initAudioDevice(); // nothing stored: the default device
        ASSERT_NE (manager.getCurrentAudioDevice(), nullptr);
        EXPECT_EQ (shared->getDeviceSetup().outputDeviceName, "Fake Device");

        auto setup = manager.getAudioDeviceSetup();
        setup.sampleRate = 96000.0;
        setup.bufferSize = 128;
        // The true marks the set-up as chosen by the user. Only then does the manager have a state
        // to store; otherwise empty text would be saved, as in the device set-up test above.
        ASSERT_TRUE (manager.setAudioDeviceSetup (setup, true).isEmpty());

        // The manager's change message brings the new figures to every reader.
        EXPECT_TRUE (gravik::test::pumpUntil ([&] { return shared->getBlockSize() == 128; }));
        EXPECT_EQ (shared->getSampleRate(), 96000.0);
    }

    // This instance lives only for this statement. It makes no device manager, so its release
    // leaves the stored set-up as it is for the start below.
    EXPECT_TRUE (MySharedData::getInstance()->getSettings().getValue (SettingsFile::deviceSetupKey).contains ("Fake"));

    const auto shared = MySharedData::getInstance();
    // The new manager knows nothing of the fake type, so it must be added before initAudioDevice()
    // looks for the stored device.
    shared->getDeviceManager().addAudioDeviceType (std::make_unique<FakeDeviceType>());
    shared->initAudioDevice();

    const auto* device = shared->getDeviceManager().getCurrentAudioDevice();
    ASSERT_NE (device, nullptr);
    EXPECT_EQ (shared->getDeviceSetup().bufferSize, 128);
    EXPECT_EQ (shared->getSampleRate(), 96000.0);
    EXPECT_EQ (shared->getBlockSize(), 128);
}

} // namespace MySharedDataTests
