/*
 * Follows the settings an instance keeps outside the host's state, such as favourites,
 * arm-to-record and MIDI mappings. A top-level processor loads them from a file named after it and
 * writes them back when it is destroyed, so the tests use inner scopes to force a save and then
 * look at the file or at a second instance. Other cases interrupt the load with a host restore or
 * a deletion, or put a folder or an unusable name in the file's place.
 */
#include "TestProcessor.h"

#include "parameters/MidiMapping.h"
#include "plugin_base/InstanceSettingsFile.h"

#include <gtest/gtest.h>

#include <atomic>

namespace InstanceSettingsTests
{

using namespace gravik::test;

class InstanceSettingsTest : public ::testing::Test
{
protected:
    // Worked out at each call and named exactly like the processor, space included, unlike the
    // state id.
    juce::File settingsFile() const { return SharedConstants::midiMapsFolder().getChildFile ("Test Gain 5"); }

    /** A top-level processor that leaves settings behind: arm-to-record, a favourite, Live, an
        inverted and a learnt parameter. */
    void storeSettings()
    {
        // A local on purpose: its destruction at the end of the function is what writes the file.
        TestProcessor first;
        first.setArmToRecord (true);
        first.makeTopLevel();
        first.getFavorites().set (0, "Warm");
        first.setLive (true);
        first.param (0).setInverted (true);
        first.param (1).addMapping (MidiMapping (juce::MidiMessage::controllerEvent (1, 21, 0), {}));
    }

