#include "tests/robustness/FuzzGuards.h"
#include "tests/robustness/StateMutator.h"
#include "tests/support/SignalGenerators.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

using namespace gravik::test;

namespace
{
constexpr int casesPerSeedAndKind = 600;
constexpr int hangBoundMs = 5000;
constexpr size_t heapGrowthBound = 64 * 1024 * 1024;

// The wrapper's trailer: the private data, its 64-bit length, then this text.
const juce::String trailerMagic ("JUCEPrivateData");
constexpr size_t trailerFixedBytes = 8 + 15; // the length and the text

/** The tree bytes in front of the trailer of a state the plug-in wrote. */
juce::MemoryBlock treePartOf (const juce::MemoryBlock& component)
{
    const auto size = component.getSize();
    if (size < trailerFixedBytes + 8)
        return {};

    juce::uint64 privateSize;
    std::memcpy (&privateSize, static_cast<const char*> (component.getData()) + size - trailerFixedBytes, 8);
    privateSize = juce::ByteOrder::swapIfBigEndian (privateSize);
    if (privateSize > size - trailerFixedBytes - 8)
        return {};

    return {component.getData(), (size_t) (size - trailerFixedBytes - privateSize - 8)};
}

/** A state as the full program writes one: every kind of value, parameter children, a session and an
    effect chain whose slots carry nested blocks as hex text. */
juce::ValueTree richStateTree()
{
    juce::ValueTree tree ("KW_Gravik");
    tree.setProperty ("name", juce::String (juce::CharPointer_UTF8 ("Scratch set \xc3\xbc \xe2\x9c\x93")), nullptr);
    tree.setProperty ("product_version", 8.29, nullptr);
    tree.setProperty ("dirty", true, nullptr);
    tree.setProperty ("typeId", 21, nullptr);
    tree.setProperty ("savedAt", (juce::int64) 1 << 40, nullptr);
    tree.setProperty ("cover", juce::var (juce::MemoryBlock ("\x01\x02\x00\xff", 4)), nullptr);
    tree.setProperty ("tags", juce::Array<juce::var> ({1, "two", 3.5, juce::Array<juce::var> ({true, false})}),
                      nullptr);
    tree.appendChild (juce::ValueTree ("session"), nullptr);

    for (int i = 0; i < 6; ++i)
    {
        juce::ValueTree parameter ("Param" + juce::String (i));
        parameter.setProperty ("UnQ_Prop_CurrentRange_min", 0.0, nullptr);
        parameter.setProperty ("UnQ_Prop_CurrentRange_max", 1.0, nullptr);
        parameter.setProperty ("units", "%", nullptr);
        parameter.setProperty ("QIndex", 0, nullptr);
        parameter.setProperty ("value", 0.1 * i, nullptr);
        tree.appendChild (parameter, nullptr);
    }

    juce::ValueTree chain ("effectsChain");
    chain.setProperty ("numOfEffects", 3, nullptr);

    for (int i = 0; i < 3; ++i)
    {
        juce::ValueTree inner ("Gain");
        inner.appendChild (juce::ValueTree ("Gain").setProperty ("value", -6.0 + i, nullptr), nullptr);
        juce::MemoryOutputStream innerBytes;
        inner.writeToStream (innerBytes);

        juce::ValueTree slot ("effect" + juce::String (i));
        slot.setProperty ("pluginName", "Gain", nullptr);
        slot.setProperty ("state", juce::String::toHexString (innerBytes.getData(), (int) innerBytes.getDataSize()),
                          nullptr);
        chain.appendChild (slot, nullptr);
    }

    tree.appendChild (chain, nullptr);
    return tree;
}

juce::MemoryBlock bytesOf (const juce::ValueTree& tree)
{
    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    return out.getMemoryBlock();
}

/** The program's processor inside the built bundle, loaded through the framework's VST3 hosting as a
    host loads it. The host side wraps the plug-in's component state in an XML envelope; the tests
    take the component bytes out and wrap damaged copies again, so the plug-in sees exactly those. */
class BundleState : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // <bundle>.vst3/Contents/<architecture>/<binary>
        const auto bundle =
            juce::File (GRAVIK_VST3_BINARY).getParentDirectory().getParentDirectory().getParentDirectory();
        ASSERT_TRUE (bundle.exists()) << bundle.getFullPathName();

        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, bundle.getFullPathName());
        ASSERT_EQ (found.size(), 1);

        juce::String error;
        instance = format.createInstanceFromDescription (*found[0], sampleRate, blockSize, error);
        ASSERT_NE (instance, nullptr) << error;

        instance->enableAllBuses();
        instance->prepareToPlay (sampleRate, blockSize);
        const auto channels = juce::jmax (instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels());
        input = signals::sine (440.0, sampleRate, blockSize, channels, 0.5f);
        freshComponent = componentState();
    }

    void TearDown() override
    {
        if (instance != nullptr)
            instance->releaseResources();
        instance.reset();
    }

    juce::MemoryBlock componentState()
    {
        juce::MemoryBlock envelope;
        instance->getStateInformation (envelope);

        juce::MemoryBlock component;
        if (const auto xml = juce::AudioProcessor::getXmlFromBinary (envelope.getData(), (int) envelope.getSize()))
            if (const auto* part = xml->getChildByName ("IComponent"))
                component.fromBase64Encoding (part->getAllSubText());

        return component;
    }

    void loadComponentState (const juce::MemoryBlock& component)
    {
        juce::XmlElement envelope ("VST3PluginState");
        envelope.createNewChildElement ("IComponent")->addTextElement (component.toBase64Encoding());

        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (envelope, block);
        instance->setStateInformation (block.getData(), (int) block.getSize());
    }

    /** The plug-in's state as a tree: what it would give a host to save now. */
    juce::ValueTree savedTree()
    {
        const auto part = treePartOf (componentState());
        return juce::ValueTree::readFromData (part.getData(), part.getSize()); // the plug-in's own, well-formed
    }

    /** The rich tree followed by the trailer the plug-in itself wrote. */
    juce::MemoryBlock richComponent()
    {
        auto block = bytesOf (richStateTree());
        const auto trailerStart = treePartOf (freshComponent).getSize();
        block.append (static_cast<const char*> (freshComponent.getData()) + trailerStart,
                      freshComponent.getSize() - trailerStart);
        return block;
    }

    bool processesFinite()
    {
        juce::AudioBuffer<float> buffer (input);
        juce::MidiBuffer midi;
        instance->processBlock (buffer, midi);
        return measure::allFinite (buffer);
    }

    static constexpr double sampleRate = 44100.0;
    static constexpr int blockSize = 512;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::AudioBuffer<float> input;
    juce::MemoryBlock freshComponent;
};

