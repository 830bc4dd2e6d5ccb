#include "filter_design/Dsp.h"

#include <benchmark/benchmark.h>

#include <juce_dsp/juce_dsp.h>

#include <random>
#include <vector>

// Cost per sample frame (both channels) of the smoothed cookbook band pass the effects use, at rest and
// while it glides (redesigned every 16 samples), beside JUCE's IIR filter with fixed coefficients.

namespace
{
constexpr int blockSize = 512;
constexpr double sampleRate = 44100.0;

struct StereoBlock
{
    std::vector<float> left, right;
    float* channels[2];

    StereoBlock() : left (blockSize), right (blockSize)
    {
        std::mt19937 random (7);
        std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
        for (int i = 0; i < blockSize; ++i)
        {
            left[(size_t) i] = noise (random);
            right[(size_t) i] = noise (random);
        }
        channels[0] = left.data();
        channels[1] = right.data();
    }
};

void reportPerSample (benchmark::State& state)
{
    state.counters["per_sample"] = benchmark::Counter ((double) blockSize, benchmark::Counter::kIsIterationInvariantRate
                                                                               | benchmark::Counter::kInvert);
}

void smoothedBandPassAtRest (benchmark::State& state)
{
    Dsp::SmoothedFilterDesign<Dsp::RBJ::Design::BandPass2> filter (1024);
    filter.setParamById (Dsp::idFrequency, 1000.0);
    StereoBlock block;

    for (auto _ : state)
    {
        filter.process (blockSize, block.channels);
        benchmark::DoNotOptimize (block.left.data());
    }
    reportPerSample (state);
}

void smoothedBandPassGliding (benchmark::State& state)
{
    Dsp::SmoothedFilterDesign<Dsp::RBJ::Design::BandPass2> filter (1024);
    filter.setParamById (Dsp::idFrequency, 1000.0);
    StereoBlock block;
    bool up = false;

    for (auto _ : state)
    {
        // A new target every block, shorter than the transition, so every sample is mid-glide.
        filter.setParamById (Dsp::idFrequency, (up = !up) ? 3000.0 : 300.0);
        filter.process (blockSize, block.channels);
        benchmark::DoNotOptimize (block.left.data());
    }
    reportPerSample (state);
}

void parametricBandGliding (benchmark::State& state)
{
    Dsp::SmoothedFilterDesign<Dsp::Butterworth::Design::BandShelf<2>> filter (50);
    filter.setParamById (Dsp::idFrequency, 1000.0);
    StereoBlock block;
    bool up = false;

    for (auto _ : state)
    {
        filter.setParamById (Dsp::idGain, (up = !up) ? 9.0 : -9.0);
        filter.setParamById (Dsp::idFrequency, up ? 3000.0 : 300.0);
        filter.process (blockSize, block.channels);
        benchmark::DoNotOptimize (block.left.data());
    }
    reportPerSample (state);
}

void juceIirFixed (benchmark::State& state)
{
    const auto coefficients = juce::dsp::IIR::Coefficients<float>::makeBandPass (sampleRate, 1000.0, 1.41);
    juce::dsp::IIR::Filter<float> left (coefficients), right (coefficients);
    StereoBlock block;

    for (auto _ : state)
    {
        juce::dsp::AudioBlock<float> l (block.channels, 1, (size_t) blockSize),
            r (block.channels + 1, 1, (size_t) blockSize);
        left.process (juce::dsp::ProcessContextReplacing<float> (l));
        right.process (juce::dsp::ProcessContextReplacing<float> (r));
        benchmark::DoNotOptimize (block.left.data());
    }
    reportPerSample (state);
}
} // namespace

BENCHMARK (smoothedBandPassAtRest);
BENCHMARK (smoothedBandPassGliding);
BENCHMARK (parametricBandGliding);
BENCHMARK (juceIirFixed);
