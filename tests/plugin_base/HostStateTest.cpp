/*
 * Takes processor states through a full round trip: a source processor is given values, saved as a
 * block, and the block is handed to another processor whose values are then compared. Taking a
 * state starts an apply run on another thread, which also needs the message thread, so a test has
 * to pump messages until the run is over before it reads the outcome. Several tests stop that run
 * half-way with a hook, in order to save, replace the state, process audio or destroy the
 * processor at a known moment. The remaining ones cover the dirty mark, session data, damaged
 * input and calls from a foreign thread.
 */
#include "TestProcessor.h"

#include "plugin_base/AudioNode.h"
#include "plugin_base/PlugLoadSave.h"
#include "plugin_base/StateBlockCoding.h"
#include "tests/support/SignalGenerators.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace HostStateTests
{

using namespace gravik::test;

class HostStateTest : public ::testing::Test
{
protected:
    /** Gives a processor values that differ from every default. */
    static void setDistinctValues (TestProcessor& processor)
    {
        processor.param (0).setPlainValue (0.3f);
        processor.param (1).setPlainValue (0.7f);
        processor.param (2).setPlainValue (0.9f);
        processor.getAudioNode().getVolumeParam().setPlainValue (-12.0f);
        processor.getAudioNode().getMuteParam().setPlainValue (1.0f);
    }

    // Counterpart of setDistinctValues: the figures in both must be changed together.
    static void expectDistinctValues (TestProcessor& processor)
    {
        EXPECT_NEAR (processor.param (0).getPlainValue(), 0.3f, 1.0e-6f);
        EXPECT_NEAR (processor.param (1).getPlainValue(), 0.7f, 1.0e-6f);
        EXPECT_NEAR (processor.param (2).getPlainValue(), 0.9f, 1.0e-6f);
        // The tolerance is wider than for the other parameters because the value is larger and
        // covers a range in decibels.
        EXPECT_NEAR (processor.getAudioNode().getVolumeParam().getPlainValue(), -12.0f, 1.0e-4f);
        EXPECT_EQ (processor.getAudioNode().getMuteParam().getPlainValue(), 1.0f);
    }

    /** Hands the processor a host block whose first parameter is at value and waits for the run. */
    static bool applyFirstParameter (TestProcessor& processor, float value)
    {
        TestProcessor source;
        source.param (0).setPlainValue (value);
        // The block holds the saved bytes on its own and stays alive until the wait below has
        // ended.
        const auto block = hostBlockOf (source);
        processor.setStateInformation (block.getData(), (int) block.getSize());
        return waitForApply (processor);
    }

    TempDataRoot roots;
};

TEST_F (HostStateTest, HostBlockRestoresEveryParameterOnAFreshInstanceAfterTheApplyRun)
{
    TestProcessor source;
    setDistinctValues (source);
    const auto block = hostBlockOf (source);

    // The binary block is a plain serialised value tree. Its type is the processor's name with the
    // space taken out, \"Test Gain 5\" becoming \"TestGain5\".
    const auto tree = juce::ValueTree::readFromData (block.getData(), block.getSize());
    EXPECT_EQ (tree.getType().toString(), "TestGain5");
    EXPECT_TRUE (tree.getChildWithName ("session").isValid());

    TestProcessor restored;
    restored.setStateInformation (block.getData(), (int) block.getSize());
    // Nothing has been pumped since the block was handed over, so the parameter must still show
    // its default.
    EXPECT_EQ (restored.param (0).getPlainValue(), 0.0f) << "parameters change only in the apply run";

    // A host that saves before the run has applied the block gets that block back, not the values
    // still in force; and once applied, its own values.
    for (const bool applied : {false, true})
    {
        SCOPED_TRACE (applied ? "after the apply run" : "before the apply run");
        if (applied)
            ASSERT_TRUE (waitForApply (restored));

        TestProcessor copy;
        // Saved before this pass pumps for the copy. In the first pass the apply run of restored
        // therefore has had no chance to change its parameters yet.
        const auto saved = hostBlockOf (restored);
        copy.setStateInformation (saved.getData(), (int) saved.getSize());
        ASSERT_TRUE (waitForApply (copy));
        expectDistinctValues (copy);
    }

    expectDistinctValues (restored);
    EXPECT_FALSE (restored.isDirty());
}

// A host reads the parameters back when its state call returns and takes what it hears of them
// later for edits, which it sends back at its next block. The top-level processor therefore holds a
// host block's values (meta-parameters too) when the call returns, and neither that step nor the
// apply run announces them afterwards: a late announcement would overwrite a newer state.
TEST_F (HostStateTest, TopLevelTakesAHostBlocksParametersAtOnceAndAnnouncesNoneOfThemLater)
{
    struct Announcements : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float) override { ++count; }
        void parameterGestureChanged (int, bool) override {}
        // Atomic because a listener may be called on a thread other than the one that reads the
        // count.
        std::atomic<int> count{0};
    };

    TestProcessor source;
    source.param (0).setPlainValue (0.3f);
    source.param (1).setPlainValue (0.7f);
    source.param (2).setPlainValue (0.9f);
    const auto block = hostBlockOf (source);

    TestProcessor processor;
    processor.makeTopLevel();
    processor.param (1).setMeta (true);
    // Becoming top-level starts work of its own. It has to end, and its announcements have to
    // drain, before the listeners are added, or they would be counted as the host block's.
    ASSERT_TRUE (waitUntilIdle (processor));
    pumpMessages (60);

    Announcements heard;
    for (int i = 0; i < 3; ++i)
        processor.param (i).addListener (&heard);

    processor.setStateInformation (block.getData(), (int) block.getSize());
    // Read straight after the call, with no pumping between: these values cannot come from the
    // apply run.
    EXPECT_NEAR (processor.param (0).getPlainValue(), 0.3f, 1.0e-6f);
    EXPECT_NEAR (processor.param (1).getPlainValue(), 0.7f, 1.0e-6f) << "a meta-parameter";
    EXPECT_NEAR (processor.param (2).getPlainValue(), 0.9f, 1.0e-6f);

    ASSERT_TRUE (waitForApply (processor));
    // Gives delayed announcements time to arrive; without it the zero below would be read too
    // early to mean anything.
    pumpMessages (100);
    EXPECT_EQ (heard.count.load(), 0);
    EXPECT_NEAR (processor.param (0).getPlainValue(), 0.3f, 1.0e-6f);

    // An edit afterwards is announced as before.
    processor.param (0).setValueNotifying (0.5f, true, 0.0);
    // Also shows that the listener was connected throughout, since a deaf one would have passed
    // the zero count above.
    EXPECT_TRUE (pumpUntil ([&] { return heard.count.load() > 0; }, 1000));

    // The listener is declared after the processor and so is destroyed before it. It must be taken
    // off first, or the parameters would keep a pointer to a dead object.
    for (int i = 0; i < 3; ++i)
        processor.param (i).removeListener (&heard);
}