class BundleStateFuzz : public BundleState, public ::testing::WithParamInterface<StateMutator::Kind>
{
};
} // namespace

TEST_F (BundleState, RichStateRoundTripsThroughTheWrapper)
{
    ASSERT_TRUE (treePartOf (freshComponent).getSize() > 0) << "the wrapper appends its trailer";

    loadComponentState (richComponent());
    EXPECT_TRUE (savedTree().isEquivalentTo (richStateTree()));
}

// The trailer's length comes from the host's bytes. Lengths the block cannot hold, a magic text whose
// last byte starts a multi-byte character and damaged private data must neither read outside the
// block nor hang; a trailer that does not fit is no trailer, so the tree in front still loads.
TEST_F (BundleState, TrailersThatDoNotFitTheBlockAreNotFollowed)
{
    const auto rich = richComponent();
    const auto lengthOffset = rich.getSize() - trailerFixedBytes;
    const auto privateSize = rich.getSize() - trailerFixedBytes - 8 - treePartOf (rich).getSize();

    const auto withLength = [&] (juce::uint64 length)
    {
        auto block = rich;
        length = juce::ByteOrder::swapIfBigEndian (length);
        block.copyFrom (&length, (int) lengthOffset, 8);
        return block;
    };

    struct Case
    {
        const char* what;
        juce::MemoryBlock block;
        bool treeLoads;
    };

    auto damagedMagic = rich;
    damagedMagic[damagedMagic.getSize() - 1] = (char) 0xe1; // 'a' with its top bit set: a three-byte lead

    auto hugePrivateCount = rich;
    {
        // The private tree's property count ("01 01" after its type) claims two billion properties.
        const auto at = rich.getSize() - trailerFixedBytes - privateSize + trailerMagic.length() + 1;
        const juce::uint8 huge[] = {0x04, 0xff, 0xff, 0xff, 0x7f};
        hugePrivateCount.removeSection (at, 2);
        hugePrivateCount.insert (huge, sizeof (huge), at);
        auto length = juce::ByteOrder::swapIfBigEndian ((juce::uint64) privateSize + 3);
        hugePrivateCount.copyFrom (&length, (int) (hugePrivateCount.getSize() - trailerFixedBytes), 8);
    }

    const Case cases[] = {
        {"the length the wrapper wrote", withLength (privateSize), true},
        {"a length one byte too long for the block", withLength (rich.getSize() - trailerFixedBytes - 8 + 1), true},
        {"a length of four gigabytes", withLength (0x100000000ull), true},
        {"the largest length", withLength (~0ull), true},
        {"a length that wraps the size to a small number", withLength (rich.getSize() - trailerFixedBytes), true},
        {"a magic text ending in a multi-byte lead", damagedMagic, true},
        {"private data claiming two billion properties", hugePrivateCount, true},
        {"a block of only the trailer's fixed part",
         juce::MemoryBlock (static_cast<const char*> (rich.getData()) + lengthOffset, trailerFixedBytes), false},
    };

    HangWatchdog watchdog (hangBoundMs);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        loadComponentState (bytesOf (juce::ValueTree ("KW_Gravik")));

        {
            const ScopedHangBound bound (watchdog, c.what);
            loadComponentState (c.block);
        }

        EXPECT_TRUE (processesFinite());
        EXPECT_EQ (savedTree().isEquivalentTo (richStateTree()), c.treeLoads);
    }
}

