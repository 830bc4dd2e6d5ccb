/*
 * Compares a chain of four hosted VST3 gains with the same chain of built-in gains. Both
 * benchmarks go through fourSlots, which picks a description, loads it into each slot, waits for
 * the processors and times the chain on identical noise. Only the description differs between
 * them.
 */
#include "effect_chain/EffectsHost.h"
#include "effect_chain/KnownPlugins.h"
#include "effects/dynamics/GainProcessor.h"
#include "plugin_base/ProcessorServices.h"
#include "tests/support/TempDataRoot.h"

#include <benchmark/benchmark.h>

namespace
{
/** The description of the test gain plug-in (built with the tests), put in the known list. */
juce::PluginDescription knownTestGain()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (
        found, juce::File (GRAVIK_TEST_VST3_FOLDER).getChildFile ("Gravik Test Gain.vst3").getFullPathName());
    // An empty description stands for "not found"; fourSlots recognises it by its empty name and
    // skips the benchmark.
    if (found.isEmpty())
        return {};

    ProcessorServices::getShared()->getKnownPluginList().addType (*found[0]);
    // Returned by value, because found deletes its descriptions when this function ends.
    return *found[0];
}

/** Four slots holding either the hosted test gain at 0 dB (a pass-through) or the built-in gain at
    0 dB, on 512-sample stereo blocks of noise: the difference is the cost of hosting. */
void fourSlots (benchmark::State& state, bool hosted)
{
    constexpr int blockSize = 512;
    constexpr int numSlots = 4;
    const gravik::test::TempDataRoot scratch;
    {
        // Looked up after scratch is created, since knownTestGain already reaches the shared
        // services.
        const auto description =
            hosted ? knownTestGain() : KnownPlugins::describeBuiltIn ({"Gain", GainProcessor::gainTypeId});
        if (description.name.isEmpty())
        {
            state.SkipWithError ("the test plug-in was not found");
            return;
        }

        EffectsHost chain;
        chain.prepare (44100.0, blockSize);
        for (int i = 0; i < numSlots; ++i)
            chain.getSlot (i)->setDescription (description, true);

        auto loaded = [&]
        {
            for (int i = 0; i < numSlots; ++i)
                if (chain.getSlotProcessor (i) == nullptr)
                    return false;
            return true;
        };
        // Allows up to 1000 turns of 5 ms, about 5 s, before the benchmark is skipped.
        for (int tries = 0; tries < 1000 && !loaded(); ++tries)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        if (!loaded())
        {
            state.SkipWithError ("the effects did not load");
            return;
        }

        juce::AudioBuffer<float> input (2, blockSize), block (2, blockSize);
        // The fixed seed gives both variants the same samples, between -0.5 and 0.5.
        juce::Random random (1);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < blockSize; ++i)
                input.setSample (channel, i, random.nextFloat() - 0.5f);

        juce::MidiBuffer midi;
        midi.ensureSize (1024);

        for (auto _ : state)
        {
            block.makeCopyOf (input, true);
            // Drops events the last pass may have left, so that they cannot pile up from one
            // iteration to the next.
            midi.clear();
            chain.process (block, midi);
            benchmark::DoNotOptimize (block.getReadPointer (0));
        }

        state.SetItemsProcessed (state.iterations() * blockSize);
        state.SetLabel ("ns per 512-sample block");
    }
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}

// The difference between the two times, divided by four, is the hosting cost of one slot.
void fourHostedPassThroughs (benchmark::State& state) { fourSlots (state, true); }
void fourBuiltInGains (benchmark::State& state) { fourSlots (state, false); }
} // namespace

BENCHMARK (fourHostedPassThroughs)->Unit (benchmark::kNanosecond);
BENCHMARK (fourBuiltInGains)->Unit (benchmark::kNanosecond);