TEST_F (HostStateTest, LegacyXmlBlockAppliesLikeTheBinaryOne)
{
    TestProcessor source;
    setDistinctValues (source);

    juce::MemoryBlock legacy;
    // Wraps the same tree, session included, as XML text behind the framework's binary header, the
    // form that the legacy path reads.
    juce::AudioProcessor::copyXmlToBinary (*source.createStateTree (true).createXml(), legacy);
    // Guards the test itself: without the legacy header the block would take another path and the
    // rest would prove nothing about this one.
    ASSERT_TRUE (StateBlockCoding::hasLegacyHeader (legacy.getData(), (int) legacy.getSize()));

    TestProcessor restored;
    restored.setStateInformation (legacy.getData(), (int) legacy.getSize());
    ASSERT_TRUE (waitForApply (restored));
    expectDistinctValues (restored);
}

TEST_F (HostStateTest, SessionParametersApplyOnlyFromAHostBlock)
{
    TestProcessor source;
    // The save class belongs to the parameter, not to the block, so it is set here and again on
    // each processor that receives the block.
    source.param (2).setSaveClass (1);
    source.param (2).setPlainValue (0.9f);
    source.param (0).setPlainValue (0.3f);
    const auto block = hostBlockOf (source);

    EXPECT_FALSE (source.createStateTree (false).getChildWithName ("Param2").isValid())
        << "a tree without session leaves session parameters out";

    struct Case
    {
        bool fromHost;
        float expectedSessionValue;
    };

    // Both passes load the very same block; the flag alone decides. From a host parameter 2
    // becomes 0.9, from a preset it stays at its default of 0.0.
    for (const auto& c : {Case{true, 0.9f}, Case{false, 0.0f}})
    {
        SCOPED_TRACE (c.fromHost ? "host block" : "preset block");
        TestProcessor restored;
        restored.param (2).setSaveClass (1);
        restored.loadState (block.getData(), (int) block.getSize(), c.fromHost);
        ASSERT_TRUE (waitForApply (restored));

        EXPECT_NEAR (restored.param (0).getPlainValue(), 0.3f, 1.0e-6f);
        EXPECT_NEAR (restored.param (2).getPlainValue(), c.expectedSessionValue, 1.0e-6f);
        // Without a host the session child must also be gone from the tree the processor keeps,
        // not merely ignored.
        EXPECT_EQ (restored.getStateTree().getChildWithName ("session").isValid(), c.fromHost);
    }
}

