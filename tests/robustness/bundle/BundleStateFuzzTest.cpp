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

/** The processor's own parameters in a state it wrote: each top-level child's name and value. (A
    state read settles what a fresh instance leaves open, such as the envelope ranges and the cues of
    empty players, so a whole tree does not come back byte for byte; its parameters must.) */
juce::StringPairArray parametersOf (const juce::ValueTree& tree)
{
    juce::StringPairArray values;
    for (const auto& child : tree)
        if (child.hasProperty ("value"))
            values.set (child.getType().toString(), child["value"].toString());
    return values;
}

bool sameParameters (const juce::ValueTree& a, const juce::ValueTree& b)
{
    return a.isValid() && b.isValid() && a.getType() == b.getType() && parametersOf (a) == parametersOf (b);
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

        // A rich state as the program writes one: every host parameter moved off its default (the
        // plug-in takes host changes at its next block), saved, and read back once, since reading a
        // state settles what a fresh instance leaves open (ranges, empty players' cues); then the
        // plug-in starts fresh again.
        for (auto* parameter : instance->getParameters())
            parameter->setValue (juce::jlimit (0.0f, 1.0f, 1.0f - parameter->getValue() * 0.5f - 0.2f));
        processesFinite();
        loadComponentState (componentState());
        processesFinite();
        richComponentBytes = componentState();
        loadComponentState (freshComponent);
        processesFinite();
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

    /** The rich state with the trailer the plug-in itself wrote. */
    const juce::MemoryBlock& richComponent() const { return richComponentBytes; }

    /** The tree part of the rich state. */
    juce::ValueTree richStateTree() const
    {
        const auto part = treePartOf (richComponentBytes);
        return juce::ValueTree::readFromData (part.getData(), part.getSize());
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
    juce::MemoryBlock freshComponent, richComponentBytes;
};

class BundleStateFuzz : public BundleState, public ::testing::WithParamInterface<StateMutator::Kind>
{
};
} // namespace

TEST_F (BundleState, RichStateRoundTripsThroughTheWrapper)
{
    ASSERT_TRUE (treePartOf (freshComponent).getSize() > 0) << "the wrapper appends its trailer";

    ASSERT_FALSE (sameParameters (savedTree(), richStateTree())) << "the rich state differs from the fresh one";

    loadComponentState (richComponent());
    EXPECT_TRUE (sameParameters (savedTree(), richStateTree()));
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
        loadComponentState (freshComponent);

        {
            const ScopedHangBound bound (watchdog, c.what);
            loadComponentState (c.block);
        }

        EXPECT_TRUE (processesFinite());
        EXPECT_EQ (sameParameters (savedTree(), richStateTree()), c.treeLoads);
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
    ASSERT_TRUE (sameParameters (savedTree(), richStateTree()));
    const auto stateType = richStateTree().getType(); // the processor's own ("Gravik")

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
            ASSERT_TRUE (savedTree().hasType (stateType)) << what;
            ASSERT_LT (heapBytesInUse(), heapAtStart + heapGrowthBound) << what;
        }
    }

    loadComponentState (richSeed);
    EXPECT_TRUE (sameParameters (savedTree(), richStateTree()));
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
