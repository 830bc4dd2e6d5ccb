#include "tests/turntable/DecodedRun.h"
#include "tests/turntable/HandMovements.h"
#include "tests/turntable/TimecodeSignalGenerator.h"
#include "turntable/TimecodeDecoder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <numeric>
#include <string>

using gravik::test::DecodedRun;
using gravik::test::TimecodeSignalGenerator;
namespace moves = gravik::test::HandMovements;

/* How the decoder does on records as they come off a deck: bits on one channel, wow and flutter,
   a cartridge, rumble, clicks, noise, an imperfect right channel, and a DJ's hand. Each figure is a
   counter; the label names its target. The decoder runs at its own settings unless said otherwise. */

namespace
{
constexpr double rate = 44100.0;

struct Decoding
{
    explicit Decoding (int type, int blockSize = 512, float gateDb = -30.0f, double sampleRate = rate)
    {
        decoder.prepare (sampleRate, blockSize);
        decoder.setVinylType (type);
        decoder.gateDb = gateDb;
    }

    DecodedRun play (TimecodeSignalGenerator& record, double seconds, int blockSize = 512)
    {
        return DecodedRun::of (decoder, record, seconds, blockSize);
    }

    TimecodeDecoder decoder;
};

TimecodeSignalGenerator::Profile playFor (double seconds, double speed = 1.0)
{
    return {{0.0, speed}, {seconds, speed}};
}

/** Plays a record at a steady speed: the speed error once locked (RMS, per cent of the true speed,
    from the first second on) and the lock time (until within 0.5 % for good). */
void steadyFigures (benchmark::State& state, TimecodeSignalGenerator& record, int type, double seconds)
{
    Decoding decoding (type);
    const auto run = decoding.play (record, seconds);
    state.counters["errorPercent"] = 100.0 * run.relativeRmsError (1.0);
    state.counters["lockMs"] = 1000.0 * run.settledAfter (0.0, 0.005);
}

/** Steady play with wow and flutter at 40 dB SNR. Args: type, speed in per cent. */
void steadyPlay (benchmark::State& state)
{
    const auto type = (int) state.range (0);

    for (auto _ : state)
    {
        auto record = TimecodeSignalGenerator::realistic (type, 40.0);
        record.setSpeed ((double) state.range (1) / 100.0);
        steadyFigures (state, record, type, 6.0);
    }

    state.SetLabel ("errorPercent: target <= 0.05 (RMS once locked); lockMs: target <= 15");
}

/** A clean record with bits at nominal speed. Arg: type. */
void cleanModulated (benchmark::State& state)
{
    const auto type = (int) state.range (0);

    for (auto _ : state)
    {
        TimecodeSignalGenerator record (rate, TimecodeSignalGenerator::carrierFor (type));
        record.setBitModulation (0.35, TimecodeSignalGenerator::bitChannelFor (type));
        Decoding decoding (type);
        const auto run = decoding.play (record, 3.0);
        const auto [decodedMean, trueMean] = run.means (1.0);
        state.counters["exactlyOneFromS"] = run.exactlyFrom (1.0f);
        state.counters["meanErrorPercent"] = 100.0 * (decodedMean - trueMean);
    }

    state.SetLabel ("exactlyOneFromS: target well before the end (3 s); meanErrorPercent: target 0");
}

/** Baby scratches at 1.5 times nominal speed each way after a stop, decoded by decoding: how late
    the reversals are seen and the speed error away from them. */
void scratchFigures (benchmark::State& state, Decoding& decoding, int type, double strokes, double seconds)
{
    auto record = TimecodeSignalGenerator::realistic (type, 40.0);
    auto profile = playFor (0.5);
    moves::deadStop (profile);
    moves::hold (profile, 0.2);
    const auto start = profile.back().first;
    moves::babyScratches (profile, 1.5, strokes, seconds);
    const auto end = profile.back().first;
    moves::hold (profile, 0.3);
    record.setSpeed (profile);

    const auto run = decoding.play (record, profile.back().first);
    const auto delays = run.reversalDelays();
    state.counters["reversalMaxMs"] = 1000.0 * *std::max_element (delays.begin(), delays.end());
    state.counters["reversalMeanMs"] =
        1000.0 * std::accumulate (delays.begin(), delays.end(), 0.0) / (double) delays.size();
    state.counters["errorRms"] = run.rmsError (start, end, 0.02);
}

/** Baby scratches. Args: type, strokes per second. */
void babyScratches (benchmark::State& state)
{
    const auto type = (int) state.range (0);

    for (auto _ : state)
    {
        Decoding decoding (type);
        scratchFigures (state, decoding, type, (double) state.range (1), 3.0);
    }

    state.SetLabel ("reversal*Ms: target <= 12 (512-sample blocks); errorRms: target <= 0.05 (nominal speed, "
                    "+-20 ms around reversals skipped)");
}

/** A hand stops a record playing at nominal speed. Args: type, block size. */
void deadStop (benchmark::State& state)
{
    const auto type = (int) state.range (0);
    const auto block = (int) state.range (1);

    for (auto _ : state)
    {
        auto record = TimecodeSignalGenerator::realistic (type, 40.0);
        auto profile = playFor (1.0);
        moves::deadStop (profile);
        moves::hold (profile, 1.5);
        record.setSpeed (profile);

        Decoding decoding (type, block);
        const auto run = decoding.play (record, profile.back().first, block);
        const auto stop = run.trueStopAfter (1.0);
        state.counters["stopMs"] = 1000.0 * run.belowAfter (stop, 0.01);
        state.counters["heldLargest"] = run.largestSpeed (stop + 0.2);
    }

    state.SetLabel ("stopMs: target <= 50 (below 0.01); heldLargest: target < 0.05");
}

/** A record stopped and held still, the carrier's level at nominal speed just above the gate. Args:
    type, SNR in dB. */
void heldStill (benchmark::State& state)
{
    const auto type = (int) state.range (0);
    const auto snr = (double) state.range (1);

    for (auto _ : state)
    {
        auto record = TimecodeSignalGenerator::realistic (type, snr);
        record.setLevel (0.05); // RMS −29 dB against the gate at −30 dB
        auto profile = playFor (0.5);
        moves::deadStop (profile);
        moves::hold (profile, 4.0);
        record.setSpeed (profile);

        Decoding decoding (type);
        const auto run = decoding.play (record, profile.back().first);
        state.counters["heldLargest"] = run.largestSpeed (run.trueStopAfter (0.5) + 0.1);
    }

    state.SetLabel ("heldLargest: target < 0.05 at 40 dB (from 0.1 s after the stop)");
}

/** The needle lands on a turning record. Arg: type. */
void needleDrop (benchmark::State& state)
{
    const auto type = (int) state.range (0);

    for (auto _ : state)
    {
        auto record = TimecodeSignalGenerator::realistic (type, 40.0);
        record.addDropout (0.0, 0.3);
        Decoding decoding (type);
        const auto run = decoding.play (record, 1.5);
        state.counters["lockMs"] = 1000.0 * run.settledAfter (0.3, 0.005);
    }

    state.SetLabel ("lockMs: target <= 15 (within 0.5 % for good)");
}

/** Steady play at 20 dB SNR. Args: type, speed in per cent. At nominal speed the target is the
    figure the decoder had before whole-cycle timing (same record, same seed). */
void noisyPlay (benchmark::State& state)
{
    const auto type = (int) state.range (0);
    const auto speed = (double) state.range (1) / 100.0;
    static const double before[] = {0.0, 0.0726, 0.369, 0.525, 0.0726, 0.198, 0.224, 0.207}; // per cent

    for (auto _ : state)
    {
        auto record = TimecodeSignalGenerator::realistic (type, 20.0);
        record.setSpeed (speed);
        steadyFigures (state, record, type, 6.0);
    }

    state.SetLabel (speed == 1.0 ? "errorPercent: target <= " + std::to_string (before[type]) + " (before)"
                                 : std::string ("errorPercent: no target off nominal speed"));
}

/** The settings panel's defaults (gate −50 dB, sharpness 0.7, level window 10 ms, averages 5 ms,
    threshold 0.02, speed filter 50 Hz at 50 %) on steady play at 1.04 and baby scratches at 4 Hz.
    Arg: type. */
void panelDefaults (benchmark::State& state)
{
    const auto type = (int) state.range (0);
    const auto configure = [] (TimecodeDecoder& decoder)
    {
        decoder.gateDb = -50.0f;
        decoder.setSharpness (0.7f);
        decoder.setRmsSizeMs (10.0f);
        decoder.setAvgSizeMs (5.0f);
        decoder.setThreshold (0.02f);
        decoder.setControlFilter (50.0f, 50.0f);
    };

    for (auto _ : state)
    {
        auto steady = TimecodeSignalGenerator::realistic (type, 40.0);
        steady.setSpeed (1.04);
        Decoding playing (type);
        configure (playing.decoder);
        state.counters["errorPercent"] = 100.0 * playing.play (steady, 4.0).relativeRmsError (1.0);

        Decoding scratching (type);
        configure (scratching.decoder);
        scratchFigures (state, scratching, type, 4.0, 2.0);
    }

    state.SetLabel ("errorPercent: target <= 0.05; reversalMaxMs: target <= 15; errorRms: target < 0.15");
}

/** A right channel off quadrature, as cartridges are. Args: type, degrees. */
void phaseError (benchmark::State& state)
{
    const auto type = (int) state.range (0);

    for (auto _ : state)
    {
        auto record = TimecodeSignalGenerator::realistic (type, 40.0);
        record.setPhaseError ((double) state.range (1));
        steadyFigures (state, record, type, 4.0);
    }

    state.SetLabel ("errorPercent: target <= 0.05");
}

/** A slow drag by hand. Args: type, speed in per cent, block size, gate in dB. */
void slowDrag (benchmark::State& state)
{
    const auto type = (int) state.range (0);
    const auto speed = (double) state.range (1) / 100.0;
    const auto block = (int) state.range (2);

    for (auto _ : state)
    {
        auto record = TimecodeSignalGenerator::realistic (type, 40.0);
        auto profile = playFor (0.0, 0.0);
        moves::hold (profile, 0.3);
        const auto start = profile.back().first;
        moves::slowDrag (profile, speed, 2.0);
        moves::hold (profile, 0.3);
        record.setSpeed (profile);

        Decoding decoding (type, block, (float) state.range (3));
        const auto run = decoding.play (record, profile.back().first, block);
        const auto [decodedMean, trueMean] = run.means (start + 0.2, start + 1.8);
        state.counters["readPercent"] = 100.0 * decodedMean / trueMean;
        state.counters["errorRms"] = run.rmsError (start + 0.2, start + 1.8);
    }

    state.SetLabel ("readPercent: mean read against the true mean, target 100");
}

//==============================================================================
// Under a noise floor: the record held, stabbed, dragged slowly, started and stopped by the motor,
// played slowly with crackle. Args common to all: record type (5: 1000 Hz, 2: 2000 Hz), sample rate
// in Hz, block size, and the noise floor below the playing level in dB, white (0) or phono-shaped (1).

struct FloorArgs
{
    int type, sampleRate, block;
    double floorDb;
    TimecodeSignalGenerator::NoiseShape shape;
    float gateDb;