    TempDataRoot roots;
};

TEST_F (InstanceSettingsTest, WithoutAFileTheyStartFreshAndTheNextSaveWritesOneNamedAfterTheProcessor)
{
    {
        TestProcessor processor;
        processor.setArmToRecord (true);
        processor.makeTopLevel();

        EXPECT_TRUE (processor.isArmedToRecord()) << "keeps its value";
        EXPECT_EQ (processor.getFavorites().size(), InternalPlugin::numFavorites);
        for (const auto& favourite : processor.getFavorites())
            EXPECT_TRUE (favourite.isEmpty());
        // Loading must not create a file. It appears only when the scope below closes and the
        // processor goes.
        EXPECT_FALSE (settingsFile().exists());
    }

    EXPECT_TRUE (settingsFile().existsAsFile());
}

TEST_F (InstanceSettingsTest, SettingsOfOneInstanceComeBackInTheNext)
{
    // The processor that stored the settings is gone when this returns, so what the next one shows
    // can come from the file alone.
    storeSettings();

    TestProcessor next;
    next.makeTopLevel();
    EXPECT_TRUE (next.isArmedToRecord());
    EXPECT_EQ (next.getFavorites()[0], "Warm");
    EXPECT_EQ (next.getLiveParam().getPlainValue(), 1.0f);
    EXPECT_TRUE (next.param (0).isInverted());
    EXPECT_TRUE (next.param (1).isMapped());
    EXPECT_EQ (next.getSettingsTree()["pluginName"].toString(), "Test Gain 5");
}

TEST_F (InstanceSettingsTest, InnerProcessorsNeitherLoadNorStoreThem)
{
    storeSettings();
    const auto before = settingsFile().getLastModificationTime();

    {
        TestProcessor inner;
        // Goes through loading without ever becoming top-level, which is the difference under
        // test.
        inner.markLoaded();
        pumpMessages (50);
        EXPECT_FALSE (inner.isArmedToRecord());
        EXPECT_FALSE (inner.getSettingsTree().hasProperty ("pluginName"));
    }

    // Compared after the inner processor's scope has closed, so a save from its destructor would
    // show here too.
    EXPECT_EQ (settingsFile().getLastModificationTime(), before);
}

TEST_F (InstanceSettingsTest, AHostRestoreThatInterruptsTheirLoadingLoadsThemAfterTheRestore)
{
    storeSettings();

    TestProcessor source;
    source.param (2).setPlainValue (0.3f);
    const auto block = hostBlockOf (source);

    TestProcessor restored;
    std::atomic<int> settingsRuns{0};
    // Counts the loads and slows down only the first, for 2.5 seconds at most; the repeated load
    // goes straight through.
    restored.instanceSettingsHook = [&settingsRuns]
    {
        // The first load is slow enough for the host's restore to arrive in the middle of it.
        if (++settingsRuns == 1)
            for (int i = 0; i < 500 && !juce::Thread::currentThreadShouldExit(); ++i)
                juce::Thread::sleep (5);
    };

    // The other tests read the settings right after makeTopLevel. Here the load has to be still
    // running when the host's block arrives, so just the creation is started.
    restored.createEffectsHost();
    ASSERT_TRUE (pumpUntil ([&settingsRuns] { return settingsRuns.load() == 1; }));
    restored.setStateInformation (block.getData(), (int) block.getSize());

    // A count of two shows that the interrupted load was started again; not being busy shows that
    // the repeat and the restore are both over.
    ASSERT_TRUE (pumpUntil ([&] { return settingsRuns.load() == 2 && !restored.isBusy(); }));
    // Both sources must survive: the parameter value comes from the host's block, the lines after
    // it from the settings file.
    EXPECT_NEAR (restored.param (2).getPlainValue(), 0.3f, 1.0e-6f);
    EXPECT_TRUE (restored.isArmedToRecord());
    EXPECT_EQ (restored.getFavorites()[0], "Warm");
    EXPECT_TRUE (restored.param (1).isMapped());
}

TEST_F (InstanceSettingsTest, AFolderWhereTheFileGoesIsLeftAlone)
{
    // A folder now has the very name that the settings file would get.
    const auto folder = settingsFile();
    ASSERT_TRUE (folder.createDirectory());
    // Content that would be lost if a save deleted the folder to make room for its file.
    ASSERT_TRUE (folder.getChildFile ("keep.txt").replaceWithText ("user data"));

    {
        TestProcessor processor;
        processor.makeTopLevel();
        processor.getFavorites().set (1, "Dark");
    }

    EXPECT_TRUE (folder.isDirectory());
    EXPECT_EQ (folder.getChildFile ("keep.txt").loadFileAsString(), "user data");
}

TEST_F (InstanceSettingsTest, NamesThatAreNotOneFileInTheFolderAreRefused)
{
    juce::ValueTree settings ("settings");
    // An empty name, steps to the parent folder and both kinds of separator: none of these names a
    // single file inside the folder.
    for (const auto* name : {"", "../escape", "a/b", "..", "x\\y"})
    {
        EXPECT_FALSE (InstanceSettingsFile::save (settings, name)) << name;
        // A refused name yields the empty file object, so the caller gets no path to write to.
        EXPECT_EQ (InstanceSettingsFile::fileFor (name), juce::File()) << name;
    }

    // A space is allowed. This also shows that the refusals above are due to the names and not to
    // the tree.
    ASSERT_TRUE (InstanceSettingsFile::save (settings, "KW Gravik"));
    EXPECT_TRUE (InstanceSettingsFile::load ("KW Gravik").hasType ("settings"));
}

// Hosts and validators make and delete an instance within one call on the message thread: its
// settings load then still waits for that thread, with the user's settings read but not taken in.
TEST_F (InstanceSettingsTest, AnInstanceDeletedWhileTheyLoadLeavesTheFileAsItWas)
{
    storeSettings();
    juce::MemoryBlock before;
    // The content is kept, not the time stamp, because the test is about what the file says after
    // the deletion.
    ASSERT_TRUE (settingsFile().loadFileAsData (before));

    {
        TestProcessor processor;
        processor.createEffectsHost();

        // Without pumping: the load reads the file, then waits for this thread.
        const auto deadline = juce::Time::getMillisecondCounter() + 10000;
        // Yields instead of pumping: one served message could let the load finish, and the
        // half-way state would be lost. The deadline of ten seconds bounds the loop.
        while (!processor.getSettingsTree().hasProperty ("pluginName")
               && juce::Time::getMillisecondCounter() < deadline)
            juce::Thread::yield();
        ASSERT_TRUE (processor.getSettingsTree().hasProperty ("pluginName"));
        // The settings tree is filled but the instance has not taken it over, so its favourites
        // and parameters are still fresh. Saving those would wipe the user's settings.
        EXPECT_FALSE (processor.areInstanceSettingsLoaded());
    }

    juce::MemoryBlock after;
    ASSERT_TRUE (settingsFile().loadFileAsData (after));
    EXPECT_EQ (after, before);

    // A last look from the user's side: the next instance still finds the stored values.
    TestProcessor next;
    next.makeTopLevel();
    EXPECT_EQ (next.getFavorites()[0], "Warm");
    EXPECT_EQ (next.getLiveParam().getPlainValue(), 1.0f);
    EXPECT_TRUE (next.param (0).isInverted());
}
} // namespace InstanceSettingsTests
