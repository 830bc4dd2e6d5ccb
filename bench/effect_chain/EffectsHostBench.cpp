/*
 * Times EffectsHost::process for chains of 0, 1 and 12 built-in gains, so that a fixed cost and a
 * cost per slot can be told apart. Setup fills the slots, runs the message loop until each one
 * reports a processor, sets the gains and only then enters the timed loop.
 */
#include "effect_chain/KnownPlugins.h"
#include "effect_chain/EffectsHost.h"
#include "effects/dynamics/GainProcessor.h"
#include "parameters/MidiParam.h"
#include "tests/support/TempDataRoot.h"

#include <benchmark/benchmark.h>

namespace
{
/** A chain of n gains at -1 dB processing 512-sample stereo blocks of noise. The input is copied into
    the block every time (about 4 KB), so the figure includes that copy. */
void chainOfGains (benchmark::State& state)
{
    constexpr int blockSize = 512;
    const auto numGains = (int) state.range (0);

    // Keeps the shared state out of the user's data folders.
    const gravik::test::TempDataRoot scratch;
    {
        EffectsHost chain;
        chain.prepare (44100.0, blockSize);

        for (int i = 0; i < numGains; ++i)
            chain.getSlot (i)->setDescription (KnownPlugins::describeBuiltIn ({"Gain", GainProcessor::gainTypeId}),
                                               true);

        auto loaded = [&]
        {
            for (int i = 0; i < numGains; ++i)
                if (chain.getSlotProcessor (i) == nullptr)
                    return false;
            return true;
        };

        // Polls the slots between 5 ms turns of the message loop, at most 500 of them or about 2.5
        // s. With no gains loaded() is true at once.
        for (int tries = 0; tries < 500 && !loaded(); ++tries)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

        if (!loaded())
        {
            state.SkipWithError ("the gains did not load");
            return;
        }

        for (int i = 0; i < numGains; ++i)
            dynamic_cast<GainProcessor*> (chain.getSlotProcessor (i))->getGainParam().setPlainValue (-1.0f);

        juce::AudioBuffer<float> input (2, blockSize), block (2, blockSize);
        juce::Random random (1);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < blockSize; ++i)
                input.setSample (channel, i, random.nextFloat() - 0.5f);

        juce::MidiBuffer midi;
        midi.ensureSize (1024);

        for (auto _ : state)
        {
            // The chain works in place. Without a fresh copy, twelve gains would take 12 dB off
            // the same block on each pass and soon time near-silence.
            block.makeCopyOf (input, true);
            midi.clear();
            chain.process (block, midi);
            benchmark::DoNotOptimize (block.getReadPointer (0));
        }

        state.SetItemsProcessed (state.iterations() * blockSize);
        state.SetLabel ("ns per 512-sample block");
    }
    // Runs after the chain is destroyed but while scratch still exists, so messages left in the
    // queue are handled before the temporary folder goes.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}
} // namespace

BENCHMARK (chainOfGains)->Arg (0)->Arg (1)->Arg (12)->Unit (benchmark::kNanosecond);
