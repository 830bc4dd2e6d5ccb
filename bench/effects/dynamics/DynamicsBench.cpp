#include "effects/dynamics/CompressorProcessor.h"
#include "effects/dynamics/LimiterProcessor.h"
#include "effects/dynamics/MBandCompressorProcessor.h"
#include "parameters/MidiParam.h"
#include "tests/support/TempDataRoot.h"

#include <benchmark/benchmark.h>

#include <functional>

namespace
{
constexpr double sampleRate = 44100.0;
constexpr int blockSize = 512;

/** One effect as a chain slot runs it: its whole frame on 512-sample stereo blocks of noise at
    44.1 kHz, with the shared transport playing (so the compressors write their histories). The
    figure "ns_per_stereo_sample" is the time of one block divided by its 512 sample frames. */
void runEffect (benchmark::State& state, const std::function<std::unique_ptr<InternalPlugin>()>& make)
{
    const gravik::test::TempDataRoot scratch;
    auto services = ProcessorServices::getShared();
    auto& playHead = services->getPlayHead();

    auto effect = make();
    effect->setPlayHead (&playHead);
    effect->prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> input (2, blockSize), block (2, blockSize);
    juce::Random random (1);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < blockSize; ++i)
            input.setSample (channel, i, 0.5f * (random.nextFloat() - 0.5f));

    juce::MidiBuffer midi;
    midi.ensureSize (1024);

    for (auto _ : state)
    {
        block.makeCopyOf (input, true);
        midi.clear();
        playHead.advance (blockSize, (float) sampleRate);
        effect->processBlock (block, midi);
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }

    state.counters["ns_per_stereo_sample"] = benchmark::Counter (
        (double) state.iterations() * blockSize, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed (state.iterations() * blockSize);
}

/** A compressor working on the noise (threshold -30 dB) with the given detection. */
std::function<std::unique_ptr<InternalPlugin>()> compressor (bool usePeak, float lookaheadMs, float window = 256.0f)
{
    return [=]
    {
        using C = CompressorProcessor;
        auto c = std::make_unique<C>();
        c->getParam (C::thresholdParam).setPlainValue (-30.0f);
        c->getParam (C::usePeakParam).setPlainValue (usePeak ? 1.0f : 0.0f);
        c->getParam (C::lookaheadParam).setPlainValue (lookaheadMs);
        c->getParam (C::windowParam).setPlainValue (window);
        return std::unique_ptr<InternalPlugin> (std::move (c));
    };
}

template <typename Processor>
std::unique_ptr<InternalPlugin> make()
{
    return std::make_unique<Processor>();
}
} // namespace

BENCHMARK_CAPTURE (runEffect, CompressorRms, compressor (false, 0.0f));
BENCHMARK_CAPTURE (runEffect, CompressorPeak, compressor (true, 0.0f));
BENCHMARK_CAPTURE (runEffect, CompressorRmsLookahead10ms, compressor (false, 10.0f));
BENCHMARK_CAPTURE (runEffect, CompressorPeakLookahead10ms, compressor (true, 10.0f));
// The RMS window is a running sum: its length must not change the cost.
BENCHMARK_CAPTURE (runEffect, CompressorRmsWindow1, compressor (false, 0.0f, 1.0f));
BENCHMARK_CAPTURE (runEffect, CompressorRmsWindow1000, compressor (false, 0.0f, 1000.0f));
BENCHMARK_CAPTURE (runEffect, Limiter, &make<LimiterProcessor>);
BENCHMARK_CAPTURE (runEffect, MultibandCompressor, &make<MBandCompressorProcessor>);
