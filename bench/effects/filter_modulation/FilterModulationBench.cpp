#include "effects/filter_modulation/AutoFilterProcessor.h"
#include "effects/filter_modulation/ChorusProcessor.h"
#include "effects/filter_modulation/DynFilterProcessor.h"
#include "effects/filter_modulation/EnvFollowerProcessor.h"
#include "effects/filter_modulation/FFTProcessor.h"
#include "effects/filter_modulation/FlangerProcessor.h"
#include "effects/filter_modulation/GraphicEQProcessor.h"
#include "effects/filter_modulation/MultiBandEQProcessor.h"
#include "effects/filter_modulation/ParametricEQProcessor.h"
#include "effects/filter_modulation/RingModProcessor.h"
#include "effects/filter_modulation/TremoloProcessor.h"
#include "effects/filter_modulation/VibratoProcessor.h"
#include "effects/filter_modulation/WarpulseProcessor.h"
#include "parameters/MidiParam.h"
#include "tests/support/TempDataRoot.h"

#include "bench/plugin_base/EffectBenchRunner.h"

#include <benchmark/benchmark.h>

#include <juce_dsp/juce_dsp.h>

#include <functional>

namespace
{
using gravik::bench::reportPerStereoSample;
using gravik::bench::runEffect;
constexpr double sampleRate = gravik::bench::effectSampleRate;
constexpr int blockSize = gravik::bench::effectBlockSize;

template <typename Processor>
std::unique_ptr<InternalPlugin> make()
{
    return std::make_unique<Processor>();
}

std::unique_ptr<InternalPlugin> stillAutoFilter()
{
    auto filter = std::make_unique<AutoFilterProcessor>();
    filter->getParam (AutoFilterProcessor::lfoAmpParam).setPlainValue (0.0f);
    return filter;
}

std::unique_ptr<InternalPlugin> squareFlanger()
{
    auto flanger = std::make_unique<FlangerProcessor>();
    flanger->getLfo().getGenerator().setWaveType (WaveGenerator::square);
    flanger->getParam (FlangerProcessor::freqParam).setPlainValue (1.0f / 64.0f); // many corrected edges
    return flanger;
}

std::unique_ptr<InternalPlugin> ringModAllSections()
{
    auto ringMod = std::make_unique<RingModProcessor>();
    for (auto index : {RingModProcessor::flangerEnableParam, RingModProcessor::chorusEnableParam,
                       RingModProcessor::filterEnableParam})
        ringMod->getParam (index).setPlainValue (1.0f);
    return ringMod;
}
} // namespace

// Defaults: the tremolo syncs to the bar at 0.1 measure per cycle; the auto filter sweeps (its design
// always gliding); the modulated filter follows the level and sweeps too.
BENCHMARK_CAPTURE (runEffect, FFTProcessor, &make<FFTProcessor>);
BENCHMARK_CAPTURE (runEffect, Tremolo, &make<TremoloProcessor>);
BENCHMARK_CAPTURE (runEffect, AutoFilterSweeping, &make<AutoFilterProcessor>);
BENCHMARK_CAPTURE (runEffect, AutoFilterStill, &stillAutoFilter);
BENCHMARK_CAPTURE (runEffect, EnvelopeFollower, &make<EnvFollowerProcessor>);
BENCHMARK_CAPTURE (runEffect, Warpulse, &make<WarpulseProcessor>);

// The equalisers at their defaults (every band open, nothing gliding).
BENCHMARK_CAPTURE (runEffect, MultiBandEQ, &make<MultiBandEQProcessor>);
BENCHMARK_CAPTURE (runEffect, GraphicEQ31Bands, &make<GraphicEQProcessor>);
BENCHMARK_CAPTURE (runEffect, DynamicFilter, &make<DynFilterProcessor>);
BENCHMARK_CAPTURE (runEffect, ParametricEQ, &make<ParametricEQProcessor>);

namespace
{
/** The yardstick for the graphic EQ: 31 of the framework's IIR peak filters per channel, one per band
    frequency, run in series on the same 512-sample stereo blocks (no frame, no spectrum feed). */
void juceIirFilters31 (benchmark::State& state)
{
    std::vector<juce::dsp::IIR::Filter<float>> filters[2];
    for (auto& channel : filters)
    {
        for (int k = 0; k < GraphicEQProcessor::bandCount; ++k)
        {
            const auto f = (float) juce::jmin (20000.0, GraphicEQProcessor::bandFrequency (k));
            channel.emplace_back (juce::dsp::IIR::Coefficients<float>::makePeakFilter (sampleRate, f, 0.7071f, 1.4f));
            channel.back().reset();
        }
    }

    juce::AudioBuffer<float> input (2, blockSize), block (2, blockSize);
    juce::Random random (1);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < blockSize; ++i)
            input.setSample (channel, i, 0.5f * (random.nextFloat() - 0.5f));

    for (auto _ : state)
    {
        block.makeCopyOf (input, true);
        for (int channel = 0; channel < 2; ++channel)
        {
            juce::dsp::AudioBlock<float> samples (block.getArrayOfWritePointers() + channel, 1, blockSize);
            juce::dsp::ProcessContextReplacing<float> context (samples);
            for (auto& filter : filters[channel])
                filter.process (context);
        }
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }

    reportPerStereoSample (state);
}
} // namespace

BENCHMARK (juceIirFilters31);

// The swept delays: a read per sample and channel with interpolation, the ring routines, the LFO.
// Target (issue): report each; the flanger and chorus add the step correction of their LFO's edges.
BENCHMARK_CAPTURE (runEffect, Flanger, &make<FlangerProcessor>);
BENCHMARK_CAPTURE (runEffect, FlangerSquareLfo, &squareFlanger);
BENCHMARK_CAPTURE (runEffect, Chorus, &make<ChorusProcessor>);
BENCHMARK_CAPTURE (runEffect, Vibrato, &make<VibratoProcessor>);
BENCHMARK_CAPTURE (runEffect, RingModSectionsOff, &make<RingModProcessor>);
BENCHMARK_CAPTURE (runEffect, RingModAllSections, &ringModAllSections);