// Damaged copies of the plug-in's own state (the small one it starts with and a rich one it was given)
// go into the bundle; after each it must answer in time, put out finite audio, still hold a state it
// can save, and keep the heap bounded. The intact rich state must still load at the end.
TEST_P (BundleStateFuzz, DamagedStatesNeverCrashHangOrSilenceThePlugIn)
{
    const auto kind = GetParam();
    loadComponentState (richComponent());
    const auto richSeed = componentState();
    ASSERT_TRUE (savedTree().isEquivalentTo (richStateTree()));

    HangWatchdog watchdog (hangBoundMs);
    const auto heapAtStart = heapBytesInUse();

    for (const auto& [seedName, seed] : {std::pair{"fresh", freshComponent}, std::pair{"rich", richSeed}})
    {
        const StateMutator mutator (seed, 7);

        for (int i = 0; i < casesPerSeedAndKind; ++i)
        {
            const auto what =
                juce::String (seedName) + " state, " + StateMutator::kindName (kind) + ", case " + juce::String (i);
            {
                const ScopedHangBound bound (watchdog, what);
                loadComponentState (mutator.make (i, kind));
            }

            ASSERT_TRUE (processesFinite()) << what;
            ASSERT_TRUE (savedTree().hasType ("KW_Gravik")) << what;
            ASSERT_LT (heapBytesInUse(), heapAtStart + heapGrowthBound) << what;
        }
    }

    loadComponentState (richSeed);
    EXPECT_TRUE (savedTree().isEquivalentTo (richStateTree()));
}

INSTANTIATE_TEST_SUITE_P (Kinds, BundleStateFuzz,
                          ::testing::Values (StateMutator::bitFlips, StateMutator::telltaleBytes,
                                             StateMutator::truncation, StateMutator::splice, StateMutator::hugeCount),
                          [] (const auto& info)
                          {
                              return juce::String (StateMutator::kindName (info.param))
                                  .retainCharacters ("abcdefghijklmnopqrstuvwxyz")
                                  .toStdString();
                          });
