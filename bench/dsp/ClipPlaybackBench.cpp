#include "bench/support/BlockTimes.h"
#include "dsp/BPMShifter.h"
#include "dsp/VarispeedResampler.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

namespace
{
constexpr int rate = 44100;
constexpr int blockSize = 512;
constexpr double targetTimesLinear = 3.0;

enum Profile
{
    quarter,
    unity,
    twice,
    backwards,
    scratch
};

const char* profileName (int profile)
{
    switch (profile)
    {
        case quarter:
            return "speed 0.25";
        case unity:
            return "speed 1";
        case twice:
            return "speed 2";
        case backwards:
            return "speed -1";
        default:
            return "scratch";
    }
}

/** One block of speeds of a profile; the scratch swings between -3 and 3 and back over 0.2 s. */
void fillSpeeds (std::vector<float>& speeds, int profile, int block)
{
    for (int i = 0; i < (int) speeds.size(); ++i)
    {
        switch (profile)
        {
            case quarter:
                speeds[(size_t) i] = 0.25f;
                break;
            case unity:
                speeds[(size_t) i] = 1.0f;
                break;
            case twice:
                speeds[(size_t) i] = 2.0f;
                break;
            case backwards:
                speeds[(size_t) i] = -1.0f;
                break;
            default:
                speeds[(size_t) i] =
                    3.0f
                    * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 5.0 * (block * blockSize + i) / rate);
        }
    }
}

juce::AudioBuffer<float> makeSource()
{
    juce::AudioBuffer<float> source (2, 20 * rate);
    juce::Random random (3);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < source.getNumSamples(); ++i)
            source.setSample (c, i, random.nextFloat() - 0.5f);

    return source;
}

/** The baseline: a plain linear-interpolation reader (no filter, no bounds care beyond a clamp). */
double linearRead (const juce::AudioBuffer<float>& source, juce::AudioBuffer<float>& out, const float* speeds, int n,
                   double position)
{
    const int last = source.getNumSamples() - 2;

    for (int c = 0; c < 2; ++c)
    {
        const float* in = source.getReadPointer (c);
        float* o = out.getWritePointer (c);
        double p = position;

        for (int i = 0; i < n; ++i)
        {
            const auto clamped = std::clamp (p, 0.0, (double) last);
            const auto index = (int) clamped;
            const auto fraction = (float) (clamped - index);
            o[i] += in[index] + fraction * (in[index + 1] - in[index]);
            p += speeds[i];
        }
    }

    double end = position;
    for (int i = 0; i < n; ++i)
        end += speeds[i];

    return end;
}

/** Keeps a reading position inside the middle of the source. */
double recentre (double position, const juce::AudioBuffer<float>& source)
{
    const double length = source.getNumSamples();
    return (position < length * 0.1 || position > length * 0.9) ? length * 0.5 : position;
}

template <typename Reader>
double nanosecondsPerSample (const juce::AudioBuffer<float>& source, int profile, int blocks, Reader&& read)
{
    std::vector<float> speeds (blockSize);
    juce::AudioBuffer<float> out (2, blockSize);
    double position = source.getNumSamples() * 0.5;
    const auto start = std::chrono::steady_clock::now();

    for (int b = 0; b < blocks; ++b)
    {
        fillSpeeds (speeds, profile, b);
        out.clear();
        position = recentre (read (out, speeds.data(), position), source);
        benchmark::DoNotOptimize (out.getReadPointer (0));
    }

    const std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
    return elapsed.count() / ((double) blocks * blockSize);
}

/** ns per (stereo) output sample of the resampler, beside the linear reader on the same profile.
    Counters: x_linear (target <= 3) and the share of one core one deck takes at 44.1 kHz. */