TEST_F (HostStateTest, EnabledIsAppliedToInnerProcessorsButNotToTheTopLevelOne)
{
    TestProcessor source;
    source.getEnabledParam().setPlainValue (0.0f);
    const auto block = hostBlockOf (source);

    for (const bool topLevel : {false, true})
    {
        SCOPED_TRACE (topLevel ? "top-level" : "inner");
        TestProcessor restored;
        if (topLevel)
            restored.makeTopLevel();

        restored.setStateInformation (block.getData(), (int) block.getSize());
        ASSERT_TRUE (waitForApply (restored));
        // Both receive a block that says 0: the inner processor takes it, while the top-level one
        // keeps its 1.
        EXPECT_EQ (restored.getEnabledParam().getPlainValue(), topLevel ? 1.0f : 0.0f);
    }
}

TEST_F (HostStateTest, EmptyOrDamagedBlocksChangeNoParameter)
{
    // An empty block, a legacy header over broken XML, and loose bytes.
    const juce::uint8 garbage[] = {0x56, 0x43, 0x32, 0x21, 0x05, 0, 0, 0, '<', 'x', '/'};
    // The third block starts after the first eight bytes and so consists of three characters of
    // text with no header in front.
    const juce::MemoryBlock blocks[] = {{}, {garbage, sizeof (garbage)}, {garbage + 8, 3}};

    for (const auto& block : blocks)
    {
        TestProcessor restored;
        // Neither the default nor a value from a block, so a reset to defaults would be noticed as
        // well as a wrong load.
        restored.param (0).setPlainValue (0.4f);
        restored.setStateInformation (block.getData(), (int) block.getSize());
        pumpMessages (50);

        // The arrival is recorded even when nothing in the block could be used.
        EXPECT_TRUE (restored.hasReceivedState());
        EXPECT_GT (restored.getLastStateLoadTime(), 0);
        EXPECT_FLOAT_EQ (restored.param (0).getPlainValue(), 0.4f);
    }
}

TEST_F (HostStateTest, ATreeOfPropertiesOnlyChangesNoParameterAndLeavesTheDirtyMark)
{
    TestProcessor restored;
    restored.param (0).setPlainValue (0.4f);
    // Set beforehand, so that a run which treated this tree as a loaded state and cleared the mark
    // would be found out.
    restored.setDirty (true);

    juce::ValueTree onlyProperties ("TestGain5");
    onlyProperties.setProperty ("name", "Bright", nullptr);
    restored.applyStateTree (onlyProperties, true);
    pumpMessages (100);

    EXPECT_FLOAT_EQ (restored.param (0).getPlainValue(), 0.4f);
    EXPECT_TRUE (restored.isDirty());
}

TEST_F (HostStateTest, TopLevelAsksForThePresetRecordWhenTheVersionDiffers)
{
    struct Case
    {
        juce::var version;
        int requests;
    };

    // The version may arrive as a number or as text and 8.29 must match in both forms. A missing
    // one counts as different, just as 8.2 does.
    const Case cases[] = {{juce::var(), 1}, {8.2, 1}, {8.29, 0}, {"8.29", 0}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.version.toString());
        TestProcessor restored;
        restored.makeTopLevel();

        juce::ValueTree tree ("TestGain5");
        if (!c.version.isVoid())
            tree.setProperty ("product_version", c.version, nullptr);
        restored.applyStateTree (tree, true);
        // Read without pumping, so the request has to be made within the call itself.
        EXPECT_EQ (restored.presetRecordRequests, c.requests);
    }
}

