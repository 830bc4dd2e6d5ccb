#include "effects/time_pitch/GlitchMachineProcessor.h"
#include "parameters/MidiParam.h"

#include "bench/plugin_base/EffectBenchRunner.h"

#include <benchmark/benchmark.h>

// The Glitch Machine as a chain slot runs it, at the shared play head's 120 bpm in 4/4, playing.
namespace
{
using gravik::bench::runEffect;

/** Grains on every step: chance on each step, some reversed and some transposed. */
std::unique_ptr<InternalPlugin> busyGlitch (float chance, float lengthMeasures, float repeats)
{
    auto glitch = std::make_unique<GlitchMachineProcessor>();
    for (int step = 0; step < 16; ++step)
        glitch->getChances().setProbability (step, chance);
    glitch->getParam (GlitchMachineProcessor::reverseChanceParam).setPlainValue (30.0f);
    glitch->getParam (GlitchMachineProcessor::pitchChanceParam).setPlainValue (30.0f);
    glitch->getParam (GlitchMachineProcessor::pitchShiftParam).setPlainValue (7.0f);
    glitch->getParam (GlitchMachineProcessor::lengthParam).setPlainValue (lengthMeasures);
    glitch->getParam (GlitchMachineProcessor::repeatsParam).setPlainValue (repeats);
    return glitch;
}
} // namespace

// Recording only: no step fires.
BENCHMARK_CAPTURE (runEffect, GlitchMachineNoHits, [] { return busyGlitch (0.0f, 0.5f, 8.0f); });
// A grain on most steps, eight repeats of an eighth of a measure.
BENCHMARK_CAPTURE (runEffect, GlitchMachineBusy, [] { return busyGlitch (0.6f, 0.125f, 8.0f); });
// Every step fires and every grain repeats sixteen times: a fading tail at each of the many jumps.
BENCHMARK_CAPTURE (runEffect, GlitchMachineShortRepeats, [] { return busyGlitch (1.0f, 1.0f / 64.0f, 16.0f); });