void varispeedResampler (benchmark::State& state)
{
    const auto profile = (int) state.range (0);
    const auto source = makeSource();
    VarispeedResampler resampler;
    resampler.prepare (rate);

    auto resample = [&] (juce::AudioBuffer<float>& out, const float* speeds, double position)
    { return resampler.process (source, out, speeds, blockSize, position); };
    auto linear = [&] (juce::AudioBuffer<float>& out, const float* speeds, double position)
    { return linearRead (source, out, speeds, blockSize, position); };

    std::vector<float> speeds (blockSize);
    juce::AudioBuffer<float> out (2, blockSize);
    double position = source.getNumSamples() * 0.5;
    int block = 0;

    for (auto _ : state)
    {
        fillSpeeds (speeds, profile, block++);
        out.clear();
        position = recentre (resample (out, speeds.data(), position), source);
        benchmark::DoNotOptimize (out.getReadPointer (0));
    }

    // Both timed again side by side, outside the benchmark's loop, for the ratio.
    constexpr int blocks = 2000;
    const auto resamplerNs = nanosecondsPerSample (source, profile, blocks, resample);
    const auto linearNs = nanosecondsPerSample (source, profile, blocks, linear);

    state.SetItemsProcessed (state.iterations() * blockSize);
    state.counters["ns_per_sample"] = resamplerNs;
    state.counters["linear_ns_per_sample"] = linearNs;
    state.counters["x_linear"] = resamplerNs / linearNs;
    state.counters["core_pct_per_deck"] = resamplerNs * rate / 1.0e9 * 100.0;
    const auto label = juce::String (profileName (profile))
                       + ", target x_linear <= " + juce::String (targetTimesLinear, 0) + " and core_pct_per_deck << 1";
    state.SetLabel (label.toRawUTF8());
}

/** The clip engine at speed 1 with a tempo factor (in hundredths) that makes it join the reader to
    the play position again and again. Counters, by the thread's CPU time: ns per output sample (the
    mean) and the worst block, each beside its target (<= 100 ns per sample; the worst 512-sample
    block <= 100 us, none stated for other sizes). The worst block is that of 300 blocks with a jump
    in the middle, each block timed in five identical runs and taken at its least; the worst seen
    in the benchmark's own loop is given too (worst_raw_us), with the machine's interruptions in it. */
void bpmShifter (benchmark::State& state)
{
    const auto tempo = (float) state.range (0) / 100.0f;
    const auto size = (int) state.range (1);
    const auto source = makeSource();
    const std::vector<float> speeds ((size_t) size, 1.0f);
    juce::AudioBuffer<float> out (2, size);

    auto start = [&] (BPMShifter& shifter)
    {
        shifter.prepare (rate, size);
        shifter.setSourceBuffer (&source);
        shifter.setTempo (tempo);
        shifter.seek (rate, 0.0, 1.0f);
    };

    BPMShifter shifter;
    start (shifter);
    gravik::bench::BlockTimes times;

    for (auto _ : state)
    {
        out.clear();
        times.time (
            [&]
            {
                // Back to the start before the clip ends: a jump in the block, as a loop makes one.
                if (shifter.getPosition() > source.getNumSamples() * 0.9)
                    shifter.addMarker (rate, 0.0);

                shifter.render (speeds.data(), size, out);
            });

        benchmark::DoNotOptimize (out.getReadPointer (0));
    }

    constexpr int repeats = 5, blocks = 300;
    gravik::bench::WorstOfRepeats worst (blocks);

    for (int r = 0; r < repeats; ++r)
    {
        BPMShifter again;
        start (again);

        for (int b = 0; b < blocks; ++b)
        {
            out.clear();
            worst.time (b,
                        [&]
                        {
                            if (b == blocks / 2)
                                again.addMarker (3.0 * rate, (double) size / 2);

                            again.render (speeds.data(), size, out);
                        });
        }
    }

    state.SetItemsProcessed (state.iterations() * size);
    state.counters["ns_per_sample"] = times.meanSeconds() * 1.0e9 / size;
    state.counters["target_ns_per_sample"] = 100.0;
    state.counters["worst_block_us"] = worst.worstSeconds() * 1.0e6;
    state.counters["worst_raw_us"] = times.worstSeconds() * 1.0e6;
    state.counters["target_worst_us"] = size == blockSize ? 100.0 : 0.0;
    state.SetLabel (("tempo " + juce::String (tempo, 2) + ", blocks of " + juce::String (size)).toRawUTF8());
}
} // namespace

BENCHMARK (varispeedResampler)->DenseRange (quarter, scratch)->Unit (benchmark::kMicrosecond);
BENCHMARK (bpmShifter)
    ->ArgNames ({"tempo", "block"})
    ->ArgsProduct ({{50, 75, 100, 110, 125, 150, 200}, {blockSize}})
    ->Args ({200, 64})
    ->Args ({50, 64})
    ->Unit (benchmark::kMicrosecond);