TEST_F (HostStateTest, ASecondStateDuringARunWinsAndTheLockIsReleased)
{
    TestProcessor source;
    source.param (0).setPlainValue (0.2f);
    const auto first = hostBlockOf (source);
    source.param (0).setPlainValue (0.8f);
    const auto second = hostBlockOf (source);

    TestProcessor restored;
    std::atomic<int> runsEntered{0};
    std::atomic<bool> cancelledCooperatively{false};
    restored.extraStateHook = [&] (juce::ValueTree)
    {
        // A slow subclass step that checks between its pieces whether it must end.
        if (++runsEntered == 1)
        {
            // Lasts two seconds at most (400 times 5 ms). If nobody asks the run to stop, the loop
            // ends by itself and the flag below stays false.
            for (int i = 0; i < 400 && !juce::Thread::currentThreadShouldExit(); ++i)
                juce::Thread::sleep (5);
            cancelledCooperatively = juce::Thread::currentThreadShouldExit();
        }
    };

    restored.setStateInformation (first.getData(), (int) first.getSize());
    // The second state must arrive while the first run is inside the hook; sent earlier, it might
    // replace the first before that had begun.
    ASSERT_TRUE (pumpUntil ([&] { return runsEntered.load() == 1; }));

    restored.setStateInformation (second.getData(), (int) second.getSize());
    // The hook refers to locals declared after the processor, which are destroyed before it.
    // Waiting here ends the runs while those locals still exist.
    ASSERT_TRUE (waitForApply (restored));

    EXPECT_TRUE (cancelledCooperatively.load());
    // Two entries: the cancelled run and its successor. A third would mean that a state had been
    // applied twice.
    EXPECT_EQ (runsEntered.load(), 2);
    EXPECT_NEAR (restored.param (0).getPlainValue(), 0.8f, 1.0e-6f);

    // The lock can be taken again by a thread that owns it, but this thread holds it nowhere else
    // here. Getting it therefore shows that the run's thread has let go.
    const juce::ScopedTryLock probe (restored.getPluginLock());
    EXPECT_TRUE (probe.isLocked());
}

TEST_F (HostStateTest, TheOutputIsSilentWhileAnApplyRunHoldsTheProcessorBusy)
{
    FixedPlayHead playHead;
    TestProcessor restored;
    prepareForHost (restored, playHead);

    juce::WaitableEvent release;
    // Holds the run in its middle until the test signals; the limit of five seconds keeps a failed
    // test from hanging.
    restored.extraStateHook = [&release] (juce::ValueTree) { release.wait (5000); };

    // Processes one block of 0.5 with a note in it and returns the peak of the first channel and
    // the number of MIDI events left.
    auto run = [&restored]
    {
        auto block = signals::dc (512, 2, 0.5f);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90), 0);
        restored.processBlock (block, midi);
        return std::make_pair (measure::peak (block, 0), midi.getNumEvents());
    };

    TestProcessor source;
    const auto block = hostBlockOf (source);
    restored.setStateInformation (block.getData(), (int) block.getSize());
    ASSERT_TRUE (pumpUntil ([&restored] { return restored.isBusyLoading(); }));

    EXPECT_EQ (run(), std::make_pair (0.0, 0)) << "silence and no MIDI while busy";

    release.signal();
    ASSERT_TRUE (waitForApply (restored));
    // Once the run is over the input passes unchanged. Asking for exactly 0.5 also rules out a
    // leftover fade or gain.
    EXPECT_EQ (run().first, 0.5);
}

TEST_F (HostStateTest, InnerProcessorStatesNestWithoutSessionAndRestore)
{
    TestProcessor inner;
    inner.param (1).setPlainValue (0.6f);

    juce::ValueTree outer ("Outer");
    // A child that is already there, so that finding the state at index 0 proves it was put in
    // front rather than appended.
    outer.appendChild (juce::ValueTree ("Other"), nullptr);
    InternalPlugin::copyStateTo (inner, outer);

    const auto stored = outer.getChild (0);
    EXPECT_EQ (stored.getType().toString(), "TestGain5") << "inserted as the first child";
    EXPECT_FALSE (stored.getChildWithName ("session").isValid());

    TestProcessor restoredInner;
    // Gets the whole outer tree, the unrelated child included, and has to find its own state among
    // the children.
    restoredInner.restoreStateFrom (outer);
    ASSERT_TRUE (waitForApply (restoredInner));
    EXPECT_NEAR (restoredInner.param (1).getPlainValue(), 0.6f, 1.0e-6f);
}

