/*
 * Times the drive and gate effects under settings that give them work, and the harmonic shaper on
 * its own. The effects are handed to the shared runEffect as factories that build and configure a
 * processor; runShaper instead drives a bare HarmonicShaper in its own loop. Both feed on noise,
 * and runShaper reports its figure per stereo sample.
 */
#include "effects/dynamics/BitCrusherProcessor.h"
#include "effects/dynamics/ChilteraProcessor.h"
#include "effects/dynamics/GaterProcessor.h"
#include "effects/dynamics/HarmonicShaper.h"
#include "effects/dynamics/OverdriveProcessor.h"
#include "parameters/MidiParam.h"
#include "tests/support/TempDataRoot.h"

#include "bench/plugin_base/EffectBenchRunner.h"

#include <benchmark/benchmark.h>

#include <functional>

namespace
{
using gravik::bench::reportPerStereoSample;
using gravik::bench::runEffect;
constexpr double sampleRate = gravik::bench::effectSampleRate;
constexpr int blockSize = gravik::bench::effectBlockSize;

// Noise between -0.25 and 0.25 from a fixed seed, so each run shapes the same samples. The
// channels are filled one after the other and therefore differ.
juce::AudioBuffer<float> noiseBlock()
{
    juce::AudioBuffer<float> input (2, blockSize);
    juce::Random random (1);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < blockSize; ++i)
            input.setSample (channel, i, 0.5f * (random.nextFloat() - 0.5f));
    return input;
}

/** The overdrive switched on with its first `shapers` harmonic amounts at 50 %. */
std::unique_ptr<InternalPlugin> overdriveWith (int shapers)
{
    auto overdrive = std::make_unique<OverdriveProcessor>();
    overdrive->getEnabledParam().setPlainValue (1.0f);
    // Relies on the harmonic amounts following distBParam without a gap in ParamIndex: with four
    // shapers, k runs to 3 and the last one set is distBParam + 3. With zero, the amounts keep
    // their defaults.
    for (int k = 0; k < shapers; ++k)
        overdrive->getParam ((OverdriveProcessor::ParamIndex) (OverdriveProcessor::distBParam + k))
            .setPlainValue (50.0f);
    return overdrive;
}

std::unique_ptr<InternalPlugin> noisyCrusher()
{
    auto crusher = std::make_unique<BitCrusherProcessor>();
    crusher->getParam (BitCrusherProcessor::bitsParam).setPlainValue (8.0f);
    crusher->getParam (BitCrusherProcessor::rateReduxParam).setPlainValue (4.0f);
    crusher->getParam (BitCrusherProcessor::noiseParam).setPlainValue (-30.0f);
    return crusher;
}

std::unique_ptr<InternalPlugin> limitingChiltera()
{
    auto chiltera = std::make_unique<ChilteraProcessor>();
    chiltera->getEnabledParam().setPlainValue (1.0f);
    chiltera->getParam (ChilteraProcessor::limitParam).setPlainValue (1.0f);
    return chiltera;
}

std::unique_ptr<InternalPlugin> busyGate()
{
    auto gate = std::make_unique<GaterProcessor>();
    // At 0.5 the outcome of a step stays open, with about 8 of the 16 expected to fire; 0 or 1
    // would settle it beforehand.
    for (int step = 0; step < 16; ++step)
        gate->getChances().setProbability (step, 0.5f);
    return gate;
}

/** One harmonic shaper alone on stereo 512-sample blocks (orders outside 2..5 leave the block as it
    is and show the cost of the check). */
void runShaper (benchmark::State& state)
{
    HarmonicShaper shaper;
    shaper.setOrder ((int) state.range (0));
    shaper.prepare (blockSize);

    const auto input = noiseBlock();
    juce::AudioBuffer<float> block (2, blockSize);

    for (auto _ : state)
    {
        // The shaper overwrites the block, so each pass needs the original noise again; otherwise
        // it would shape its own output.
        block.makeCopyOf (input, true);
        shaper.process (block, blockSize);
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }

    reportPerStereoSample (state);
}
} // namespace

// A factory is captured, not an effect: registration runs during static initialisation, too early
// to build a processor. This case is the baseline for the next three; the time of
// Overdrive4Shapers less this one, divided by four, approximates one shaper.
BENCHMARK_CAPTURE (runEffect, Overdrive0Shapers, [] { return overdriveWith (0); });
BENCHMARK_CAPTURE (runEffect, Overdrive1Shaper, [] { return overdriveWith (1); });
BENCHMARK_CAPTURE (runEffect, Overdrive2Shapers, [] { return overdriveWith (2); });
BENCHMARK_CAPTURE (runEffect, Overdrive4Shapers, [] { return overdriveWith (4); });
BENCHMARK_CAPTURE (runEffect, BitCrusher, &noisyCrusher);
BENCHMARK_CAPTURE (runEffect, Chiltera, &limitingChiltera);
BENCHMARK_CAPTURE (runEffect, ChanceGate, &busyGate);
// Orders 2 to 5 do the shaping; 8 lies outside that range and gives the baseline to subtract.
BENCHMARK (runShaper)->Arg (2)->Arg (3)->Arg (4)->Arg (5)->Arg (8);
