#pragma once

#include "plugin_base/InternalPlugin.h"
#include "plugin_base/ProcessorServices.h"
#include "tests/support/TempDataRoot.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

/** The effect benchmarks' one harness: an effect as a chain slot runs it, its whole frame on
    512-sample stereo blocks of noise at 44.1 kHz, with the shared transport playing and moving on by
    each block. The figure "ns_per_stereo_sample" is the time of one block divided by its 512 sample
    frames; the copy of the input into the block (4 KB) is included. */
namespace gravik::bench
{
constexpr double effectSampleRate = 44100.0;
constexpr int effectBlockSize = 512;

inline void reportPerStereoSample (benchmark::State& state)
{
    state.counters["ns_per_stereo_sample"] = benchmark::Counter (
        (double) state.iterations() * effectBlockSize, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed (state.iterations() * effectBlockSize);
}

inline void runEffect (benchmark::State& state, const std::function<std::unique_ptr<InternalPlugin>()>& make)
{
    const gravik::test::TempDataRoot scratch;
    auto services = ProcessorServices::getShared();
    services->setSampleRateAndBlockSize (effectSampleRate, effectBlockSize);
    auto& playHead = services->getPlayHead();

    auto effect = make();
    effect->setPlayHead (&playHead);
    effect->prepareToPlay (effectSampleRate, effectBlockSize);

    juce::AudioBuffer<float> input (2, effectBlockSize), block (2, effectBlockSize);
    juce::Random random (1);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < effectBlockSize; ++i)
            input.setSample (channel, i, 0.5f * (random.nextFloat() - 0.5f));

    juce::MidiBuffer midi;
    midi.ensureSize (1024);

    for (auto _ : state)
    {
        block.makeCopyOf (input, true);
        midi.clear();
        playHead.advance (effectBlockSize, (float) effectSampleRate);
        effect->processBlock (block, midi);
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }

    reportPerStereoSample (state);
}
} // namespace gravik::bench
