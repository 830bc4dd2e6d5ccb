/*
 * Exercises saving an effect chain to a value tree and building it back, in the full form with
 * processor state and in the short form, along with the hex text that holds a processor's state
 * bytes. Most tests fill one EffectsHost, save it into a parent tree, load that tree into a second
 * host and compare the two. Processors arrive and leave while messages are pumped, so a test waits
 * with pumpUntil before it reads a slot's processor. Several tests also check the tree after
 * loading, because a load adds missing children to it.
 */
#include "tests/effect_chain/ChainTestSupport.h"

#include "effect_chain/HexStateText.h"
#include "tests/support/SignalGenerators.h"

#include <regex>

namespace ChainStateTests
{

using namespace gravik::test;

/** The tree as the host would store and return it: through the binary value-tree stream. */
juce::ValueTree throughBinaryStream (const juce::ValueTree& tree)
{
    juce::MemoryOutputStream stream;
    tree.writeToStream (stream);
    return juce::ValueTree::readFromData (stream.getData(), stream.getDataSize());
}

// Gives null both for a slot without a processor and for one holding another type, so a wait can
// poll it. Dereference the result only after such a wait has seen it non-null.
GainProcessor* gainIn (EffectsHost& chain, int slot)
{
    return dynamic_cast<GainProcessor*> (chain.getSlotProcessor (slot));
}

/** Loads a chain tree on a thread of its own; the thread can be asked to exit before it loads. */
class ChainLoader : public juce::Thread
{
public:
    // Holds the host by reference, so the host must outlive the thread. The tree is a shared
    // handle: what the load adds to it also shows in the caller's tree.
    ChainLoader (EffectsHost& target, juce::ValueTree source, bool exitFirst)
        : juce::Thread ("chain loader"), chain (target), tree (source), askToExit (exitFirst)
    {
    }

    void run() override
    {
        // The request is made from inside run() because startThread() clears the exit flag, so one
        // made earlier would be lost. It also guarantees that the flag is set before loadChain
        // begins.
        if (askToExit)
            signalThreadShouldExit();
        loaded = chain.loadChain (tree);
    }