TEST_F (HostStateTest, ChangingAParameterMarksTheStateDirtyUnlessItIsAMetaParameter)
{
    TestProcessor processor;
    processor.param (1).setMeta (true);
    TestProcessor source;
    source.param (0).setPlainValue (0.3f);
    source.param (2).setPlainValue (0.6f);
    const auto block = hostBlockOf (source);
    processor.setStateInformation (block.getData(), (int) block.getSize());
    ASSERT_TRUE (waitForApply (processor));

    // Reports of the run's changes reach the host with a delay; the pause lets them come in before
    // the mark is read.
    pumpMessages (100);
    EXPECT_FALSE (processor.isDirty()) << "the run's own changes, reported to the host later, mark nothing";

    processor.param (1).setValueNotifying (0.5f, true, 0.0);
    pumpMessages (60);
    EXPECT_FALSE (processor.isDirty()) << "a meta-parameter";

    processor.param (0).setValueNotifying (0.5f, true, 0.0);
    pumpMessages (60);
    // The same edit that left the mark alone on the meta-parameter must set it on an ordinary one.
    EXPECT_TRUE (processor.isDirty());
}

TEST_F (HostStateTest, AnEditBackToAnAppliedValueCountsOnceASaveMarkedTheStateClean)
{
    TestProcessor processor;
    ASSERT_TRUE (applyFirstParameter (processor, 0.3f));

    processor.param (0).setValueNotifying (0.5f, true, 0.0);
    // The first edit's report must have arrived before the mark is cleared. A late one would set
    // it again and make the final check pass for the wrong reason.
    ASSERT_TRUE (pumpUntil ([&] { return processor.isDirty(); }, 1000));

    processor.setDirty (false); // what a save does
    // The value is the one the run applied, so a filter comparing values alone would take this
    // edit for the run's own echo.
    processor.param (0).setValueNotifying (0.3f, true, 0.0);
    EXPECT_TRUE (pumpUntil ([&] { return processor.isDirty(); }, 1000))
        << "an edit back to the applied value after a save was taken for the apply run's echo";
}

TEST_F (HostStateTest, TheApplyRunEchoFilterExpires)
{
    TestProcessor processor;
    ASSERT_TRUE (applyFirstParameter (processor, 0.3f));

    // Long after the run, a host writing the applied value is an edit, not the run's echo.
    juce::Thread::sleep (1200);
    // The parameter already holds 0.3, so nothing but the time that has passed tells this write
    // from an echo.
    processor.param (0).setValueNotifying (0.3f, true, 0.0);
    EXPECT_TRUE (pumpUntil ([&] { return processor.isDirty(); }, 1000)) << "the echo filter never expired";
}

TEST_F (HostStateTest, DestroyingAProcessorDuringAnApplyRunEndsTheRunBeforeItsMembersGo)
{
    TestProcessor source;
    const auto block = hostBlockOf (source);

    // Held by pointer so that the test can choose the moment of destruction.
    auto restored = std::make_unique<TestProcessor>();
    std::atomic<bool> entered{false};
    // Captures the bare address: the hook must not go through the unique_ptr, which reset() is
    // changing while the run still uses the object.
    restored->extraStateHook = [&entered, owner = restored.get()] (juce::ValueTree)
    {
        entered = true;

        // Keeps reading the subclass's own members until asked to end.
        for (int i = 0; i < 400 && !juce::Thread::currentThreadShouldExit(); ++i)
        {
            // This member belongs to the subclass, and members of a subclass are gone before the
            // base destructor starts. A run stopped only in the base would still be reading it
            // then.
            juce::ignoreUnused (owner->loadedPresets.size());
            juce::Thread::sleep (2);
        }

        juce::ignoreUnused (owner->loadedPresets.size());
    };

    restored->setStateInformation (block.getData(), (int) block.getSize());
    ASSERT_TRUE (pumpUntil ([&] { return entered.load(); }));
    // The run is in its loop at this point and would stay there for at least 800 ms unless asked
    // to end, so the destructor has to stop it and wait.
    restored.reset(); // the address sanitizer reports any use of the freed subclass
}