    explicit FloorArgs (const benchmark::State& state)
        : type ((int) state.range (0)), sampleRate ((int) state.range (1)), block ((int) state.range (2)),
          floorDb ((double) state.range (3)), shape (state.range (4) != 0 ? TimecodeSignalGenerator::NoiseShape::phono
                                                                          : TimecodeSignalGenerator::NoiseShape::white),
          gateDb ((float) state.range (5))
    {
    }

    TimecodeSignalGenerator record (std::uint32_t seed = 1) const
    {
        return TimecodeSignalGenerator::realistic (type, floorDb, sampleRate, seed, shape);
    }

    DecodedRun play (TimecodeSignalGenerator& record, double seconds) const
    {
        Decoding decoding (type, block, gateDb, sampleRate);
        return decoding.play (record, seconds, block);
    }
};

/** Played, stopped by hand and held still for two seconds. */
void heldUnderAFloor (benchmark::State& state)
{
    const FloorArgs args (state);

    for (auto _ : state)
    {
        auto record = args.record();
        auto profile = playFor (0.5);
        moves::deadStop (profile);
        moves::hold (profile, 2.0);
        record.setSpeed (profile);

        const auto run = args.play (record, profile.back().first);
        const auto stop = run.trueStopAfter (0.5);
        state.counters["heldLargest"] = run.largestSpeed (stop + 0.05);
        state.counters["heldRms"] = run.rmsError (stop);
        state.counters["stopMs"] = 1000.0 * run.belowAfter (stop, 0.05);
    }

    state.SetLabel ("heldLargest: target <= 0.05 (from 50 ms after the stop); heldRms: target <= 0.03");
}

/** Stabs: the record held, pushed forward and pulled back by hand, and released to the motor and
    stopped again. */
void stabsUnderAFloor (benchmark::State& state)
{
    const FloorArgs args (state);

    for (auto _ : state)
    {
        auto record = args.record();
        auto profile = playFor (0.5);
        const auto start = profile.back().first;
        moves::pushesAndPulls (profile, 3, 1.0, 0.1, 0.25);
        moves::stabs (profile, 3, 0.1, 0.25);
        record.setSpeed (profile);

        const auto run = args.play (record, profile.back().first);
        double slowest = 0.0;

        for (const auto& [from, to] : run.standstills (0.2))
            if (from > start)
                slowest = std::max (slowest, run.belowAfter (from, 0.01, to));

        state.counters["holdStopMaxMs"] = 1000.0 * slowest;
        state.counters["errorRms"] = run.rmsError (start);
    }

    state.SetLabel ("holdStopMaxMs: target <= 100 (every hold below 0.01); errorRms: target <= 0.15");
}

/** A slow drag forwards and back with a hand's wobble and tremor. Extra arg: speed in per cent. */
void slowDragUnderAFloor (benchmark::State& state)
{
    const FloorArgs args (state);
    const auto speed = (double) state.range (6) / 100.0;

    for (auto _ : state)
    {
        auto record = args.record();
        auto profile = playFor (0.3, 0.0);
        const auto start = profile.back().first;
        moves::slowDragAndBack (profile, speed, 2.0);
        moves::hold (profile, 0.3);
        record.setSpeed (profile);

        const auto run = args.play (record, profile.back().first);
        const auto delays = run.reversalDelays();
        state.counters["reversalMs"] = delays.empty() ? -1.0 : 1000.0 * delays.front();
        state.counters["errorRms"] = run.rmsError (start);
    }

    state.SetLabel ("errorRms: target <= 0.05; reversalMs: target <= 30");
}

/** The motor starts the record from rest, plays it and stops it. */
void motorUnderAFloor (benchmark::State& state)
{
    const FloorArgs args (state);

    for (auto _ : state)
    {
        auto record = args.record();
        auto profile = playFor (0.3, 0.0);
        moves::motorStart (profile);
        moves::hold (profile, 1.0);
        moves::motorStop (profile);
        const auto stop = profile.back().first;
        moves::hold (profile, 1.0);
        record.setSpeed (profile);

        const auto run = args.play (record, profile.back().first);
        state.counters["errorRms"] = run.rmsError (0.0);
        state.counters["standstillLargest"] = std::max (run.largestSpeed (0.0, 0.3), run.largestSpeed (stop + 0.05));
        state.counters["zeroAfterStopMs"] = 1000.0 * (run.exactlyFrom (0.0f) - stop);
    }

    state.SetLabel ("errorRms: target <= 0.05; standstillLargest: target 0 (before the start and from 50 ms "
                    "after the stop)");
}

/** A tenth of nominal speed with crackle (twenty clicks a second). */
void crackleUnderAFloor (benchmark::State& state)
{
    const FloorArgs args (state);

    for (auto _ : state)
    {
        auto record = args.record();
        record.setClicks (20.0, 0.5, 7);
        record.setSpeed (0.1);
        const auto run = args.play (record, 2.0);
        state.counters["errorRms"] = run.rmsError (0.5);
    }

    state.SetLabel ("errorRms: target <= 0.01 (from 0.5 s)");
}
} // namespace

