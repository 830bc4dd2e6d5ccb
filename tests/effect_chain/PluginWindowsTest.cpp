/*
 * Checks the windows that show a processor's editor, the windows that show the plug-in list, and
 * the folder scan that fills such a list. A window test loads a processor into a slot, opens a
 * window for it, then changes the slot or destroys the chain and looks at what became of the
 * window. The open windows are counted by static functions, so a window left open by one step
 * would show in the counts of the next. Loads and some closings finish on the message loop, which
 * is why the tests pump it before they look. The scan tests need no chain: they work on a list,
 * the folder of test bundles and the file that records a crashed scan.
 */
#include "tests/effect_chain/HostingTestSupport.h"

#include "effect_chain/DeferredPluginDeleter.h"
#include "effect_chain/KnownPlugins.h"
#include "effect_chain/PluginListWindow.h"
#include "effect_chain/PluginWindow.h"

namespace PluginWindowsTests
{

using namespace gravik::test;

class PluginWindows : public HostingFixture
{
protected:
    void SetUp() override
    {
        HostingFixture::SetUp();
        ignoreXErrors();
    }

    /** Loads a test plug-in into a slot, then lets windows be opened on the test display. */
    juce::AudioPluginInstance& loadForWindows (int slotIndex, const juce::String& name)
    {
        // loadHosted checks its wait with EXPECT, so after a load that never arrived it still
        // returns whatever processor the slot holds.
        auto& instance = loadHosted (*chain, slotIndex, name);
        ignoreXErrors();
        return instance;
    }
};

/** The scan the list window runs, done here without its dialogs. */
juce::StringArray scanFolder (juce::KnownPluginList& list, const juce::File& folder, const juce::File& crashedRecord)
{
    // The scanner writes a bundle's path to crashedRecord before it opens the bundle and takes it
    // out afterwards, so a path that stays there names the bundle on which a scan died. The first
    // true makes the search go into subfolders.
    juce::VST3PluginFormat format;
    juce::PluginDirectoryScanner scanner (list, format, juce::FileSearchPath (folder.getFullPathName()), true,
                                          crashedRecord);
    juce::String name;
    // Each call scans one file and returns whether more are left, so the body has nothing to do.
    // The true skips files whose entry in the list is still up to date.
    while (scanner.scanNextFile (true, name))
    {
    }
    return scanner.getFailedFiles();
}

TEST_F (PluginWindows, AskingTwiceGivesOneWindowWithThePluginsOwnEditor)
{
    auto& synth = loadForWindows (0, testSynth);
    auto* slot = chain->getSlot (0);

    slot->showEditor();
    auto* first = PluginWindow::findWindowFor (synth);
    ASSERT_NE (first, nullptr);
    slot->showEditor();
    EXPECT_EQ (PluginWindow::findWindowFor (synth), first);
    // The count catches a second window that the pointer comparison alone would miss.
    EXPECT_EQ (PluginWindow::getNumOpenWindows(), 1);

    // The first check ties the content to the editor the processor itself reports as active; the
    // second rules out the generic editor, which the next test expects for a plug-in without one.
    EXPECT_EQ (first->getContentComponent(), synth.getActiveEditor());
    EXPECT_EQ (dynamic_cast<juce::GenericAudioProcessorEditor*> (first->getContentComponent()), nullptr);
    EXPECT_TRUE (first->isOnDesktop());
}

TEST_F (PluginWindows, APluginWithoutAnEditorGetsTheGenericOne)
{
    auto& gain = loadForWindows (0, testGain);
    auto* window = PluginWindow::getWindowFor (gain);
    EXPECT_NE (dynamic_cast<juce::GenericAudioProcessorEditor*> (window->getContentComponent()), nullptr);
    EXPECT_EQ (window->getName(), gain.getName());
}

TEST_F (PluginWindows, EveryWayAProcessorLeavesItsSlotClosesItsWindowFirst)
{
    // Emptying the slot.
    auto& first = loadForWindows (0, testSynth);
    PluginWindow::getWindowFor (first);
    chain->getSlot (0)->emptySlot();
    // Emptying may finish at a later turn of the message loop. The wait has to succeed before the
    // next step, or this window would be counted there too.
    ASSERT_TRUE (pumpUntil ([] { return PluginWindow::getNumOpenWindows() == 0; }));

    // Replacing it with another plug-in.
    auto& second = loadForWindows (0, testSynth);
    PluginWindow::getWindowFor (second);
    loadForWindows (0, testGain);
    // No pumping is needed here: loadForWindows has already waited until the slot holds the new
    // plug-in.
    EXPECT_EQ (PluginWindow::getNumOpenWindows(), 0);

    // Destroying the chain with a built-in's window open.
    loadGain (*chain, 1, 0.0f);
    PluginWindow::getWindowFor (*chain->getSlotProcessor (1));
    PluginWindow::getWindowFor (*chain->getSlotProcessor (0));
    // One window for the built-in in slot 1 and one for the test gain that the step before left in
    // slot 0.
    EXPECT_EQ (PluginWindow::getNumOpenWindows(), 2);
    chain.reset();
    // Checked without pumping, so the windows must be gone by the time the chain's destructor
    // returns.
    EXPECT_EQ (PluginWindow::getNumOpenWindows(), 0);

    // The hosted instances themselves go at a later turn of the event loop than their windows.
    EXPECT_TRUE (pumpUntil ([] { return DeferredPluginDeleter::getNumPending() == 0; }));
}

TEST_F (PluginWindows, AFailedLoadLeavesTheHostedPluginWithItsWindowAndItsMirror)
{
    auto& synth = loadForWindows (0, testSynth);
    auto* window = PluginWindow::getWindowFor (synth);

    chain->getSlot (0)->setDescription (knownBroken(), true);
    ASSERT_TRUE (pumpUntil ([this] { return shownErrors.size() == 1; }));
    // Lets anything still queued after the error was shown run first, so the checks see the
    // settled state.
    pumpMessages (20);

    EXPECT_EQ (chain->getSlotProcessor (0), &synth);
    EXPECT_EQ (PluginWindow::findWindowFor (synth), window);
    EXPECT_EQ (PluginWindow::getNumOpenWindows(), 1);

    // Still mirrored both ways: a change inside the plug-in reaches its entry, the entry's reaches it.
    auto* level = chain->getSlot (0)->getEffect().getParamAt (0);
    // The two directions use different values: after 0.2 has arrived in the entry, the plug-in can
    // only reach 0.7 through the entry's change.
    synth.getParameters()[0]->setValueNotifyingHost (0.2f);
    EXPECT_TRUE (pumpUntil ([level] { return std::abs (level->getNormalisedValue() - 0.2f) < 1.0e-4f; }));
    level->setValueNotifying (0.7f, true, 0.0);
    EXPECT_TRUE (pumpUntil ([&synth] { return std::abs (synth.getParameters()[0]->getValue() - 0.7f) < 1.0e-4f; }));
}

TEST_F (PluginWindows, ListWindowsShowTheSharedListAndAreAllClosedTogether)
{
    auto& services = *ProcessorServices::getShared();
    juce::AudioPluginFormatManager formats;
    // The format manager takes ownership of the format.
    formats.addFormat (new juce::VST3PluginFormat());

    auto* first = PluginListWindow::open (formats, services.getKnownPluginList());
    auto* second = PluginListWindow::open (formats, services.getKnownPluginList());
    // A processor has one window however often it is asked for, but each call here opens another.
    EXPECT_NE (first, second);
    EXPECT_EQ (first->getName(), "Available Plugins");
    EXPECT_EQ (PluginListWindow::getNumOpenWindows(), 2);

    // A plug-in the list learns of shows in both.
    known (testGain);
    ignoreXErrors();
    // The list announces a change through an asynchronous message, so the tables follow only once
    // the loop has run.
    pumpMessages (50);
    for (auto* window : {first, second})
    {
        auto& table = *window->getListComponent().getTableListBox().getModel();
        // JUCE's table model also gives blacklisted files a row, so the two numbers agree only
        // while the shared list has none.
        EXPECT_EQ (table.getNumRows(), services.getKnownPluginList().getNumTypes());
    }

    // Closes the windows while formats, a local of this test that they were opened with, still
    // exists.
    PluginListWindow::closeAll();
    EXPECT_EQ (PluginListWindow::getNumOpenWindows(), 0);
}

TEST (PluginScan, FindsTheTestPluginsRecordsTheBrokenOneAndRoundTripsThroughTheListFile)
{
    TempDataRoot dataRoot;
    for (const auto* name : {testGain, testSynth, testSixOut})
        pinModule (name);

    juce::KnownPluginList list;
    const auto failed = scanFolder (list, testVst3Folder(), KnownPlugins::getCrashedPluginsFile());

    juce::StringArray names;
    for (const auto& type : list.getTypes())
        names.add (type.name);
    // The order in which a scan finds the bundles is not fixed here, so the names are sorted,
    // ignoring case: "Six Out" comes before "Synth".
    names.sort (true);
    EXPECT_EQ (names, juce::StringArray ({testGain, testSixOut, testSynth}));
    // The broken bundle yields no type, which is what makes the scanner report it as failed.
    EXPECT_EQ (failed, juce::StringArray (testBundle (testBroken).getFullPathName()));
    EXPECT_FALSE (KnownPlugins::getCrashedPluginsFile().existsAsFile()); // nothing crashed

    const auto file = dataRoot.user ("plugins.xml");
    ASSERT_TRUE (KnownPlugins::save (list, file));
    juce::KnownPluginList reloaded;
    KnownPlugins::load (reloaded, file);
    for (const auto& type : list.getTypes())
    {
        // Looked up one by one because load also adds the built-ins, so the two lists are not
        // equal as a whole. The result is null for an unknown identifier, hence the ASSERT before
        // it is used.
        const auto again = reloaded.getTypeForIdentifierString (type.createIdentifierString());
        ASSERT_NE (again, nullptr) << type.name;
        EXPECT_EQ (again->isInstrument, type.isInstrument);
        EXPECT_EQ (again->numOutputChannels, type.numOutputChannels);
    }
}

TEST (PluginScan, APluginThatCrashedOrHungAScanIsRecordedAsFailedAtTheNextStart)
{
    TempDataRoot dataRoot;

    // What a scan that died on the bundle leaves behind: the file it was reading.
    const auto victim = testBundle (testGain).getFullPathName();
    KnownPlugins::getCrashedPluginsFile().getParentDirectory().createDirectory();
    ASSERT_TRUE (KnownPlugins::getCrashedPluginsFile().replaceWithText (victim));

    juce::KnownPluginList list;
    // This test has not saved a list yet, so the blacklisted path must come from the crash record.
    KnownPlugins::load (list, dataRoot.user ("plugins.xml"));
    EXPECT_TRUE (list.getBlacklistedFiles().contains (victim));

    // The record is kept with the list, and the next scan does not open the bundle again.
    const auto file = dataRoot.user ("plugins.xml");
    ASSERT_TRUE (KnownPlugins::save (list, file));
    // With the record gone, the reloaded list can know the path only from the saved file.
    KnownPlugins::getCrashedPluginsFile().deleteFile();
    juce::KnownPluginList reloaded;
    KnownPlugins::load (reloaded, file);
    EXPECT_TRUE (reloaded.getBlacklistedFiles().contains (victim));

    // The gain's module is left out, since the scan is expected to pass over that bundle.
    for (const auto* name : {testSynth, testSixOut})
        pinModule (name);
    scanFolder (reloaded, testVst3Folder(), KnownPlugins::getCrashedPluginsFile());
    // The list also holds the built-in "Gain", whose name differs from the test plug-in's, so it
    // does not trip this check.
    for (const auto& type : reloaded.getTypes())
        EXPECT_NE (type.name, testGain);
}

TEST_F (PluginWindows, EmptyingOrDestroyingTheSlotClosesABuiltInsWindowFirst)
{
    loadGain (*chain, 0, 0.0f);
    PluginWindow::getWindowFor (*chain->getSlotProcessor (0));
    chain->getSlot (0)->emptySlot();
    ASSERT_TRUE (pumpUntil ([] { return PluginWindow::getNumOpenWindows() == 0; }));

    loadGain (*chain, 1, 0.0f);
    PluginWindow::getWindowFor (*chain->getSlotProcessor (1));
    EXPECT_EQ (PluginWindow::getNumOpenWindows(), 1);
    chain.reset();
    // Slot 0 was emptied above with a wait; here the window has to be gone as soon as the chain
    // is.
    EXPECT_EQ (PluginWindow::getNumOpenWindows(), 0);
}

} // namespace PluginWindowsTests
