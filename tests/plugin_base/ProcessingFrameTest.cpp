/*
 * Pins down what the processing frame does around a processor's own audio hook: level guards,
 * strip gain, the crossfade to dry, MIDI in and out, load timing, program changes and the default
 * preset. The tests send synthetic blocks through processBlock, often with processHook standing in
 * for the effect, and compare the result with worked values. Tests of top-level behaviour first
 * call makeTopLevel, mostly through makeSteadyTopLevel, which also runs the start-up phase out;
 * others only prepare the processor and so get the plain inner frame. Preset changes are checked
 * after pumping the message loop, not straight after the block.
 */
#include "TestProcessor.h"

#include "parameters/MidiMapping.h"
#include "parameters/ParameterAutomator.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/SignalGenerators.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

namespace ProcessingFrameTests
{

using namespace gravik::test;

// About 0.708, so a steady 0.5 at the input leaves a top-level processor at about 0.354.
const float centreGain = std::pow (10.0f, -3.0f / 20.0f); // the strip's pan law at the centre

class ProcessingFrameTest : public ::testing::Test
{
protected:
    /** One block through a processor (this fixture's by default); returns it. */
    juce::AudioBuffer<float> run (juce::AudioBuffer<float> block, InternalPlugin* target = nullptr)
    {
        // MIDI that the hook adds is lost with this local buffer. Tests that look at MIDI output
        // call processBlock themselves.
        juce::MidiBuffer midi;
        (target != nullptr ? *target : processor).processBlock (block, midi);
        // The block came in by value, so the caller's buffer is unchanged and can be sent through
        // again.
        return block;
    }

    /** A top-level processor past its settings run, its default-preset request and its start-up fades. */
    void makeSteadyTopLevel()
    {
        processor.makeTopLevel();
        prepareForHost (processor, playHead);
        // Eight blocks make 4096 samples, which have to outlast the start-up fades. Tests that
        // expect an exact level from sample 0 onwards depend on this.
        for (int i = 0; i < 8; ++i)
            run (signals::dc (512, 2, 0.5f));
    }

