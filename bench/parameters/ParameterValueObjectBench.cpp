#include "parameters/ParameterValueObject.h"

#include <benchmark/benchmark.h>

// One 512-sample block of per-sample values with 0, 1 or 16 targets queued before it, spread over
// the block as a dragged crossfader would queue them. Queuing the targets is part of the measured
// time: pausing the timer around it would cost more than the block itself.
static void fillBlockValues512 (benchmark::State& state)
{
    const auto targets = (int) state.range (0);
    constexpr int blockSize = 512;

    ParameterValueObject object;
    object.setQueueEnabled (true);
    object.fillBlockValues (blockSize, 48000);

    float value = 0.0f;
    for (auto _ : state)
    {
        for (int t = 0; t < targets; ++t)
        {
            value = value > 0.5f ? 0.0f : value + 0.01f;
            object.addTimedValue (value, (double) (t * blockSize / std::max (1, targets)));
        }

        benchmark::DoNotOptimize (object.fillBlockValues (blockSize, 48000));
    }

    state.SetItemsProcessed (state.iterations() * blockSize);
}

BENCHMARK (fillBlockValues512)->Arg (0)->Arg (1)->Arg (16);
