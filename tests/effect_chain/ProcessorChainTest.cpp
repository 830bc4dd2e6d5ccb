/*
 * Tests how a plug-in processor carries a chain of effects: when the chain comes into being, where
 * in processBlock it runs, how it travels in the host's state block and how it shows in parameter
 * names. A test builds a TestProcessor, gives it a chain with makeTopLevel or
 * getOrCreateEffectsHost, prepares it and loads gain effects through the fixture. The usual order
 * is chain, prepareForHost, loadGain, then audio or state; one test prepares first to check a
 * chain made late. Loaded effects and applied state arrive with a delay, so the tests pump or wait
 * before they look at the result.
 */
#include "tests/plugin_base/TestProcessor.h"

#include "effect_chain/EffectsHost.h"
#include "effects/dynamics/GainProcessor.h"
#include "tests/effect_chain/ChainTestSupport.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/SignalGenerators.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ProcessorChainTests
{

using namespace gravik::test;

// Amplitude factor of 6 dB, about 1.995. It is not exactly 2, so a signal halved by a hook and
// then raised by this gain ends at about 0.998 of its input.
const double sixDecibels = std::pow (10.0, 6.0 / 20.0);
const double centreGain = std::pow (10.0, -3.0 / 20.0); // the strip's pan law at the centre

/** A processor that runs and stores its chain at a place of its own, as decks and players do. */
class SelfChainingProcessor : public TestProcessor
{
public:
    // With true, the frame leaves the chain out of processBlock and neither writes it to the state
    // nor fills it from there, even when getOrCreateEffectsHost has made one.
    bool runsEffectsHostItself() const override { return true; }
};

class ProcessorChainTest : public ::testing::Test
{
protected:
    /** Loads the built-in gain into a slot of the processor's chain and sets it to the given level. */
    static GainProcessor* loadGain (InternalPlugin& processor, int slotIndex, float decibels)
    {
        // The chain has to exist by now, because getEffectsHost gives null until something has
        // made one.
        auto& chain = *processor.getEffectsHost();
        // Asking for a slot past the end grows the chain up to that slot, so index 4 on a
        // four-slot chain is allowed and adds a fifth.
        auto* slot = chain.getSlot (slotIndex);
        slot->setDescription (gainDescription(), true);
        // The effect turns up some time after its description is set. If it never does, the null
        // result stops the test at the caller's ASSERT_NE.
        if (!pumpUntil ([slot] { return slot->hasProcessor(); }))
            return nullptr;

        // The cast gives null for a processor of any other type, so a wrong effect fails the
        // caller's check just as a failed load does.
        auto* gain = dynamic_cast<GainProcessor*> (chain.getSlotProcessor (slotIndex));
        if (gain != nullptr)
            gain->getGainParam().setPlainValue (decibels);
        return gain;
    }

    /** Gain of the last of several sine blocks through the processor, output RMS over input RMS. */
    double measuredGain (InternalPlugin& processor, int numBlocks = 12)
    {
        const auto input = signals::sine (1000.0, 44100.0, 512, 2, 0.1f);
        juce::AudioBuffer<float> block;
        juce::MidiBuffer midi;

        for (int i = 0; i < numBlocks; ++i)
        {
            // processBlock overwrites the block in place, so each pass starts from a new copy of
            // the input; otherwise the gain would pile up from block to block.
            block.makeCopyOf (input);
            midi.clear();
            processor.processBlock (block, midi);
        }

        // Only the last block is measured, so a change still settling in the earlier blocks does
        // not count. Both values come from channel 0.
        return measure::rms (block, 0) / measure::rms (input, 0);
    }

    TempDataRoot roots;
    // Processors and chains keep a pointer to this play head. As a fixture member it outlives the
    // processors that are local to the test bodies.
    FixedPlayHead playHead;
};

TEST_F (ProcessorChainTest, FrameRunsTheChainOnTheHooksResultBeforeTheMixStage)
{
    struct Case
    {
        const char* what;
        bool topLevel;
        bool chainRunsItself;
        float mixPercent;
        double expected; // output over input; the hook halves the block
    };

    // The dry side of the mix is the input from before the hook, so at 0 % both the halving and
    // the chain's gain vanish and only the pan law's 0.708 is left. At half mix the output is half
    // of 1.0 plus half of 0.998, times 0.708, about 0.707. The inner processor expects no pan
    // factor, since the strip acts at the top level only.
    const Case cases[] = {
        {"inner processor", false, false, 100.0f, 0.5 * sixDecibels},
        {"top level, full mix", true, false, 100.0f, 0.5 * sixDecibels * centreGain},
        {"top level, dry mix covers the chain too", true, false, 0.0f, centreGain},
        {"top level, half mix", true, false, 50.0f, 0.5 * (1.0 + 0.5 * sixDecibels) * centreGain},
        {"chain left to the subclass", false, true, 100.0f, 0.5},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::unique_ptr<TestProcessor> processor =
            c.chainRunsItself ? std::make_unique<SelfChainingProcessor>() : std::make_unique<TestProcessor>();
        processor->processHook = [] (juce::AudioBuffer<float>& block, juce::MidiBuffer&) { block.applyGain (0.5f); };

        // makeTopLevel brings a chain with it, while an inner processor has none until asked.
        // Either way the chain must be there before loadGain uses it.
        if (c.topLevel)
            processor->makeTopLevel();
        else
            processor->getOrCreateEffectsHost();

        prepareForHost (*processor, playHead);
        ASSERT_NE (loadGain (*processor, 0, 6.0f), nullptr);
        processor->getMixParam().setPlainValue (c.mixPercent);

        EXPECT_NEAR (measuredGain (*processor), c.expected, 1.0e-3);
    }
}

TEST_F (ProcessorChainTest, ChainKeepsTheHooksMidiOutput)
{
    // The effect stands at 0 dB: it has to be loaded so that the chain really runs, but the test
    // looks only at the MIDI.
    TestProcessor processor;
    processor.processHook = [] (juce::AudioBuffer<float>&, juce::MidiBuffer& midi)
    { midi.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100), 5); };
    processor.getOrCreateEffectsHost();
    prepareForHost (processor, playHead);
    ASSERT_NE (loadGain (processor, 0, 0.0f), nullptr);

    auto block = signals::sine (440.0, 44100.0, 512, 2, 0.1f);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 20), 3);
    processor.processBlock (block, midi);

    // Two events rule out both a chain that drops the hook's note and one that adds events a
    // second time. The assertion also guards the iterator steps below.
    ASSERT_EQ (midi.getNumEvents(), 2) << "the input and the hook's note, once each";
    // A MidiBuffer is ordered by sample position, so the controller at sample 3 comes before the
    // hook's note at sample 5.
    auto it = midi.begin();
    EXPECT_TRUE ((*it).getMessage().isController());
    EXPECT_EQ ((*++it).getMessage().getNoteNumber(), 64);
}