TEST_F (HostStateTest, TheApplyRunLetsGoOfThePresetLockWhileItWaitsForTheMessageThread)
{
    // A preset save on the message thread takes the preset lock; a run that held it while waiting for
    // the message thread would never get it, and the message thread would wait for ever.
    TestProcessor source;
    const auto block = hostBlockOf (source);

    TestProcessor restored;
    juce::WaitableEvent release;
    std::atomic<bool> entered{false};
    restored.extraStateHook = [&] (juce::ValueTree)
    {
        entered = true;
        release.wait (5000);
    };

    restored.setStateInformation (block.getData(), (int) block.getSize());
    ASSERT_TRUE (pumpUntil ([&] { return entered.load(); }));
    // From here on the run goes from the hook to the step that needs the message thread, which
    // this test holds back by not pumping.
    release.signal();

    // The message thread now wants the lock without serving its queue, as a preset save does.
    bool gained = false;
    // Tries for about three seconds without serving a message. A run that kept the lock could not
    // move on in that time, so each attempt would fail.
    for (int i = 0; i < 300 && !gained; ++i)
    {
        const juce::ScopedTryLock attempt (restored.getPluginLock());
        // Copied out because the attempt gives the lock back at the end of each pass, leaving it
        // free for the run to finish.
        gained = attempt.isLocked();
        if (!gained)
            juce::Thread::sleep (10);
    }

    EXPECT_TRUE (gained) << "the run kept the preset lock while it waited for the message thread";
    // Pumping resumes here and gives the run the message thread it was waiting for.
    EXPECT_TRUE (waitForApply (restored));
}

TEST (StateBlockCoding, StateIdsKeepOnlyLettersDigitsAndUnderscores)
{
    // Spaces, brackets and exclamation marks are dropped, not replaced: \"Overdrive 5\" gives
    // \"Overdrive5\". If nothing is left, as with \"!!!\", the id falls back to \"Plugin\".
    const std::pair<const char*, const char*> cases[] = {
        {"Plugin", "Plugin"},
        {"Overdrive 5", "Overdrive5"},
        {"Glitch Machine", "GlitchMachine"},
        {"KW Gravik_2 (x)", "KWGravik_2x"},
        {"!!!", "Plugin"},
    };

    for (const auto& [name, id] : cases)
        EXPECT_EQ (StateBlockCoding::makeStateId (name).toString(), id) << name;
}

// A VST3 host on Linux calls from its own thread while the framework's messages run on another. The
// views and the load-save run edit the trees with the message thread held, so a host's state calls
// must wait for it too: unordered, two threads walked one tree's listener list at once, which left
// a dangling entry that crashed the processor's destruction.
TEST_F (HostStateTest, HostCallsOffTheMessageThreadWaitForItBeforeTouchingTheTrees)
{
    TestProcessor source;
    setDistinctValues (source);
    const auto block = hostBlockOf (source);

    TestProcessor processor;
    processor.makeTopLevel();
    // The processor's own start-up work must be over, so that the calls below wait for the message
    // thread and not for that.
    ASSERT_TRUE (waitUntilIdle (processor));

    struct Call
    {
        const char* what;
        std::function<void()> run;
    };

    // Written on the host thread and read here only after that thread has been joined.
    juce::MemoryBlock saved;
    const Call calls[] = {
        {"setStateInformation", [&] { processor.setStateInformation (block.getData(), (int) block.getSize()); }},
        {"getStateInformation", [&] { processor.getStateInformation (saved); }},
    };

    for (const auto& call : calls)
    {
        SCOPED_TRACE (call.what);
        std::atomic<bool> returned{false};
        std::thread host (
            [&]
            {
                call.run();
                returned = true;
            });

        // This test's thread is the message thread; while it pumps nothing, the call must wait.
        juce::Thread::sleep (300);
        // A call that skipped the wait would have returned within the 300 ms.
        EXPECT_FALSE (returned.load());

        // Pumping has to come before the join. Joining first would block the message thread while
        // the host thread waits for it, and neither would go on.
        EXPECT_TRUE (pumpUntil ([&] { return returned.load(); }, 5000));
        host.join();
    }

    // The state handed over from the other thread must have been taken in full, even though a save
    // came in right behind it.
    ASSERT_TRUE (waitForApply (processor));
    expectDistinctValues (processor);
    EXPECT_GT (saved.getSize(), 0u);
}

} // namespace HostStateTests