    // Members are built in this order and destroyed in reverse: the data folders exist before the
    // processor does, and the play head outlives the processor that is given it.
    TempDataRoot roots;
    FixedPlayHead playHead;
    TestProcessor processor;
};

TEST_F (ProcessingFrameTest, FinishConstructionRegistersExactlyTheProcessorsOwnParameters)
{
    const auto& registered = processor.getParameters();
    ASSERT_EQ (registered.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (registered[i], &processor.param (i)) << "framework index equals array index";

    // Calling it again must not register the same parameters twice. After a late addition it
    // appends only the new one, which keeps the earlier indices stable.
    processor.finishConstruction();
    EXPECT_EQ (processor.getParameters().size(), 3);

    processor.addParam (std::make_unique<MidiParam> ("Late", juce::NormalisableRange<float> (0.0f, 1.0f)));
    processor.finishConstruction();
    ASSERT_EQ (processor.getParameters().size(), 4);
    EXPECT_EQ (processor.getParameters()[3]->getName (100), "Late");

    for (auto* parameter : processor.getParameters())
        EXPECT_NE (parameter->getName (100), "Enabled") << "the standard parameters stay unregistered";
}

TEST_F (ProcessingFrameTest, BusLayoutsTakeOneOrTwoEqualMainChannels)
{
    using Set = juce::AudioChannelSet;
    struct Case
    {
        Set in, out;
        bool supported;
    };

    // Equal layouts alone are not enough: disabled buses match with zero channels and LCR with
    // three, and both are refused.
    const Case cases[] = {
        {Set::mono(), Set::mono(), true},
        {Set::stereo(), Set::stereo(), true},
        {Set::stereo(), Set::mono(), false},
        {Set::disabled(), Set::disabled(), false},
        {Set::createLCR(), Set::createLCR(), false},
    };

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (processor.isBusesLayoutSupported (layout), c.supported)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }
}

TEST_F (ProcessingFrameTest, UnpreparedEmptyOrPlayHeadlessBlocksFollowTheFrameRules)
{
    auto input = signals::dc (128, 2, 0.5f);
    EXPECT_FLOAT_EQ (run (input).getSample (0, 0), 0.5f) << "an unprepared processor passes blocks untouched";

    // AudioProcessor stores its rate and block size through this call, while prepareToPlay is only
    // told them, so the test makes both calls as a host would.
    processor.setRateAndBufferSizeDetails (44100.0, 512);
    processor.prepareToPlay (44100.0, 512);
    EXPECT_EQ (measure::peak (run (input), 0), 0.0) << "no play head: silence";

    // Three channels make metering visible: had this block been metered, the count would no longer
    // be the 2 left by the stereo block before it.
    juce::AudioBuffer<float> empty (3, 0);
    run (empty);
    EXPECT_EQ (processor.getAudioNode().getInputMeters().getNumChannels(), 2)
        << "a block without samples returns before it is metered";
}

TEST_F (ProcessingFrameTest, ANonFiniteOrOverloadedChannelIsSilencedAloneAndRecovers)
{
    struct Case
    {
        const char* name;
        float badSample;
        bool silenced;
    };

    // The limit itself still passes: 20.0 comes out as 20 * 0.708, about 14.16, while 20.0001
    // silences the channel.
    const Case cases[] = {
        {"peak at the limit", 20.0f, false},
        {"just above it", 20.0001f, true},
        {"NaN", std::numeric_limits<float>::quiet_NaN(), true},
        {"infinity", std::numeric_limits<float>::infinity(), true},
    };

    // One processor runs through all the cases, so a guard that stayed shut or a NaN kept in some
    // state would also spoil the cases that follow.
    makeSteadyTopLevel();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto block = signals::dc (512, 2, 0.5f);
        // A single bad sample in the left channel is enough; the peak check below expects that
        // whole channel to be zero for the block, not just this sample.
        block.setSample (0, 100, c.badSample);

        const auto out = run (block);
        if (c.silenced)
            EXPECT_EQ (measure::peak (out, 0), 0.0);
        else
            EXPECT_NEAR (out.getSample (0, 100), 20.0f * centreGain, 1.0e-3f);

        EXPECT_NEAR (out.getSample (1, 100), 0.5f * centreGain, 1.0e-5f) << "the other channel is untouched";

        // Sample 0 is already at full level, so the channel returns at once, without a fade-in.
        const auto next = run (signals::dc (512, 2, 0.5f));
        EXPECT_NEAR (next.getSample (0, 0), 0.5f * centreGain, 1.0e-5f) << "the next clean block comes through";
        EXPECT_TRUE (measure::allFinite (next));
    }
}

TEST_F (ProcessingFrameTest, ARunawayProcessHookIsSilencedOnTheWayOut)
{
    makeSteadyTopLevel();
    // The input is clean and the infinity first appears inside the hook, so a check on the
    // incoming block alone could not catch it.
    processor.processHook = [] (juce::AudioBuffer<float>& block, juce::MidiBuffer&)
    { block.setSample (1, 7, std::numeric_limits<float>::infinity()); };

    const auto out = run (signals::dc (512, 2, 0.5f));
    EXPECT_EQ (measure::peak (out, 1), 0.0);
    EXPECT_NEAR (out.getSample (0, 7), 0.5f * centreGain, 1.0e-5f);
}

TEST_F (ProcessingFrameTest, EnabledOffCrossfadesToTheDryInputWithinOneBlock)
{
    // With a hook that outputs silence, whatever is heard later can only be the dry share of the
    // mix.
    processor.processHook = [] (juce::AudioBuffer<float>& block, juce::MidiBuffer&) { block.clear(); };
    makeSteadyTopLevel();
    EXPECT_EQ (measure::peak (run (signals::dc (512, 2, 1.0f)), 0), 0.0) << "wet only while enabled";

    processor.getEnabledParam().setPlainValue (0.0f);
    const auto fade = run (signals::dc (512, 2, 1.0f));
    // The dry share rises by 1/512 per sample: 0.25 * 0.708, about 0.177, at sample 128, and just
    // short of full at 511. The following block then starts at full level.
    for (const int i : {0, 128, 256, 511})
        EXPECT_NEAR (fade.getSample (0, i), centreGain * (float) i / 512.0f, 1.0e-4f) << "sample " << i;

    const auto dry = run (signals::dc (512, 2, 1.0f));
    EXPECT_NEAR (measure::peak (dry, 0), centreGain, 1.0e-5f);
    EXPECT_NEAR (dry.getSample (1, 0), centreGain, 1.0e-5f);
}