TEST_F (ProcessorChainTest, ChainStateNestsInTheHostBlockAndComesBackOnAFreshProcessor)
{
    struct Case
    {
        const char* what;
        bool topLevel;
        int slotIndex;
    };

    for (const auto& c : {Case{"inner processor, chain made on demand", false, 0},
                          Case{"top level, third slot of the master chain", true, 2}})
    {
        SCOPED_TRACE (c.what);
        TestProcessor source;
        if (c.topLevel)
            source.makeTopLevel();
        else
            source.getOrCreateEffectsHost();
        prepareForHost (source, playHead);
        ASSERT_NE (loadGain (source, c.slotIndex, 6.0f), nullptr);

        const auto block = hostBlockOf (source);
        const auto tree = juce::ValueTree::readFromData (block.getData(), block.getSize());
        // getChildWithName looks at direct children only, so a chain stored deeper in the tree
        // would not be found.
        const auto chainTree = tree.getChildWithName ("effectsChain");
        ASSERT_TRUE (chainTree.isValid()) << "a child of the state tree itself";
        EXPECT_EQ ((int) chainTree["numOfEffects"], source.getEffectsHost()->getNumSlots());
        // Each slot has a child named after its index, here effect0 or effect2, and the loaded
        // effect's own state is a property of that child.
        EXPECT_TRUE (chainTree.getChildWithName ("effect" + juce::String (c.slotIndex)).hasProperty ("state"));

        // The fresh inner processor gets no chain here on purpose: loading the state has to make
        // it. The top-level one already has its master chain, which the state then fills.
        TestProcessor restored;
        if (c.topLevel)
            restored.makeTopLevel();
        prepareForHost (restored, playHead);
        restored.setStateInformation (block.getData(), (int) block.getSize());
        // setStateInformation may return before the state is in force, so the chain is looked up
        // only after this wait.
        ASSERT_TRUE (waitForApply (restored));

        auto* chain = restored.getEffectsHost();
        ASSERT_NE (chain, nullptr);
        EXPECT_EQ (chain->getNumSlots(), source.getEffectsHost()->getNumSlots());
        // The restored gain appears first and takes its stored level after that, so the condition
        // asks for both. The pointer is fetched anew on each try because the slot may still be
        // empty.
        ASSERT_TRUE (pumpUntil (
            [&]
            {
                auto* gain = dynamic_cast<GainProcessor*> (chain->getSlotProcessor (c.slotIndex));
                return gain != nullptr && std::abs (gain->getGainParam().getPlainValue() - 6.0f) < 1.0e-3f;
            }))
            << "the gain is swapped in and its own state applied";

        // The other slots must stay empty. This covers three slots of the master chain and none in
        // the inner case, whose chain has a single slot.
        for (int i = 0; i < chain->getNumSlots(); ++i)
            if (i != c.slotIndex)
                EXPECT_EQ (chain->getSlotProcessor (i), nullptr) << "slot " << i;
    }
}

