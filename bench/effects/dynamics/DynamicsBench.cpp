/*
 * Times the compressor under different detection, lookahead and window settings, and the limiter
 * and multiband compressor as constructed. Each benchmark passes runEffect a factory, so that the
 * processor is built when the benchmark runs and not when it is registered.
 */
#include "effects/dynamics/CompressorProcessor.h"
#include "effects/dynamics/LimiterProcessor.h"
#include "effects/dynamics/MBandCompressorProcessor.h"
#include "parameters/MidiParam.h"
#include "tests/support/TempDataRoot.h"

#include "bench/plugin_base/EffectBenchRunner.h"

#include <benchmark/benchmark.h>

#include <functional>

namespace
{
using gravik::bench::runEffect;

/** A compressor working on the noise (threshold -30 dB) with the given detection. */
std::function<std::unique_ptr<InternalPlugin>()> compressor (bool usePeak, float lookaheadMs, float window = 256.0f)
{
    // Captures by value, because the returned closure is called long after compressor() and its
    // arguments are gone.
    return [=]
    {
        using C = CompressorProcessor;
        auto c = std::make_unique<C>();
        c->getParam (C::thresholdParam).setPlainValue (-30.0f);
        c->getParam (C::usePeakParam).setPlainValue (usePeak ? 1.0f : 0.0f);
        c->getParam (C::lookaheadParam).setPlainValue (lookaheadMs);
        c->getParam (C::windowParam).setPlainValue (window);
        return std::unique_ptr<InternalPlugin> (std::move (c));
    };
}

// Leaves the parameters as the constructor sets them. Each instantiation is a plain function, so
// its address can serve as the factory.
template <typename Processor>
std::unique_ptr<InternalPlugin> make()
{
    return std::make_unique<Processor>();
}
} // namespace

BENCHMARK_CAPTURE (runEffect, CompressorRms, compressor (false, 0.0f));
BENCHMARK_CAPTURE (runEffect, CompressorPeak, compressor (true, 0.0f));
// Differs from CompressorRms only in the lookahead, so the gap between the two is the cost of
// looking ahead.
BENCHMARK_CAPTURE (runEffect, CompressorRmsLookahead10ms, compressor (false, 10.0f));
BENCHMARK_CAPTURE (runEffect, CompressorPeakLookahead10ms, compressor (true, 10.0f));
// The RMS window is a running sum: its length must not change the cost.
BENCHMARK_CAPTURE (runEffect, CompressorRmsWindow1, compressor (false, 0.0f, 1.0f));
BENCHMARK_CAPTURE (runEffect, CompressorRmsWindow1000, compressor (false, 0.0f, 1000.0f));
BENCHMARK_CAPTURE (runEffect, Limiter, &make<LimiterProcessor>);
BENCHMARK_CAPTURE (runEffect, MultibandCompressor, &make<MBandCompressorProcessor>);
