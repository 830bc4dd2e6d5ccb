#pragma once

#include <juce_core/juce_core.h>

#include <benchmark/benchmark.h>

namespace gravik::bench
{
constexpr double framesPerSecond = 60.0;

/** Reports what one frame of a view costs: "us_per_frame" and "core_pct_at_60fps", the share of one
    core (in per cent) that 60 such frames a second would take. */
inline void reportFrameCost (benchmark::State& state, double secondsPerFrame)
{
    state.counters["us_per_frame"] = secondsPerFrame * 1.0e6;
    state.counters["core_pct_at_60fps"] = secondsPerFrame * framesPerSecond * 100.0;
}

/** Times a benchmark's whole loop on the wall clock and reports it per frame. */
struct FrameClock
{
    void report (benchmark::State& state) const
    {
        const double seconds = juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - start);
        reportFrameCost (state, state.iterations() > 0 ? seconds / (double) state.iterations() : 0.0);
    }

    juce::int64 start = juce::Time::getHighResolutionTicks();
};
} // namespace gravik::bench