TEST_F (ProcessorChainTest, ProcessorsWithoutChainOrThatStoreItThemselvesWriteNoChain)
{
    TestProcessor plain;
    SelfChainingProcessor selfChaining;
    selfChaining.getOrCreateEffectsHost();

    // The casts give the list one element type; without them the two pointer types would not
    // deduce to a common one.
    for (auto* processor : {static_cast<InternalPlugin*> (&plain), static_cast<InternalPlugin*> (&selfChaining)})
    {
        const auto block = hostBlockOf (*processor);
        const auto tree = juce::ValueTree::readFromData (block.getData(), block.getSize());
        EXPECT_FALSE (tree.getChildWithName ("effectsChain").isValid());
    }

    // A stored chain reaches only processors that keep theirs with the frame.
    TestProcessor source;
    // This grows the new chain from one slot to three without loading an effect, so the slot count
    // alone shows below which processors took the stored chain.
    source.getOrCreateEffectsHost().getSlot (2);
    const auto block = hostBlockOf (source);

    TestProcessor restoredPlain;
    SelfChainingProcessor restoredSelf;
    restoredSelf.getOrCreateEffectsHost();
    for (auto* processor :
         {static_cast<InternalPlugin*> (&restoredPlain), static_cast<InternalPlugin*> (&restoredSelf)})
    {
        processor->setStateInformation (block.getData(), (int) block.getSize());
        ASSERT_TRUE (waitForApply (*processor));
    }

    ASSERT_NE (restoredPlain.getEffectsHost(), nullptr);
    // The load made this chain and gave it the stored three slots, while the self-chaining
    // processor keeps the single slot it started with.
    EXPECT_EQ (restoredPlain.getEffectsHost()->getNumSlots(), 3);
    EXPECT_EQ (restoredSelf.getEffectsHost()->getNumSlots(), 1);
}

TEST_F (ProcessorChainTest, GetOrCreateMakesExactlyOneChainThatFollowsThePlayHead)
{
    TestProcessor processor;
    EXPECT_EQ (processor.getEffectsHost(), nullptr) << "no chain until something asks for one";

    // Held by reference, so the address comparisons below show that later calls hand back this
    // very object and not an equal one.
    auto& first = processor.getOrCreateEffectsHost();
    EXPECT_EQ (&processor.getOrCreateEffectsHost(), &first);
    EXPECT_EQ (processor.getEffectsHost(), &first);
    EXPECT_EQ (first.getNumSlots(), 1);
    EXPECT_TRUE (first.getName().startsWith ("Effect Host "));
    EXPECT_FALSE (processor.isTopLevelProcessor());

    prepareForHost (processor, playHead);
    EXPECT_EQ (first.getPlayHead(), &playHead);

    // Adding a plug-in fills the first empty slot, then grows the chain.
    EXPECT_TRUE (processor.addPluginToChain (std::make_unique<juce::PluginDescription> (gainDescription())));
    EXPECT_TRUE (processor.addPluginToChain (std::make_unique<juce::PluginDescription> (gainDescription())));
    // The count is checked before any pumping: the first slot counts as taken as soon as its
    // description is set, so the second plug-in goes to a new slot even though neither effect has
    // arrived yet.
    EXPECT_EQ (first.getNumSlots(), 2);
    EXPECT_TRUE (
        pumpUntil ([&] { return first.getSlotProcessor (0) != nullptr && first.getSlotProcessor (1) != nullptr; }));

    // Becoming the top-level processor keeps the chain it already has.
    processor.makeTopLevel();
    EXPECT_TRUE (processor.isTopLevelProcessor());
    EXPECT_EQ (processor.getEffectsHost(), &first);
    // The chain is not filled up to the four slots that makeTopLevel gives a processor without
    // one.
    EXPECT_EQ (first.getNumSlots(), 2);
}

