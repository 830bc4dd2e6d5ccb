/*
 * Registers two benchmarks that share one timing routine and differ only in the generator mode
 * they pass, so their figures compare directly for each wave type and frequency.
 */
#include "dsp/WaveGenerator.h"

#include <benchmark/benchmark.h>

// Cost per output sample of the oscillator at 44.1 kHz in blocks of 512, band-limited (edges
// corrected, high-passed) beside the same shape rendered naively in the same run.

namespace
{
constexpr double sampleRate = 44100.0;
constexpr int blockSize = 512;

void renderOscillator (benchmark::State& state, int mode)
{
    const auto type = (int) state.range (0);
    const auto hz = (double) state.range (1);

    WaveGenerator generator;
    generator.prepare (sampleRate, blockSize);
    generator.setWaveType (type);
    generator.mode = mode;
    // The frequency is passed as radians per sample: 1000 Hz at 44100 Hz gives about 0.1425.
    generator.setFrequency ((float) (juce::MathConstants<double>::twoPi * hz / sampleRate));

    juce::AudioBuffer<float> out (2, blockSize);
    // A new AudioBuffer holds undefined samples; clearing it once, outside the loop, keeps that
    // cost untimed.
    out.clear();

    for (auto _ : state)
    {
        generator.addToBuffer (out, blockSize);
        benchmark::DoNotOptimize (out.getReadPointer (0));
        benchmark::ClobberMemory();
    }

    const auto samples = (double) state.iterations() * blockSize;
    state.SetItemsProcessed ((int64_t) samples);
    // The rate flag divides by elapsed seconds and the invert flag flips the result: 512000
    // samples in 1 ms give 0.512, reported as about 1.95 ns.
    state.counters["ns_per_sample"] =
        benchmark::Counter (samples * 1.0e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BandLimitedOscillator (benchmark::State& state) { renderOscillator (state, WaveGenerator::bandLimited); }
void NaiveOscillator (benchmark::State& state) { renderOscillator (state, WaveGenerator::control); }

void shapesAndFrequencies (benchmark::internal::Benchmark* b)
{
    b->ArgNames ({"type", "hz"});

    for (int type : {WaveGenerator::sine, WaveGenerator::risingSaw, WaveGenerator::triangle, WaveGenerator::square})
        for (int hz : {110, 1000, 5000})
            b->Args ({type, hz});
}
} // namespace

BENCHMARK (BandLimitedOscillator)->Apply (shapesAndFrequencies);
BENCHMARK (NaiveOscillator)->Apply (shapesAndFrequencies);