TEST_F (ProcessingFrameTest, ProgramChangesStepPresetsWithinTheWindow)
{
    struct Case
    {
        std::vector<int> programs;
        int next, previous;
    };

    // A first program number only sets the reference. After that the sign of the difference gives
    // the direction: 5 to 8 steps forward, 20 to 12 steps back. A difference of 10 still steps,
    // one of 12 does not, and neither does a repeat. 1, 2, 3 counts as two steps and must not be
    // merged into one.
    const Case cases[] = {
        {{5}, 0, 0},    {{5, 8}, 1, 0},  {{8, 20}, 0, 0}, {{20, 12}, 0, 1},
        {{7, 7}, 0, 0}, {{0, 10}, 1, 0}, {{10, 0}, 0, 1}, {{1, 2, 3}, 2, 0},
    };

    for (const auto& c : cases)
    {
        // The last program number is carried from block to block, so each case needs a processor
        // that has not seen one yet.
        TestProcessor target;
        target.makeTopLevel();
        prepareForHost (target, playHead);

        for (const auto program : c.programs)
        {
            auto block = signals::dc (256, 2, 0.0f);
            juce::MidiBuffer midi;
            midi.addEvent (juce::MidiMessage::programChange (1, program), 3);
            target.processBlock (block, midi);
        }

        pumpMessages (60);
        EXPECT_EQ (target.nextPresetCalls, c.next) << "programs " << c.programs.front() << ".." << c.programs.back();
        EXPECT_EQ (target.previousPresetCalls, c.previous);
        // The number is remembered even when it caused no step, as with 20 after 8, and becomes
        // the reference for the next change.
        EXPECT_EQ (target.getLastProgramNumber(), c.programs.back());
    }
}

TEST_F (ProcessingFrameTest, DefaultPresetLoadsOnceAndNeverAfterAState)
{
    makeSteadyTopLevel();
    pumpMessages (60);
    // Comparing the whole list also proves that the eight blocks led to one load and not to
    // several.
    EXPECT_EQ (processor.loadedPresets, juce::StringArray ("Default"));

    TestProcessor restored;
    // The state has to arrive before the first block, which is where the default preset would
    // otherwise be requested. Even a null pointer with size 0 counts as a received state.
    restored.setStateInformation (nullptr, 0); // a host restoring an empty block
    EXPECT_TRUE (restored.hasReceivedState());
    restored.makeTopLevel();
    prepareForHost (restored, playHead);
    for (int i = 0; i < 4; ++i)
        run (signals::dc (512, 2, 0.0f), &restored);

    pumpMessages (60);
    EXPECT_TRUE (restored.loadedPresets.isEmpty());
}

TEST_F (ProcessingFrameTest, InnerProcessorsGetThePlainFrame)
{
    // There is no makeTopLevel here, and that is the only difference in setup from the top-level
    // tests.
    prepareForHost (processor, playHead);
    processor.processHook = [] (juce::AudioBuffer<float>& block, juce::MidiBuffer&) { block.applyGain (2.0f); };

    auto block = signals::dc (512, 2, 0.25f);
    // 30 is above the limit of 20 that silences a channel at top level. Here it is merely doubled
    // to 60, and 0.25 becomes exactly 0.5 without the 0.708 of the strip.
    block.setSample (0, 3, 30.0f);
    const auto out = run (block);
    EXPECT_FLOAT_EQ (out.getSample (0, 3), 60.0f) << "no guard, no strip gains, no Mix stage";
    EXPECT_FLOAT_EQ (out.getSample (1, 3), 0.5f);

    pumpMessages (60);
    EXPECT_TRUE (processor.loadedPresets.isEmpty()) << "no default preset";
}