TEST_F (ProcessorChainTest, TopLevelSetUpGivesTheFourSlotMasterChainOnce)
{
    TestProcessor processor;
    FixedPlayHead otherPlayHead;
    // Prepared before any chain exists, so the chain made next must pick up the play head and the
    // sample rate from the processor.
    prepareForHost (processor, playHead);

    processor.makeTopLevel();
    auto* chain = processor.getEffectsHost();
    ASSERT_NE (chain, nullptr);
    EXPECT_EQ (chain->getName(), "FXHost");
    EXPECT_EQ (chain->getOwnerName(), "Effects Host");
    EXPECT_EQ (chain->getNumSlots(), 4);
    EXPECT_EQ (chain->getPlayHead(), &playHead) << "a chain made after the play head takes it";
    EXPECT_EQ (chain->getPreparedSampleRate(), 44100.0) << "a chain made after prepare is prepared";

    // A second request must leave the existing chain and its slots alone.
    processor.createEffectsHost();
    EXPECT_EQ (processor.getEffectsHost(), chain);
    EXPECT_EQ (chain->getNumSlots(), 4);

    processor.setPlayHead (&otherPlayHead);
    EXPECT_EQ (chain->getPlayHead(), &otherPlayHead);
}

TEST_F (ProcessorChainTest, ParameterNamesShowTheEffectOfTheFirstFourSlots)
{
    TestProcessor processor;
    EXPECT_EQ (processor.getParameterName (0), "Param 0") << "no chain, plain names";

    processor.makeTopLevel();
    prepareForHost (processor, playHead);
    ASSERT_NE (loadGain (processor, 3, 0.0f), nullptr);
    // Index 4 lies past the master chain's four slots, so this load adds a fifth.
    ASSERT_NE (loadGain (processor, 4, 0.0f), nullptr);

    // The processor's parameters drive the fourth and the fifth slot's first parameter.
    auto& chain = *processor.getEffectsHost();
    processor.param (0).shareValueObject (chain.getExistingSlot (3)->getProxy (0), false);
    processor.param (1).shareValueObject (chain.getExistingSlot (4)->getProxy (0), false);

    struct Case
    {
        int index;
        const char* expected;
    };

    // Parameter 0 drives the fourth slot and shows its effect. Parameter 1 drives the fifth,
    // beyond the slots that are shown, and parameter 2 drives nothing, so both keep their plain
    // names.
    for (const auto& c : {Case{0, "(Gain) Param 0"}, Case{1, "Param 1"}, Case{2, "Param 2"}})
        EXPECT_EQ (processor.getParameterName (c.index), c.expected);
}

TEST_F (ProcessorChainTest, WarmedUpBlocksWithAFullFourSlotChainAllocateNothing)
{
    TestProcessor processor;
    processor.makeTopLevel();
    prepareForHost (processor, playHead);
    for (int slot = 0; slot < 4; ++slot)
        ASSERT_NE (loadGain (processor, slot, -1.0f), nullptr);

    auto block = signals::noise (512, 2, 0.5f);
    juce::MidiBuffer midi;
    // Room is reserved up front, and clear keeps it, so adding the events inside the counted
    // blocks needs no memory of its own.
    midi.ensureSize (4096);

    auto feed = [&] (int value)
    {
        midi.clear();
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, value), 10);
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90), 20);
        processor.processBlock (block, midi);
    };

    // Whatever the first blocks allocate is done here, before counting starts.
    for (int i = 0; i < 8; ++i)
        feed (i);

    // Counting starts with this object, so it has to come after the warm-up. The block is never
    // refilled: each pass works on the output of the one before.
    ScopedAllocationCounter counter;
    for (int i = 0; i < 32; ++i)
        feed (10 + i);
    EXPECT_EQ (counter.count(), 0u);
    EXPECT_TRUE (measure::allFinite (block));
}

} // namespace ProcessorChainTests