    EffectsHost& chain;
    juce::ValueTree tree;
    const bool askToExit;
    // Atomic because the loader thread writes it and the test thread reads it.
    std::atomic<bool> loaded{false};
};

using ChainStateTest = ChainFixture;

TEST_F (ChainStateTest, ThreeSlotChainRoundTripsThroughTheFullForm)
{
    loadGain (*chain, 0, -6.0f);
    chain->getSlot (1);
    loadGain (*chain, 2, 3.0f, 40.0f);

    juce::ValueTree deck ("turntable0");
    chain->saveChain (deck);
    // Saving twice into one parent must replace the first chain child, not add a second, hence the
    // child count of one.
    chain->saveChain (deck);
    ASSERT_EQ (deck.getNumChildren(), 1);

    const auto saved = deck.getChildWithName ("effectsChain");
    EXPECT_EQ ((int) saved["numOfEffects"], 3);
    ASSERT_EQ (saved.getNumChildren(), 3);

    // A slot without an effect still gets its child, so that slot positions survive, but it
    // carries only its linkages and no properties.
    const auto empty = saved.getChildWithName ("effect1");
    ASSERT_EQ (empty.getNumChildren(), 1);
    EXPECT_EQ (empty.getChild (0).getType().toString(), "linkages");
    EXPECT_EQ (empty.getNumProperties(), 0);

    // regex_match has to cover the whole text, so an empty state, a trailing space or an
    // upper-case digit fails too.
    const std::regex hexBytes ("[0-9a-f]{2}( [0-9a-f]{2})*");
    for (const auto* name : {"effect0", "effect2"})
    {
        const auto slot = saved.getChildWithName (name);
        for (const auto* child : {"enabled", "Mix", "Live", "linkages"})
            EXPECT_TRUE (slot.getChildWithName (child).isValid()) << name << " " << child;
        EXPECT_EQ (slot["pluginName"].toString(), chain->getSlot (0)->getEffect().getIdentifier());
        EXPECT_TRUE (std::regex_match (slot["state"].toString().toStdString(), hexBytes)) << name;
    }

    // A chain of four slots, the last holding something, takes the stored three.
    auto restoredDeck = throughBinaryStream (deck);
    EffectsHost restored;
    restored.prepare (sampleRate, blockSize);
    loadGain (restored, 3, 10.0f);

    ASSERT_TRUE (restored.loadChain (restoredDeck));
    // loadChain returns before the slots have settled. The wait covers both gains being present
    // and no longer busy, and slot 3 being emptied, since the checks below read all of these.
    ASSERT_TRUE (pumpUntil (
        [&]
        {
            return gainIn (restored, 0) != nullptr && gainIn (restored, 2) != nullptr
                   && restored.getSlotProcessor (3) == nullptr && !gainIn (restored, 0)->isBusy()
                   && !gainIn (restored, 2)->isBusy();
        }));

    // Loading three stored slots empties the fourth but does not remove it, so the count stays at
    // four.
    EXPECT_EQ (restored.getNumSlots(), 4);
    EXPECT_EQ (restored.getSlotProcessor (1), nullptr);
    EXPECT_FLOAT_EQ (gainIn (restored, 0)->getGainParam().getPlainValue(), -6.0f);
    EXPECT_FLOAT_EQ (gainIn (restored, 2)->getGainParam().getPlainValue(), 3.0f);
    EXPECT_FLOAT_EQ (restored.getSlot (2)->getEffect().getMixParam().getPlainValue(), 40.0f);
    // The saved tree ended at effect2; the load added a child for the host's extra slot.
    EXPECT_TRUE (restoredDeck.getChildWithName ("effectsChain").getChildWithName ("effect3").isValid());

    // And it sounds as saved.
    chain = nullptr;
    // The -6 dB stage gives 0.5012. The 3 dB stage at 40 % mix gives 0.6 + 0.4 * 1.4125 = 1.1650.
    // Their product is 0.5839, so the 0.5 input should settle at about 0.2919; the empty slot
    // between them changes nothing.
    const auto expected = std::pow (10.0, -6.0 / 20.0) * (0.6 + 0.4 * std::pow (10.0, 3.0 / 20.0));
    juce::AudioBuffer<float> block;
    juce::MidiBuffer midi;
    // Six blocks are 3072 samples, about 70 ms, and only the very last sample is compared, which
    // leaves the output time to settle on the constant input.
    for (int b = 0; b < 6; ++b)
    {
        block = signals::dc (blockSize, 2, 0.5f);
        restored.process (block, midi);
    }
    EXPECT_NEAR (block.getSample (0, blockSize - 1), 0.5 * expected, 1.0e-5);
}

TEST_F (ChainStateTest, ShortFormCarriesEverySlotAndTheEnabledSwitch)
{
    // Asking for index 2 is enough to grow the chain to three slots; none of them holds an effect.
    chain->getSlot (2);
    chain->getSlot (1)->getEffect().getEnabledParam().setInverted (true);

    juce::ValueTree live ("liveScratch");
    chain->saveSlotsState (live);

    EXPECT_EQ ((int) live["numOfEffects"], 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE (live.getChildWithName ("plugRef" + juce::String (i))
                         .getChildWithName ("plugRefNode")
                         .getChildWithName ("plugEffectNode")
                         .isValid())
            << i;

    EffectsHost restored;
    ASSERT_TRUE (restored.loadSlotsState (throughBinaryStream (live)));
    EXPECT_EQ (restored.getNumSlots(), 3);
    // Slot 0 is checked as well, to show that the inverted switch came back on slot 1 alone.
    EXPECT_FALSE (restored.getSlot (0)->getEffect().getEnabledParam().isInverted());
    EXPECT_TRUE (restored.getSlot (1)->getEffect().getEnabledParam().isInverted());
}

TEST_F (ChainStateTest, StoredSlotCountIsClampedUnlessTheTreeHoldsMoreSlotsUpToTheRestoreCeiling)
{
    struct Case
    {
        juce::var stored;
        int slotChildren;
        int expected;
    };

    // Unreadable, zero and negative counts give 1, and a count without children behind it stops at
    // 12, even 1.0e300. When the tree holds more than 12 slot children their number decides: 20
    // stored with 14 children gives 14. The last case shows that children are capped too, at
    // maxRestoredSlots.
    for (const auto& c : {Case{{}, 0, 1}, Case{"many", 0, 1}, Case{0, 0, 1}, Case{-3, 0, 1}, Case{5, 0, 5},
                          Case{"7", 0, 7}, Case{20, 0, 12}, Case{1.0e300, 0, 12}, Case{14, 14, 14}, Case{20, 14, 14},
                          Case{10000, 10000, EffectsHost::maxRestoredSlots}})
    {
        juce::ValueTree tree ("effectsChain");
        if (!c.stored.isVoid())
            tree.setProperty ("numOfEffects", c.stored, nullptr);
        for (int i = 0; i < c.slotChildren; ++i)
            tree.appendChild (juce::ValueTree ("effect" + juce::String (i)), nullptr);

        EXPECT_EQ (EffectsHost::storedSlotCount (tree, "effect"), c.expected) << c.stored.toString();
    }
}

TEST_F (ChainStateTest, ChainGrownPastTwelveSlotsComesBackWhole)
{
    // Index 13 makes fourteen slots, beyond the 12 a stored count alone may ask for, so the
    // restore depends on the saved slot children.
    loadGain (*chain, 13, -2.0f);
    juce::ValueTree deck ("deck");
    chain->saveChain (deck);

    EffectsHost restored;
    ASSERT_TRUE (restored.loadChain (deck));
    EXPECT_EQ (restored.getNumSlots(), 14);
    ASSERT_TRUE (pumpUntil ([&] { return gainIn (restored, 13) != nullptr && !gainIn (restored, 13)->isBusy(); }));
    EXPECT_FLOAT_EQ (gainIn (restored, 13)->getGainParam().getPlainValue(), -2.0f);
}

TEST_F (ChainStateTest, LoadingOnAThreadAskedToExitAddsNothing)
{
    juce::ValueTree deck ("deck");
    {
        // The source host is destroyed at the end of this scope, so the loads below have only the
        // tree to work from.
        EffectsHost source;
        source.getSlot (4)->setDescription (gainDescription(), true);
        pumpUntil ([&] { return source.getSlotProcessor (4) != nullptr; });
        source.saveChain (deck);
    }

    for (const bool askToExit : {true, false})
    {
        SCOPED_TRACE (askToExit ? "asked to exit" : "running");
        EffectsHost target;
        ChainLoader loader (target, deck, askToExit);
        loader.startThread();
        // Messages are pumped during the wait instead of blocking on the thread, so work that has
        // to happen on the message thread can still run.
        ASSERT_TRUE (pumpUntil ([&] { return !loader.isThreadRunning(); }));
        pumpMessages (50);

        EXPECT_EQ (loader.loaded.load(), !askToExit);
        // A new host has one slot and the stored chain has five, so a count of one shows that the
        // refused load did not even add empty slots.
        EXPECT_EQ (target.getNumSlots(), askToExit ? 1 : 5);
        EXPECT_EQ (target.getSlotProcessor (4) != nullptr, !askToExit);
    }
}

TEST_F (ChainStateTest, MissingOrUnknownContentEmptiesOrKeepsSlotsAsStored)
{
    auto& gain = loadGain (*chain, 0, 5.0f);
    loadGain (*chain, 1, 1.0f);

    // Slot 0 names a plug-in nobody knows here: it keeps its gain and its setting. Slot 1's child is
    // missing: it is emptied.
    juce::ValueTree deck ("deck");
    // This handle shares its data with the child placed in deck, which is why children added by
    // the load can be checked through it afterwards.
    juce::ValueTree stored ("effectsChain");
    stored.setProperty ("numOfEffects", 2, nullptr);
    juce::ValueTree unknown ("effect0");
    unknown.setProperty ("pluginName", "VST3-Ghost-1a2b-3c4d", nullptr);
    unknown.setProperty ("state", "00 11 22", nullptr);
    stored.appendChild (unknown, nullptr);
    deck.appendChild (stored, nullptr);

    ASSERT_TRUE (chain->loadChain (deck));
    ASSERT_TRUE (pumpUntil ([&] { return chain->getSlotProcessor (1) == nullptr; }));
    // Slot 0 is expected not to change, so there is no event to wait for; the extra pumping gives
    // a wrong replacement time to show up.
    pumpMessages (50);

    // Comparing addresses proves that the same processor stayed, not that a new gain was loaded
    // with equal settings.
    EXPECT_EQ (chain->getSlotProcessor (0), &gain);
    EXPECT_FLOAT_EQ (gain.getGainParam().getPlainValue(), 5.0f);
    EXPECT_TRUE (stored.getChildWithName ("effect1").isValid());

    // A parent without a chain empties every slot and gets a chain with one empty slot child.
    juce::ValueTree bare ("deck");
    ASSERT_TRUE (chain->loadChain (bare));
    ASSERT_TRUE (pumpUntil ([&] { return chain->getSlotProcessor (0) == nullptr; }));
    EXPECT_EQ (chain->getNumSlots(), 2);
    EXPECT_TRUE (bare.getChildWithName ("effectsChain").getChildWithName ("effect0").isValid());
}

TEST (HexStateText, WritesLowerCaseBytesWithSingleSpacesAndReadsLeniently)
{
    const juce::uint8 bytes[]{0x00, 0x0a, 0xff, 0x7b};
    EXPECT_EQ (HexStateText::fromBytes (juce::MemoryBlock (bytes, sizeof (bytes))), "00 0a ff 7b");
    EXPECT_TRUE (HexStateText::fromBytes ({}).isEmpty());

    struct Case
    {
        const char* text;
        std::vector<juce::uint8> expected;
    };

    // Characters that are not hex digits are skipped and the remaining digits are paired in order,
    // even across gaps: "zz 12 q3 4" leaves 1 2 3 4 and gives 12 34. A last digit without a
    // partner is dropped, so "abc" gives only ab.
    for (const auto& c : {Case{"00 0a ff 7b", {0x00, 0x0a, 0xff, 0x7b}}, Case{"0A\nFF\t7b", {0x0a, 0xff, 0x7b}},
                          Case{"zz 12 q3 4", {0x12, 0x34}}, Case{"abc", {0xab}}, Case{"", {}}})
    {
        const auto block = HexStateText::toBytes (c.text);
        EXPECT_EQ (std::vector<juce::uint8> ((const juce::uint8*) block.getData(),
                                             (const juce::uint8*) block.getData() + block.getSize()),
                   c.expected)
            << c.text;
    }
}

TEST_F (ChainStateTest, SlotTreeOfAnEffectThatCannotLoadIsNotPouredIntoTheEffectThatStayed)
{
    auto& gain = loadGain (*chain, 0, 4.0f);

    // The known list offers this effect (a stored list may name one this build lacks), but the
    // factory cannot make it.
    ProcessorServices::getShared()->getKnownPluginList().addType (unknownBuiltInDescription());
    juce::ValueTree deck ("deck");
    juce::ValueTree stored ("effectsChain");
    stored.setProperty ("numOfEffects", 1, nullptr);
    juce::ValueTree slotTree ("effect0");
    slotTree.setProperty ("pluginName", unknownBuiltInDescription().createIdentifierString(), nullptr);
    // A mix of 10 differs from the 100 that loadGain set, so it would be noticed if it reached the
    // gain.
    juce::ValueTree mix ("Mix");
    mix.setProperty ("value", 10.0, nullptr);
    slotTree.appendChild (mix, nullptr);
    stored.appendChild (slotTree, nullptr);
    deck.appendChild (stored, nullptr);

    ASSERT_TRUE (chain->loadChain (deck));
    pumpMessages (50);
    EXPECT_EQ (chain->getSlotProcessor (0), &gain);
    // The slot's request must go back to the gain that stayed and not keep naming the effect that
    // could not be made.
    EXPECT_EQ (chain->getSlot (0)->getRequestedDescription().uniqueId, GainProcessor::gainTypeId);

    // A later refresh of the gain leaves its settings alone.
    chain->getSlot (0)->setDescription (gainDescription(), false);
    pumpMessages (50);
    EXPECT_EQ (chain->getSlotProcessor (0), &gain);
    EXPECT_FLOAT_EQ (chain->getSlot (0)->getEffect().getMixParam().getPlainValue(), 100.0f);
    EXPECT_FLOAT_EQ (gain.getGainParam().getPlainValue(), 4.0f);
}

} // namespace ChainStateTests
