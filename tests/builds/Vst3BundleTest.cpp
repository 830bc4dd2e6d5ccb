/*
 * Loads the built plug-in binary through JUCE's VST3 hosting and checks what a host would meet:
 * its description and buses, finite output, heap use per block, and state carried into a second
 * instance. The fixture scans the bundle and creates one instance before each test, then destroys
 * it afterwards. The tests that process audio enable the buses, prepare, run blocks and release,
 * in that order.
 */
#include "tests/support/AllocationCounter.h"
#include "tests/support/SignalGenerators.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

using namespace gravik::test;

namespace
{
/** Loads the built VST3 bundle through the framework's own VST3 hosting, as a host would. */
class Vst3Bundle : public ::testing::Test
{
protected:
    // A fatal failure here makes GoogleTest skip the test body, which is why the tests use
    // instance without checking it for null.
    void SetUp() override
    {
        // <bundle>.vst3/Contents/<architecture>/<binary>
        const auto bundle =
            juce::File (GRAVIK_VST3_BINARY).getParentDirectory().getParentDirectory().getParentDirectory();
        ASSERT_TRUE (bundle.exists()) << bundle.getFullPathName();

        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, bundle.getFullPathName());
        // With exactly one type found, found[0] needs no choosing. It is copied because the
        // OwnedArray deletes its elements when SetUp returns.
        ASSERT_EQ (found.size(), 1);
        description = *found[0];

        juce::String error;
        instance = format.createInstanceFromDescription (description, sampleRate, blockSize, error);
        ASSERT_NE (instance, nullptr) << error;
    }

    void TearDown() override { instance.reset(); }

    static constexpr double sampleRate = 44100.0;
    static constexpr int blockSize = 512;
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> instance;
};
} // namespace

TEST_F (Vst3Bundle, DescribesItselfAsTheProgram)
{
    EXPECT_EQ (description.name, "KW Gravik");
    EXPECT_EQ (description.manufacturerName, "Veltrin Software");
    EXPECT_EQ (description.version, "8.29");
    EXPECT_FALSE (description.isInstrument);

    juce::StringArray inputs, outputs;
    for (int i = 0; i < instance->getBusCount (true); ++i)
        inputs.add (instance->getBus (true, i)->getName());
    for (int i = 0; i < instance->getBusCount (false); ++i)
        outputs.add (instance->getBus (false, i)->getName());
    EXPECT_EQ (inputs, juce::StringArray ({"Vinyl In", "Live In"}));
    EXPECT_EQ (outputs, juce::StringArray ({"Out"}));
    EXPECT_EQ (instance->getMainBusNumOutputChannels(), 2);
}

TEST_F (Vst3Bundle, RunsBlocksWithFiniteOutput)
{
    instance->enableAllBuses();
    instance->prepareToPlay (sampleRate, blockSize);

    // processBlock works in place, so one buffer must hold the larger of the two totals. The
    // single output bus has 2 channels, so the 4 expected here come from the two input buses
    // together.
    const auto channels = juce::jmax (instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels());
    ASSERT_EQ (channels, 4);
    auto input = signals::sine (440.0, sampleRate, blockSize, channels, 0.5f);

    for (int block = 0; block < 20; ++block)
    {
        // A fresh copy for each block, as processBlock overwrites its buffer and the next block
        // would otherwise be fed the previous output.
        juce::AudioBuffer<float> buffer (input);
        juce::MidiBuffer midi;
        instance->processBlock (buffer, midi);
        ASSERT_TRUE (measure::allFinite (buffer));
    }
    instance->releaseResources();
}

// The framework's wrapper used to copy each input bus's channel map once per block. The host side
// of the framework allocates nothing per block either, so the count covers the plug-in's path.
TEST_F (Vst3Bundle, AWarmedUpBlockAllocatesNothing)
{
    instance->enableAllBuses();
    instance->prepareToPlay (sampleRate, blockSize);
    const auto channels = juce::jmax (instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels());
    const auto input = signals::sine (440.0, sampleRate, blockSize, channels, 0.5f);

    juce::AudioBuffer<float> buffer (channels, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (1024);

    const auto runBlock = [&]
    {
        // The sizes already match and true asks JUCE not to reallocate, so refilling the buffer
        // adds nothing to the count.
        buffer.makeCopyOf (input, true);
        midi.clear();
        instance->processBlock (buffer, midi);
    };

    // Allocations made on first use happen in these uncounted blocks.
    for (int block = 0; block < 50; ++block)
        runBlock();

    for (int block = 0; block < 10; ++block)
    {
        // One counter per block, so a failure names the block it happened in.
        const ScopedAllocationCounter counter;
        runBlock();
        EXPECT_EQ (counter.count(), 0u) << "block " << block << ", " << counter.bytes() << " bytes";
    }

    EXPECT_TRUE (measure::allFinite (buffer));
    instance->releaseResources();
}

TEST_F (Vst3Bundle, StateRoundTripsThroughAFreshInstance)
{
    juce::MemoryBlock saved;
    instance->getStateInformation (saved);
    ASSERT_GT (saved.getSize(), 0u);

    juce::VST3PluginFormat format;
    juce::String error;
    auto second = format.createInstanceFromDescription (description, sampleRate, blockSize, error);
    ASSERT_NE (second, nullptr) << error;
    second->setStateInformation (saved.getData(), (int) saved.getSize());

    juce::MemoryBlock again;
    second->getStateInformation (again);
    // Compares size and every byte, so saving must give the same bytes again for the same state.
    EXPECT_EQ (again, saved);
}