BENCHMARK (steadyPlay)
    ->ArgNames ({"type", "speed"})
    ->ArgsProduct ({{1, 2, 3, 4, 5, 6, 7}, {92, 96, 100, 104, 108}})
    ->Iterations (1)
    ->Unit (benchmark::kMillisecond);
BENCHMARK (cleanModulated)->ArgName ("type")->DenseRange (1, 7)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (babyScratches)
    ->ArgNames ({"type", "strokes"})
    ->ArgsProduct ({{1, 2, 3, 5, 7}, {2, 4, 6}})
    ->Iterations (1)
    ->Unit (benchmark::kMillisecond);
BENCHMARK (deadStop)
    ->ArgNames ({"type", "block"})
    ->ArgsProduct ({{1, 2, 3, 5, 7}, {64, 512}})
    ->Iterations (1)
    ->Unit (benchmark::kMillisecond);
BENCHMARK (heldStill)
    ->ArgNames ({"type", "snr"})
    ->ArgsProduct ({{1, 2, 3, 5, 7}, {40, 20}})
    ->Iterations (1)
    ->Unit (benchmark::kMillisecond);
BENCHMARK (needleDrop)->ArgName ("type")->DenseRange (1, 7)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (noisyPlay)
    ->ArgNames ({"type", "speed"})
    ->ArgsProduct ({{1, 2, 3, 4, 5, 6, 7}, {100, 104}})
    ->Iterations (1)
    ->Unit (benchmark::kMillisecond);
