#include "tests/turntable/TimecodeSignalGenerator.h"
#include "turntable/TimecodeDecoder.h"

#include <benchmark/benchmark.h>

#include <cmath>

using gravik::test::TimecodeSignalGenerator;

namespace
{
constexpr double rate = 44100.0;
constexpr int blockSize = 512;

/** Throughput of one decoder on one stereo pair, with both filters on (arg 1) or off (arg 0).
    Each block is copied in first, because the noise filter works in place; the copy is part of the
    measured time. */
void decoderThroughput (benchmark::State& state)
{
    const bool filters = state.range (0) != 0;
    TimecodeDecoder decoder;
    decoder.prepare (rate, blockSize);
    decoder.setVinylType (1);
    decoder.useNoiseFilter = filters;
    decoder.useControlFilter = filters;

    TimecodeSignalGenerator record (rate, TimecodeSignalGenerator::carrierFor (1));
    record.setSpeed ({{0.0, 1.0}, {0.5, 1.3}, {0.7, -0.8}});
    juce::AudioBuffer<float> source (2, (int) rate);
    record.render (source, 0, source.getNumSamples());

    juce::AudioBuffer<float> work (2, blockSize);
    int position = 0;

    for (auto _ : state)
    {
        for (int ch = 0; ch < 2; ++ch)
            work.copyFrom (ch, 0, source, ch, position, blockSize);

        decoder.processSamples (work.getArrayOfWritePointers(), blockSize);
        benchmark::DoNotOptimize (decoder.getSpeeds().data());
        position = (position + blockSize) % (source.getNumSamples() - blockSize);
    }

    state.SetItemsProcessed (state.iterations() * blockSize);
    state.SetLabel (filters ? "filters on, samples/s per stereo pair; target >= 90 M/s"
                            : "filters off, samples/s per stereo pair; no target");
}

/** Throughput with both filters on, against the record's speed in per cent (arg; 0 is a silent
    input). Crossings come in proportion to the speed, so this parts the cost of the per-sample work
    (the silent input) from the cost of each crossing. */
void decoderThroughputAtSpeed (benchmark::State& state)
{
    TimecodeDecoder decoder;
    decoder.prepare (rate, blockSize);
    decoder.setVinylType (1);

    juce::AudioBuffer<float> source (2, (int) rate);

    if (state.range (0) == 0)
    {
        source.clear();
    }
    else
    {
        TimecodeSignalGenerator record (rate, TimecodeSignalGenerator::carrierFor (1));
        record.setSpeed ((double) state.range (0) / 100.0);
        record.render (source, 0, source.getNumSamples());
    }

    juce::AudioBuffer<float> work (2, blockSize);
    int position = 0;

    for (auto _ : state)
    {
        for (int ch = 0; ch < 2; ++ch)
            work.copyFrom (ch, 0, source, ch, position, blockSize);

        decoder.processSamples (work.getArrayOfWritePointers(), blockSize);
        benchmark::DoNotOptimize (decoder.getSpeeds().data());
        position = (position + blockSize) % (source.getNumSamples() - blockSize);
    }

    state.SetItemsProcessed (state.iterations() * blockSize);
    state.SetLabel ("filters on, samples/s per stereo pair at this speed (per cent)");
}

/** Decoding quality on a record at nominal speed with noise: the speed error (RMS and largest) once
    locked, and the lock time (from the start until the speed stays within 0.5 % for good).
    Args: record type, SNR in dB, noise filter on (1) or off (0). */
void decoderAccuracy (benchmark::State& state)
{
    const auto type = (int) state.range (0);
    const auto snrDb = (double) state.range (1);
    const bool noiseFilter = state.range (2) != 0;
    constexpr double seconds = 5.0;
    constexpr double measureFrom = 1.0;

    double rmsError = 0.0, largestError = 0.0, lockTime = 0.0;

    for (auto _ : state)
    {
        TimecodeDecoder decoder;
        decoder.prepare (rate, blockSize);
        decoder.setVinylType (type);
        decoder.useNoiseFilter = noiseFilter;

        TimecodeSignalGenerator record (rate, TimecodeSignalGenerator::carrierFor (type));
        record.setNoise (snrDb, 11);

        juce::AudioBuffer<float> buffer (2, blockSize);
        const auto total = (int) (seconds * rate);
        int lastOff = 0;
        double sumOfSquares = 0.0;
        largestError = 0.0;

        for (int done = 0; done < total; done += blockSize)
        {
            record.render (buffer, 0, blockSize);
            decoder.processSamples (buffer.getArrayOfWritePointers(), blockSize);

            for (int i = 0; i < blockSize; ++i)
            {
                const auto error = std::abs (decoder.getSpeeds()[(size_t) i] - 1.0);

                if (error > 0.005)
                    lastOff = done + i + 1;

                if (done + i >= (int) (measureFrom * rate))
                {
                    sumOfSquares += error * error;
                    largestError = std::max (largestError, error);
                }
            }
        }

        rmsError = std::sqrt (sumOfSquares / (total - measureFrom * rate));
        lockTime = lastOff / rate; // the whole run when it never locks
    }

    state.counters["rmsError"] = rmsError;
    state.counters["maxError"] = largestError;
    state.counters["lockSeconds"] = lockTime;
}
} // namespace

BENCHMARK (decoderThroughput)->Arg (1)->Arg (0);
BENCHMARK (decoderThroughputAtSpeed)->ArgName ("speed")->Arg (0)->Arg (25)->Arg (100)->Arg (130);

BENCHMARK (decoderAccuracy)
    ->ArgNames ({"type", "snrDb", "noiseFilter"})
    ->ArgsProduct ({{1, 2, 3, 5, 7}, {60, 30, 15}, {1, 0}})
    ->Iterations (1)
    ->Unit (benchmark::kMillisecond);