TEST_F (ProcessingFrameTest, HookMidiBecomesTheOutputAndBothActivityLevelsFollowIt)
{
    prepareForHost (processor, playHead);
    // The hook swaps the note for a controller, so input and output levels must differ: velocity
    // 64 gives 64/127, about 0.504, and controller value 127 gives 1.0.
    processor.processHook = [] (juce::AudioBuffer<float>&, juce::MidiBuffer& midi)
    {
        midi.clear();
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 20, 127), 5);
    };

    auto block = signals::dc (256, 2, 0.0f);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 64), 0);
    processor.processBlock (block, midi);

    ASSERT_EQ (midi.getNumEvents(), 1);
    EXPECT_TRUE ((*midi.begin()).getMessage().isControllerOfType (20));
    EXPECT_NEAR (processor.getMidiInLevel(), 64.0f / 127.0f, 1.0e-6f);
    EXPECT_FLOAT_EQ (processor.getMidiOutLevel(), 1.0f);
}

TEST_F (ProcessingFrameTest, BlocksLongerThanSixtyFourSamplesAreTimed)
{
    prepareForHost (processor, playHead);
    // A sleep may take longer than asked, which only raises the measured load, so the lower bound
    // below still holds.
    processor.processHook = [] (juce::AudioBuffer<float>&, juce::MidiBuffer&) { juce::Thread::sleep (2); };

    // The hook sleeps here too, yet the load stays at exactly 0: a block of 64 samples is not
    // timed, one of 65 is.
    run (signals::dc (64, 2, 0.0f));
    EXPECT_EQ (processor.getCpuLoad(), 0.0f);

    run (signals::dc (65, 2, 0.0f));
    EXPECT_GT (processor.getCpuLoad(), 1.0f) << "2 ms spent on a 1.5 ms block";
}

TEST_F (ProcessingFrameTest, DirectMidiInputsReachTheTopLevelHookInOrder)
{
    makeSteadyTopLevel();

    juce::Array<int> seen;
    processor.processHook = [&seen] (juce::AudioBuffer<float>&, juce::MidiBuffer& midi)
    {
        for (const auto metadata : midi)
            seen.add (metadata.getMessage().getNoteNumber());
    };

    // Sends from a thread other than the one that processes, as a MIDI device callback does.
    // Joining it before the block runs makes sure that all four notes are queued.
    std::thread inputThread (
        [this]
        {
            for (int note = 40; note < 44; ++note)
            {
                auto message = juce::MidiMessage::noteOn (1, note, (juce::uint8) 100);
                // JUCE stamps device messages in seconds on the millisecond counter's clock, so
                // the test does the same.
                message.setTimeStamp (juce::Time::getMillisecondCounterHiRes() * 0.001);
                processor.handleIncomingMidiMessage (nullptr, message);
            }

            // A long system-exclusive dump does not fit the queue's slots and is dropped.
            juce::uint8 longSysex[40] = {};
            // The hook records a note number for whatever message it gets, so a dump that slipped
            // through would add a fifth entry to the list.
            longSysex[0] = 0xf0;
            longSysex[39] = 0xf7;
            processor.handleIncomingMidiMessage (nullptr, juce::MidiMessage (longSysex, 40));
        });
    inputThread.join();

    run (signals::dc (512, 2, 0.0f));
    EXPECT_EQ (seen, juce::Array<int> ({40, 41, 42, 43}));
}