BENCHMARK (panelDefaults)->ArgName ("type")->Arg (1)->Arg (5)->Arg (7)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (phaseError)
    ->ArgNames ({"type", "degrees"})
    ->ArgsProduct ({{1, 3, 7}, {10, -10}})
    ->Iterations (1)
    ->Unit (benchmark::kMillisecond);
BENCHMARK (slowDrag)
    ->ArgNames ({"type", "speed", "block", "gate"})
    ->ArgsProduct ({{1, 7}, {5, 10, 20}, {64, 512}, {-30, -50}})
    ->Iterations (1)
    ->Unit (benchmark::kMillisecond);

// Args: type, rate, block, floor dB, shape (white 0, phono 1), gate dB.
const std::vector<std::string> floorArgNames{"type", "rate", "block", "floorDb", "phono", "gate"};
const std::vector<std::int64_t> types{5, 2}, rates{44100, 48000}, blocks{64, 512}, shapes{0, 1}, gates{-30, -50, -80};

BENCHMARK (heldUnderAFloor)
    ->ArgNames (floorArgNames)
    ->ArgsProduct ({types, rates, blocks, {40, 30}, shapes, gates})
    ->Iterations (1)
    ->Unit (benchmark::kMillisecond);
BENCHMARK (stabsUnderAFloor)
    ->ArgNames (floorArgNames)
    ->ArgsProduct ({types, rates, blocks, {40}, shapes, gates})
    ->Iterations (1)
    ->Unit (benchmark::kMillisecond);
// A drag at 0.2 plays its carrier about 7 dB below the playing level, at the decoder's own gate of
// −30 dB: there the gate, not the decoder, decides. The input's gate ("Cutoff") is −50 dB by default.
BENCHMARK (slowDragUnderAFloor)
    ->ArgNames ({"type", "rate", "block", "floorDb", "phono", "gate", "speed"})
    ->ArgsProduct ({types, rates, blocks, {40}, shapes, {-50, -80}, {5, 10, 20}})
    ->Iterations (1)
    ->Unit (benchmark::kMillisecond);
BENCHMARK (motorUnderAFloor)
    ->ArgNames (floorArgNames)
    ->ArgsProduct ({types, rates, blocks, {40}, shapes, gates})
    ->Iterations (1)
    ->Unit (benchmark::kMillisecond);
BENCHMARK (crackleUnderAFloor)
    ->ArgNames (floorArgNames)
    ->ArgsProduct ({types, rates, blocks, {40}, shapes, gates})
    ->Iterations (1)
    ->Unit (benchmark::kMillisecond);
