#include "FuzzGuards.h"
#include "RobustnessSupport.h"

#include "effect_chain/HexStateText.h"
#include "parameters/MidiMapping.h"
#include "plugin_base/InstanceSettingsFile.h"
#include "core/SafeValueTreeReader.h"

#include <gtest/gtest.h>

namespace AbsurdStateTests
{

using namespace gravik::test;

/** Gives every parameter child in the tree values far outside anything the program writes: values
    and ranges at and beyond the float range, quantiser and wave indexes at the ends of the int range,
    and a running automator with huge settings. Built-in slot states (hex text) get the same. */
void makeAbsurd (juce::ValueTree tree, int& counter)
{
    for (auto child : tree)
        makeAbsurd (child, counter);

    if (tree.hasProperty ("value"))
    {
        const double huge[] = {1.0e38, -1.0e38, 1.0e300, -1.0e300};
        tree.setProperty ("value", huge[counter++ % 4], nullptr);
        tree.setProperty ("UnQ_Prop_CurrentRange_min", -1.0e38, nullptr);
        tree.setProperty ("UnQ_Prop_CurrentRange_max", 1.0e300, nullptr);
        tree.setProperty ("Beat_Prop_CurrentRange_min", -1.0e300, nullptr);
        tree.setProperty ("Beat_Prop_CurrentRange_max", 1.0e38, nullptr);
        tree.setProperty ("Pitch_Prop_CurrentRange_max", 1.0e38, nullptr);
        tree.setProperty ("QIndex", std::numeric_limits<int>::max(), nullptr);
        tree.setProperty ("pitch_QIndex", std::numeric_limits<int>::min(), nullptr);

        auto automator = tree.getOrCreateChildWithName ("Automator", nullptr);
        automator.setProperty ("enabled", true, nullptr);
        for (const auto* key : {"baseValue", "phase", "volume", "masterPitchOffset", "toneOffset", "blepOvertoneDepth",
                                "phaseAngleTarget", "pan"})
            automator.setProperty (key, 1.0e38, nullptr);
        automator.setProperty ("skew", -1.0e38, nullptr);
        automator.setProperty ("waveType", std::numeric_limits<int>::max(), nullptr);
    }

    if (tree.hasProperty ("state") && tree["state"].isString())
    {
        const auto inner = HexStateText::toBytes (tree["state"].toString());
        auto innerTree = StateBlockCoding::readBlock (inner.getData(), (int) inner.getSize());
        if (innerTree.isValid())
        {
            makeAbsurd (innerTree, counter);
            juce::MemoryBlock rewritten;
            StateBlockCoding::writeBlock (innerTree, rewritten);
            tree.setProperty ("state", HexStateText::fromBytes (rewritten), nullptr);
        }
    }
}

// A well-formed state with absurd content: a chain claiming and holding 10,000 slots, and values and
// indexes far outside their ranges everywhere. It loads in bounded time, the chain takes no more than
// its ceiling of slots, every parameter (the gains' too) holds a value in range, and the output stays
// finite while the automators run.
TEST (AbsurdState, HugeChainsAndOutOfRangeValuesLoadBoundedAndClamped)
{
    TempDataRoot roots;
    ChainedTestProcessor chained;
    auto& processor = chained.processor;

    const auto seed = chained.hostBlock();
    auto tree = StateBlockCoding::readBlock (seed.getData(), (int) seed.getSize());
    auto chain = tree.getChildWithName ("effectsChain");
    ASSERT_TRUE (chain.isValid());

    int counter = 0;
    const auto gainSlot = chain.getChildWithName ("effect0").createCopy();
    makeAbsurd (tree, counter);

    chain.removeAllChildren (nullptr);
    chain.setProperty ("numOfEffects", 10000, nullptr);
    for (int i = 0; i < 10000; ++i)
    {
        juce::ValueTree slot ("effect" + juce::String (i));
        if (i < 100)
        {
            slot.copyPropertiesAndChildrenFrom (gainSlot, nullptr);
            makeAbsurd (slot, counter);
        }
        chain.appendChild (slot, nullptr);
    }

    juce::MemoryBlock block;
    StateBlockCoding::writeBlock (tree, block);

    HangWatchdog watchdog (60000);
    {
        const ScopedHangBound bound (watchdog, "the absurd state");
        processor.setStateInformation (block.getData(), (int) block.getSize());
        ASSERT_TRUE (settle (processor, 60000));
    }

    auto& loadedChain = *processor.getEffectsHost();
    EXPECT_EQ (loadedChain.getNumSlots(), EffectsHost::maxRestoredSlots);
    EXPECT_TRUE (parametersInRange (processor));

    int gains = 0;
    for (int i = 0; i < loadedChain.getNumSlots(); ++i)
    {
        if (auto* gain = dynamic_cast<GainProcessor*> (loadedChain.getSlotProcessor (i)))
        {
            ++gains;
            EXPECT_TRUE (parametersInRange (*gain)) << "slot " << i;
        }
    }
    EXPECT_EQ (gains, EffectsHost::maxRestoredSlots) << "every restored slot holds its gain";

    EXPECT_TRUE (processesFinite (processor, 20));
}

// Instance settings whose MIDI map holds tens of thousands of distinct entries for one parameter (each
// from another device): the load stays bounded in time and in what it takes.
TEST (AbsurdState, HugeMidiMapsLoadBounded)
{
    TempDataRoot roots;
    ChainedTestProcessor chained;
    auto& processor = chained.processor;
    processor.param (0).addMapping (MidiMapping (juce::MidiMessage::controllerEvent (1, 20, 64), "Jog"));
    processor.saveInstanceSettings();

    const auto file = InstanceSettingsFile::fileFor (processor.getName());
    auto settings = SafeValueTreeReader::readFile (file);
    ASSERT_TRUE (settings.isValid());

    // The first map with an entry, wherever the parameter keeps it.
    std::function<juce::ValueTree (juce::ValueTree)> findMap = [&findMap] (juce::ValueTree tree)
    {
        if (tree.hasType ("midiMap") && tree.getNumChildren() > 0)
            return tree;
        for (auto child : tree)
            if (auto found = findMap (child); found.isValid())
                return found;
        return juce::ValueTree();
    };
    auto map = findMap (settings);
    ASSERT_TRUE (map.isValid());

    const auto entry = map.getChild (0).createCopy();
    for (int i = 0; i < 30000; ++i)
        map.appendChild (entry.createCopy().setProperty ("device", "Device " + juce::String (i), nullptr), nullptr);
    ASSERT_TRUE (InstanceSettingsFile::save (settings, processor.getName()));

    HangWatchdog watchdog (20000);
    {
        const ScopedHangBound bound (watchdog, "30,000 MIDI map entries");
        processor.loadInstanceSettings();
    }

    // The learnt source answers; the flood of copies from other devices is not all taken.
    EXPECT_TRUE (processor.param (0).findMatch (juce::MidiMessage::controllerEvent (1, 20, 10), "Jog", false, false));
    EXPECT_LE (processor.param (0).getDeviceNames().size(), 256);
    EXPECT_TRUE (parametersInRange (processor));
}

} // namespace AbsurdStateTests
