#include "effects/time_pitch/DelayProcessor.h"
#include "effects/time_pitch/StutterProcessor.h"

#include "bench/plugin_base/EffectBenchRunner.h"

#include <benchmark/benchmark.h>

#include <iostream>

// The delay and the stutter on the shared harness: 512-sample stereo blocks at 44.1 kHz, the
// transport playing at 120 bpm in 4/4 (the play head's defaults). The stutter is engaged (its
// starting state) with its grains two octaves up; the delay runs both taps through their filters.
namespace
{
using gravik::bench::runEffect;

template <typename Processor>
std::unique_ptr<InternalPlugin> make()
{
    return std::make_unique<Processor>();
}

/** The stutter with its grain restarted from a new place every 1/8 bar by "Grain Move". */
std::unique_ptr<InternalPlugin> movingStutter()
{
    auto stutter = std::make_unique<StutterProcessor>();
    stutter->getParam (StutterProcessor::moveParam).setPlainValue (1.0f);
    return stutter;
}

const bool targetsPrinted = []
{
    std::cout << "Target: ns_per_stereo_sample of Delay, Stutter and StutterMoving at 120 bpm "
                 "(no figure set; compare with the other time effects)\n";
    return true;
}();
} // namespace

BENCHMARK_CAPTURE (runEffect, Delay, &make<DelayProcessor>);
BENCHMARK_CAPTURE (runEffect, Stutter, &make<StutterProcessor>);
BENCHMARK_CAPTURE (runEffect, StutterMoving, &movingStutter);
