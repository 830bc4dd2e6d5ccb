#include "filter_design/Dsp.h"

#include <benchmark/benchmark.h>

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <random>
#include <vector>

// Cost per stereo sample frame of the smoothed designs the effects run, at rest and mid-glide (a new target
// every block, shorter than the transition, so every sample glides), beside JUCE's IIR filter with fixed
// coefficients. Every iteration filters fresh noise: a filter fed its own output soon times silence.
// The copy of the fresh block into the working block is included; copyOnly shows what it costs.

namespace
{
constexpr int blockSize = 512;
constexpr int numBlocks = 64; // of pre-generated noise, cycled through
constexpr double sampleRate = 44100.0;

class FreshStereoInput
{
public:
    FreshStereoInput() : source ((size_t) (2 * blockSize * numBlocks)), left (blockSize), right (blockSize)
    {
        std::mt19937 random (7);
        std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
        for (auto& s : source)
            s = noise (random);
        channels[0] = left.data();
        channels[1] = right.data();
    }

    /** Copies the next block of noise into the working block and returns its channels. */
    float* const* next()
    {
        const float* block = source.data() + (size_t) (2 * blockSize * index);
        std::copy (block, block + blockSize, left.begin());
        std::copy (block + blockSize, block + 2 * blockSize, right.begin());
        index = (index + 1) % numBlocks;
        return channels;
    }

    const float* output() const { return left.data(); }

private:
    std::vector<float> source, left, right;
    float* channels[2]{};
    int index = 0;
};

void reportPerFrame (benchmark::State& state)
{
    state.counters["per_frame"] = benchmark::Counter ((double) blockSize, benchmark::Counter::kIsIterationInvariantRate
                                                                              | benchmark::Counter::kInvert);
}

/** The values a design rests at, and the two ends it glides between. */
struct Setting
{
    double frequency, gain;
};

void setUp (Dsp::Filter& filter, const Setting& s, int order)
{
    filter.setParamById (Dsp::idSampleRate, sampleRate);
    filter.setParamById (Dsp::idOrder, order);
    filter.setParamById (Dsp::idFrequency, s.frequency);
    filter.setParamById (Dsp::idGain, s.gain);
}

template <class Design>
void atRest (benchmark::State& state, Setting rest)
{
    Dsp::SmoothedFilterDesign<Design> filter (1024);
    setUp (filter, rest, (int) state.range (0));
    FreshStereoInput input;

    for (auto _ : state)
    {
        filter.process (blockSize, input.next());
        benchmark::DoNotOptimize (input.output());
    }
    reportPerFrame (state);
}

template <class Design>
void gliding (benchmark::State& state, Setting low, Setting high)
{
    Dsp::SmoothedFilterDesign<Design> filter (1024);
    setUp (filter, low, (int) state.range (0));
    FreshStereoInput input;
    bool up = false;

    for (auto _ : state)
    {
        const auto& s = (up = !up) ? high : low;
        filter.setParamById (Dsp::idFrequency, s.frequency);
        filter.setParamById (Dsp::idGain, s.gain);
        filter.process (blockSize, input.next());
        benchmark::DoNotOptimize (input.output());
    }
    reportPerFrame (state);
}

using RbjBandPass = Dsp::RBJ::Design::BandPass2;
using ButterworthBandShelf = Dsp::Butterworth::Design::BandShelf<2>;
using EllipticLowPass = Dsp::Elliptic::Design::LowPass<50>;

// The band shelf glides in frequency and gain, as when a parametric EQ band is dragged.
void rbjBandPassAtRest (benchmark::State& state) { atRest<RbjBandPass> (state, {1000.0, 0.0}); }
void rbjBandPassGliding (benchmark::State& state) { gliding<RbjBandPass> (state, {300.0, 0.0}, {3000.0, 0.0}); }
void butterworthBandShelfAtRest (benchmark::State& state) { atRest<ButterworthBandShelf> (state, {1000.0, 9.0}); }
void butterworthBandShelfGliding (benchmark::State& state)
{
    gliding<ButterworthBandShelf> (state, {300.0, -9.0}, {3000.0, 9.0});
}
void ellipticLowPassAtRest (benchmark::State& state) { atRest<EllipticLowPass> (state, {1000.0, 0.0}); }
void ellipticLowPassGliding (benchmark::State& state) { gliding<EllipticLowPass> (state, {300.0, 0.0}, {3000.0, 0.0}); }

void juceIirFixed (benchmark::State& state)
{
    const auto coefficients = juce::dsp::IIR::Coefficients<float>::makeBandPass (sampleRate, 1000.0, 1.41);
    juce::dsp::IIR::Filter<float> left (coefficients), right (coefficients);
    FreshStereoInput input;

    for (auto _ : state)
    {
        auto* channels = const_cast<float**> (input.next());
        juce::dsp::AudioBlock<float> l (channels, 1, (size_t) blockSize), r (channels + 1, 1, (size_t) blockSize);
        left.process (juce::dsp::ProcessContextReplacing<float> (l));
        right.process (juce::dsp::ProcessContextReplacing<float> (r));
        benchmark::DoNotOptimize (input.output());
    }
    reportPerFrame (state);
}

void copyOnly (benchmark::State& state)
{
    FreshStereoInput input;

    for (auto _ : state)
    {
        benchmark::DoNotOptimize (input.next());
        benchmark::ClobberMemory();
    }
    reportPerFrame (state);
}
} // namespace

// The argument is the design's order (the cookbook designs have none; the effects run order 2).
BENCHMARK (rbjBandPassAtRest)->Arg (2);
BENCHMARK (rbjBandPassGliding)->Arg (2);
BENCHMARK (butterworthBandShelfAtRest)->Arg (2);
BENCHMARK (butterworthBandShelfGliding)->Arg (2);
BENCHMARK (ellipticLowPassAtRest)->Arg (2)->Arg (8);
BENCHMARK (ellipticLowPassGliding)->Arg (2)->Arg (8);
BENCHMARK (juceIirFixed);
BENCHMARK (copyOnly);
