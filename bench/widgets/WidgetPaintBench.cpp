#include "widgets/AudioLevelIndicator.h"
#include "widgets/Goniometer.h"

#include "dsp/SampleFifo.h"
#include "look/StyleSheet.h"

#include "bench/support/FrameCost.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>

// The message-thread cost of the scopes: one frame of a level meter (its paint) and one frame of the
// stereo scope (reading the rings, drawing the trail, then its paint), drawn into an image as the
// window would. "core_pct_at_60fps" is the share of one core (in per cent) that 60 such frames a
// second take, from the wall-clock time of the loop.

namespace
{
using gravik::bench::FrameClock;
using gravik::bench::framesPerSecond;

/** Sets the program's look as the default for a benchmark's life. */
struct ProgramLook
{
    ProgramLook() { juce::LookAndFeel::setDefaultLookAndFeel (&sheet); }
    ~ProgramLook() { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }
    StyleSheet sheet;
};

void LevelMeterFrame (benchmark::State& state)
{
    ProgramLook look;
    std::atomic<float> left{0.35f}, right{0.2f};
    AudioLevelIndicator meter (&left, &right);
    const int w = (int) state.range (0), h = (int) state.range (1);
    meter.setSize (w, h);
    juce::Image frame (juce::Image::ARGB, w, h, true);
    float phase = 0.0f;
    FrameClock clock;

    for (auto _ : state)
    {
        // Moving levels, so the markers fall and rise as in use.
        phase += 0.1f;
        left.store (0.5f + 0.45f * std::sin (phase));
        right.store (0.5f + 0.45f * std::cos (phase));
        juce::Graphics g (frame);
        meter.paintEntireComponent (g, false);
        benchmark::ClobberMemory();
    }

    clock.report (state);
}

void GoniometerFrame (benchmark::State& state)
{
    ProgramLook look;
    const int size = (int) state.range (0);
    const int samplesPerFrame = 48000 / (int) framesPerSecond;
    SampleFifo leftRing, rightRing;
    leftRing.setSize (4 * samplesPerFrame);
    rightRing.setSize (4 * samplesPerFrame);
    Goniometer scope (&leftRing, &rightRing);
    scope.setSize (size, size);

    // A stereo signal: two sines a little apart, so the trace wanders over the whole picture.
    std::vector<float> left ((size_t) samplesPerFrame), right ((size_t) samplesPerFrame);
    double phase = 0.0;
    juce::Image frame (juce::Image::RGB, size, size, true);
    FrameClock clock;

    for (auto _ : state)
    {
        for (int i = 0; i < samplesPerFrame; ++i, phase += 0.05)
        {
            left[(size_t) i] = (float) (0.7 * std::sin (phase));
            right[(size_t) i] = (float) (0.7 * std::sin (phase * 1.01 + 0.3));
        }
        leftRing.push (left.data(), samplesPerFrame);
        rightRing.push (right.data(), samplesPerFrame);

        scope.updateTrail();
        juce::Graphics g (frame);
        scope.paintEntireComponent (g, false);
        benchmark::ClobberMemory();
    }

    clock.report (state);
}
} // namespace

BENCHMARK (LevelMeterFrame)->Args ({30, 150})->Args ({60, 300})->Unit (benchmark::kMicrosecond);
BENCHMARK (GoniometerFrame)->Arg (150)->Arg (400)->Unit (benchmark::kMicrosecond);
