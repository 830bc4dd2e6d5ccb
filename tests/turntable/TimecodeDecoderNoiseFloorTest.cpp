#include "tests/turntable/DecodedRun.h"
#include "tests/turntable/HandMovements.h"
#include "tests/turntable/TimecodeSignalGenerator.h"
#include "turntable/TimecodeDecoder.h"

#include <gtest/gtest.h>

#include <algorithm>

/* A DJ's record under the noise floor every turntable has (the hiss of the cartridge and phono
   stage, flat or shaped as the stage shapes it, with rumble and clicks): held still, stabbed,
   dragged slowly, started and stopped by the motor, played slowly through crackle. The gate is
   open (its lowest setting), so the noise stands far above it: the decoder has to tell the noise
   from the carrier by itself. Every case runs at 44.1 and 48 kHz, in blocks of 64 and 512, with a
   1000 Hz and a 2000 Hz carrier. The bounds are the targets; the record benchmarks print the
   measured figures. */

namespace TimecodeDecoderNoiseFloorTests
{
using gravik::test::DecodedRun;
using gravik::test::TimecodeSignalGenerator;
namespace moves = gravik::test::HandMovements;
using Profile = TimecodeSignalGenerator::Profile;
using NoiseShape = TimecodeSignalGenerator::NoiseShape;

struct NoiseFloor
{
    double dbBelowPlaying;
    NoiseShape shape;
};

const NoiseFloor whiteAt40{40.0, NoiseShape::white};
const NoiseFloor phonoAt30{30.0, NoiseShape::phono};

constexpr float gateOpen = -80.0f;

/** Decodes the moves played on a deck (bits, wow, cartridge, rumble 30 dB down, a few clicks) under
    each floor, for every rate, carrier and block size; check gets each run. Each recording is
    decoded at both block sizes. */
template <typename Check>
void decodeEverywhere (const Profile& profile, std::initializer_list<NoiseFloor> floors, Check check,
                       double clicksPerSecond = 3.0)
{
    for (const auto type : {5, 2})
    {
        for (const auto rate : {44100.0, 48000.0})
        {
            for (const auto& floor : floors)
            {
                auto record = TimecodeSignalGenerator::realistic (type, floor.dbBelowPlaying, rate, 1, floor.shape);
                record.setClicks (clicksPerSecond, 0.5, 4);
                record.setSpeed (profile);
                const DecodedRun::Recording recording (record, profile.back().first);

                for (const auto block : {64, 512})
                {
                    SCOPED_TRACE (juce::String (std::abs (TimecodeSignalGenerator::carrierFor (type))) + " Hz, "
                                  + juce::String (rate) + " Hz rate, block " + juce::String (block) + ", noise "
                                  + juce::String (floor.dbBelowPlaying) + " dB down"
                                  + (floor.shape == NoiseShape::phono ? " (phono)" : " (white)"));
                    TimecodeDecoder decoder;
                    decoder.prepare (rate, block);
                    decoder.setVinylType (type);
                    decoder.gateDb = gateOpen;
                    check (DecodedRun::of (decoder, recording, block));
                }
            }
        }
    }
}

Profile playFor (double seconds, double speed = 1.0) { return {{0.0, speed}, {seconds, speed}}; }

// It used to read up to 8 times nominal speed while held (RMS error 1.3).
TEST (TimecodeDecoderUnderANoiseFloor, AHeldRecordReadsZeroWithinFiftyMilliseconds)
{
    auto profile = playFor (0.4);
    moves::deadStop (profile);
    const auto stop = profile.back().first;
    moves::hold (profile, 1.0);

    decodeEverywhere (profile, {whiteAt40, phonoAt30},
                      [stop] (const DecodedRun& run)
                      {
                          EXPECT_LE (run.exactlyFrom (0.0f), stop + 0.05);
                          EXPECT_LE (run.rmsError (stop), 0.03);
                      });
}

// Most holds used to read up to 7 times nominal speed and never came to a stop.
TEST (TimecodeDecoderUnderANoiseFloor, StabsComeToAStopInEveryHold)
{
    auto profile = playFor (0.4);
    const auto start = profile.back().first;
    moves::pushesAndPulls (profile, 2, 1.0, 0.1, 0.25); // by hand: hold, push, hold, pull back
    moves::stabs (profile, 2, 0.1, 0.25);               // released to the motor and stopped again

    decodeEverywhere (profile, {whiteAt40, phonoAt30},
                      [start] (const DecodedRun& run)
                      {
                          const auto holds = run.standstills (0.2);
                          ASSERT_EQ (holds.size(), 7u);

                          for (const auto& [from, to] : holds)
                              EXPECT_LE (run.belowAfter (from, 0.01, to), 0.1) << "the hold from " << from << " s";

                          EXPECT_LE (run.rmsError (start), 0.15);
                      });
}

// A drag at 0.05 to 0.2 times nominal speed, with the hand's wobble and tremor, forwards and back.
// It used to read with an RMS error of 0.55 to 0.7 and spikes up to 6 times nominal speed.
TEST (TimecodeDecoderUnderANoiseFloor, SlowDragsAreFollowedThroughTheirTurn)
{
    for (const auto speed : {0.05, 0.1, 0.2})
    {
        SCOPED_TRACE ("drag at " + juce::String (speed));
        auto profile = playFor (0.2, 0.0);
        const auto start = profile.back().first;
        moves::slowDragAndBack (profile, speed, 1.2);
        moves::hold (profile, 0.2);

        decodeEverywhere (profile, {phonoAt30},
                          [start] (const DecodedRun& run)
                          {
                              const auto turns = run.reversalDelays();
                              ASSERT_EQ (turns.size(), 1u);
                              EXPECT_LE (turns.front(), 0.03);
                              EXPECT_LE (run.rmsError (start), 0.05);
                          });
    }
}

// The motor takes the record up from rest and brings it back down. It used to read up to 7 times
// nominal speed at the standstills.
TEST (TimecodeDecoderUnderANoiseFloor, TheMotorStartsAndStopsFromAndToZero)
{
    auto profile = playFor (0.3, 0.0);
    moves::motorStart (profile);
    moves::hold (profile, 0.5);
    moves::motorStop (profile);
    const auto stop = profile.back().first;
    moves::hold (profile, 0.4);

    decodeEverywhere (profile, {whiteAt40, phonoAt30},
                      [stop] (const DecodedRun& run)
                      {
                          EXPECT_EQ (run.largestSpeed (0.0, 0.3), 0.0) << "before the start";
                          EXPECT_LE (run.exactlyFrom (0.0f), stop + 0.05) << "after the stop";
                          EXPECT_LE (run.rmsError (0.0), 0.05);
                      });
}

// A tenth of nominal speed through the crackle of a worn record (twenty clicks a second). Its error
// used to be about eight times the target.
TEST (TimecodeDecoderUnderANoiseFloor, SlowPlayKeepsItsSpeedThroughCrackle)
{
    decodeEverywhere (
        playFor (1.5, 0.1), {whiteAt40, phonoAt30},
        [] (const DecodedRun& run) { EXPECT_LE (run.rmsError (0.5), 0.01); }, 20.0);
}

// The input gain is turned down 26 dB while the record plays, noise floor and all: the carrier falls
// far below the level the decoder learnt, yet it is taken up again as the carrier (its crossings keep
// the carrier's pattern), not left as noise. Measured: read again 70 to 85 ms after the drop, as the
// crossing detectors' hysteresis fades down to the new level.
TEST (TimecodeDecoderUnderANoiseFloor, FollowsTheCarrierWhenTheInputIsTurnedDown)
{
    for (const auto type : {5, 2})
    {
        SCOPED_TRACE ("type " + juce::String (type));
        auto record = TimecodeSignalGenerator::realistic (type, 40.0);
        record.setLevel ({{0.0, 0.1}, {0.5, 0.1}, {0.5, 0.005}});
        TimecodeDecoder decoder;
        decoder.prepare (44100.0, 512);
        decoder.setVinylType (type);
        decoder.gateDb = gateOpen;
        const auto run = DecodedRun::of (decoder, record, 1.5, 512);
        const auto [decoded, truth] = run.means (0.6);
        EXPECT_NEAR (decoded / truth, 1.0, 0.002);
    }
}
} // namespace TimecodeDecoderNoiseFloorTests