TEST_F (ProcessingFrameTest, ADirectMidiBurstNeverGrowsTheHostBufferAndOverflowWaitsForTheNextBlock)
{
    makeSteadyTopLevel();

    int deviceEvents = 0, hostEvents = 0;
    processor.processHook = [&] (juce::AudioBuffer<float>&, juce::MidiBuffer& midi)
    {
        // The first byte tells the sources apart: the burst is all system-exclusive, and the host
        // sends just one note.
        for (const auto metadata : midi)
            ++(metadata.data[0] == 0xf0 ? deviceEvents : hostEvents);
    };

    // More bytes than one block's reserve holds: 600 system-exclusive messages of 32 bytes each.
    constexpr int burst = 600;
    juce::uint8 sysex[32] = {};
    sysex[0] = 0xf0;
    sysex[31] = 0xf7;
    for (int i = 0; i < burst; ++i)
    {
        // Data bytes inside a system-exclusive message must stay below 0x80, so the counter wraps
        // after 127.
        sysex[1] = (juce::uint8) (i & 0x7f);
        juce::MidiMessage message (sysex, (int) sizeof (sysex));
        message.setTimeStamp (juce::Time::getMillisecondCounterHiRes() * 0.001);
        processor.handleIncomingMidiMessage (nullptr, message);
    }

    // The host's buffer holds room for its own single event only.
    juce::MidiBuffer hostMidi;
    hostMidi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90), 0);
    auto block = signals::dc (256, 2, 0.5f);

    {
        // The counter's scope holds just the block and its check, so the allocations made while
        // filling the queue and the host buffer stay out of it.
        ScopedAllocationCounter counter;
        processor.processBlock (block, hostMidi);
        EXPECT_EQ (counter.count(), 0u);
    }
    EXPECT_EQ (hostEvents, 1);
    EXPECT_GT (deviceEvents, 0);
    EXPECT_LT (deviceEvents, burst) << "one block takes only what fits its reserve";
    ASSERT_EQ (hostMidi.getNumEvents(), 1) << "device events are not handed back to the host";
    EXPECT_TRUE ((*hostMidi.begin()).getMessage().isNoteOn());

    {
        ScopedAllocationCounter counter;
        // The host buffer goes in again with its note still inside. Only the device count has to
        // reach 600 now, which proves that the overflow was kept and not lost.
        processor.processBlock (block, hostMidi);
        EXPECT_EQ (counter.count(), 0u);
    }
    EXPECT_EQ (deviceEvents, burst) << "the rest arrived with the next block";
    EXPECT_EQ (hostMidi.getNumEvents(), 1);
}

TEST_F (ProcessingFrameTest, WarmedUpBlocksAllocateNothingWithMidiLearnAndAutomation)
{
    auto& learnt = processor.param (0);
    learnt.addMapping (MidiMapping (juce::MidiMessage::controllerEvent (1, 7, 0), {}));
    auto& automated = processor.param (1);
    automated.getAutomator().setEnabled (true);
    ASSERT_TRUE (automated.isAutomationRunning());

    makeSteadyTopLevel();

    auto block = signals::noise (512, 2, 0.5f);
    juce::MidiBuffer midi;
    // Reserved ahead so that feed itself does not allocate while the counter runs; clearing a
    // MidiBuffer keeps its storage.
    midi.ensureSize (4096);

    auto feed = [&] (int value)
    {
        midi.clear();
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, value), 10);
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90), 20);
        processor.processBlock (block, midi);
    };

    // Warm-up rounds with the same kinds of event as the measured ones, so that first-time
    // allocations fall outside the count.
    for (int i = 0; i < 4; ++i)
        feed (i * 10);

    ScopedAllocationCounter counter;
    for (int i = 0; i < 32; ++i)
        feed (40 + i);
    // Read before the message loop is pumped, because the counter is still in scope and the
    // pumping may allocate.
    EXPECT_EQ (counter.count(), 0u);

    pumpMessages (50);
    // The last value fed is 40 + 31 = 71, which on the 0..1 range gives 71/127, about 0.559.
    EXPECT_NEAR (learnt.getPlainValue(), 71.0f / 127.0f, 1.0e-4f) << "the learnt controller drove the parameter";
}

TEST_F (ProcessingFrameTest, IdleProcessorsStartNoThreads)
{
    auto threadsInProcess = []
    {
        // This file exists on Linux only. Elsewhere the text is empty and the count 0, which the
        // assertion on the first reading catches.
        const auto status = juce::File ("/proc/self/status").loadFileAsString();
        return status.fromFirstOccurrenceOf ("Threads:", false, false).trim().getIntValue();
    };

    pumpMessages (50);
    const auto before = threadsInProcess();
    ASSERT_GT (before, 0);

    // Keeps all forty processors alive until the second reading, so a thread that any of them
    // owned would still be counted.
    std::vector<std::unique_ptr<TestProcessor>> chain;
    for (int i = 0; i < 40; ++i)
    {
        chain.push_back (std::make_unique<TestProcessor> (8));
        prepareForHost (*chain.back(), playHead);
    }
    // Gives threads started late, from the message loop, time to show up before the count.
    pumpMessages (50);

    EXPECT_EQ (threadsInProcess(), before) << "forty prepared processors that load nothing";
}

} // namespace ProcessingFrameTests
