#include "tests/turntable/DecodedRun.h"
#include "tests/turntable/HandMovements.h"
#include "tests/turntable/TimecodeSignalGenerator.h"
#include "turntable/TimecodeDecoder.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace TimecodeDecoderRecordTests
{

using gravik::test::DecodedRun;
using gravik::test::TimecodeSignalGenerator;
namespace moves = gravik::test::HandMovements;

/* The decoder on records as a deck plays them (bits on one channel, wow and flutter, cartridge,
   rumble, clicks, noise, an imperfect right channel) and under a DJ's hand, at its own settings.
   The bounds leave room over the measured figures, which the record benchmarks print. */

constexpr double rate = 44100.0;

DecodedRun play (TimecodeSignalGenerator& record, int type, double seconds, int blockSize = 512, float gateDb = -30.0f)
{
    TimecodeDecoder decoder;
    decoder.prepare (rate, blockSize);
    decoder.setVinylType (type);
    decoder.gateDb = gateDb;
    return DecodedRun::of (decoder, record, seconds, blockSize);
}

TimecodeSignalGenerator::Profile playFor (double seconds, double speed = 1.0)
{
    return {{0.0, speed}, {seconds, speed}};
}

// Measured: 0.020 % RMS at 0.92 and 1.08 (the speed filter's lag on the flutter), 0.039 % at 1
// (the wow itself: within 0.1 % of nominal the decoder reads exactly 1); a clean record with bits is
// read as exactly 1 after 6 to 30 ms.
TEST (TimecodeDecoderOnRecords, ReadsSteadyPlayToAHundredthOfAPerCent)
{
    for (int type = 1; type < TimecodeDecoder::numVinylTypes; ++type)
    {
        for (const auto speed : {0.92, 1.0, 1.08})
        {
            SCOPED_TRACE ("type " + juce::String (type) + ", speed " + juce::String (speed));
            auto record = TimecodeSignalGenerator::realistic (type, 40.0);
            record.setSpeed (speed);
            const auto run = play (record, type, 2.5);
            EXPECT_LT (run.relativeRmsError (0.5), 0.001);
            EXPECT_LT (run.settledAfter (0.0, 0.005), 0.05);
        }

        TimecodeSignalGenerator clean (rate, TimecodeSignalGenerator::carrierFor (type));
        clean.setBitModulation (0.35, TimecodeSignalGenerator::bitChannelFor (type));
        EXPECT_LT (play (clean, type, 1.0).exactlyFrom (1.0f), 0.06) << "type " << type;
    }
}

// Measured: reversals seen after 2 to 6 ms, speed error 0.035 to 0.061 RMS away from them.
TEST (TimecodeDecoderOnRecords, FollowsBabyScratchesWithinMilliseconds)
{
    for (const auto type : {1, 3, 5})
    {
        for (const auto strokes : {2.0, 6.0})
        {
            SCOPED_TRACE ("type " + juce::String (type) + ", " + juce::String (strokes) + " strokes a second");
            auto record = TimecodeSignalGenerator::realistic (type, 40.0);
            auto profile = playFor (0.3, 0.0);
            const auto start = profile.back().first;
            moves::babyScratches (profile, 1.5, strokes, 1.5);
            const auto end = profile.back().first;
            moves::hold (profile, 0.2);
            record.setSpeed (profile);

            const auto run = play (record, type, profile.back().first);
            const auto delays = run.reversalDelays();
            ASSERT_GE (delays.size(), 5u);
            EXPECT_LT (*std::max_element (delays.begin(), delays.end()), 0.025);
            EXPECT_LT (run.rmsError (start, end, 0.02), 0.25);
        }
    }
}

// Measured: below 0.01 after 15 to 51 ms at either block size (it used to take 0.27 s at 64-sample
// blocks and 1.5 s at 512); held still it reads at most 0.005.
TEST (TimecodeDecoderOnRecords, StopsWithinATenthOfASecondAndStaysStill)
{
    for (const auto type : {1, 5, 7})
    {
        for (const auto block : {64, 512})
        {
            SCOPED_TRACE ("type " + juce::String (type) + ", block " + juce::String (block));
            auto record = TimecodeSignalGenerator::realistic (type, 40.0);
            auto profile = playFor (0.5);
            moves::deadStop (profile);
            moves::hold (profile, 1.0);
            record.setSpeed (profile);

            const auto run = play (record, type, profile.back().first, block);
            const auto stop = run.trueStopAfter (0.5);
            EXPECT_LT (run.belowAfter (stop, 0.01), 0.1);
        }

        // Held still, with the carrier's level at nominal speed just above the gate: noise, rumble
        // and clicks are not read as speed.
        for (const auto snr : {40.0, 20.0})
        {
            SCOPED_TRACE ("type " + juce::String (type) + ", held still at " + juce::String (snr) + " dB");
            auto record = TimecodeSignalGenerator::realistic (type, snr);
            record.setLevel (0.05);
            auto profile = playFor (0.3);
            moves::deadStop (profile);
            moves::hold (profile, 2.0);
            record.setSpeed (profile);

            const auto run = play (record, type, profile.back().first);
            EXPECT_LT (run.largestSpeed (run.trueStopAfter (0.3) + 0.1), 0.05);
        }
    }
}

// Measured: locked within 0.5 % after 5.5 to 8.5 ms (it used to take 0.13 to 1.2 s); at 20 dB
// SNR 0.039 % RMS at nominal speed (it used to be 0.07 to 0.52 %); with the right channel 10° off
// quadrature 0.038 % (it used to lose crossings at 3000 Hz: 1.4 %).
TEST (TimecodeDecoderOnRecords, LocksAtTheNeedleDropAndBearsNoiseAndPhaseErrors)
{
    for (int type = 1; type < TimecodeDecoder::numVinylTypes; ++type)
    {
        SCOPED_TRACE ("type " + juce::String (type));
        auto dropped = TimecodeSignalGenerator::realistic (type, 40.0);
        dropped.addDropout (0.0, 0.3);
        EXPECT_LT (play (dropped, type, 0.6).settledAfter (0.3, 0.005), 0.05);

        auto noisy = TimecodeSignalGenerator::realistic (type, 20.0);
        EXPECT_LT (play (noisy, type, 2.0).relativeRmsError (0.5), 0.002);
    }

    for (const auto type : {3, 7})
    {
        for (const auto degrees : {10.0, -10.0})
        {
            SCOPED_TRACE ("type " + juce::String (type) + ", " + juce::String (degrees) + "°");
            auto skewed = TimecodeSignalGenerator::realistic (type, 40.0);
            skewed.setPhaseError (degrees);
            skewed.setSpeed (1.04);
            const auto run = play (skewed, type, 2.0);
            EXPECT_LT (run.relativeRmsError (0.5), 0.001);
            EXPECT_LT (run.settledAfter (0.0, 0.005), 0.05);
        }
    }
}

// The speed comes from the time between crossings, not from counting blocks: slow drags read the
// same at any block size (measured 97 to 100 % of the true speed). A drag at 0.2 hovers about the
// decoder's −30 dB gate; once locked the gate closes only 6 dB lower, so the hand's dips do not stop
// the deck (measured 99 %; 58 to 71 % without that). A carrier 45 dB down opens a gate at −50 dB (the
// level used to stay at 0 below −40 dB).
TEST (TimecodeDecoderOnRecords, ReadsSlowDragsAndQuietRecordsAtAnyBlockSize)
{
    struct Drag
    {
        double speed;
        float gateDb;
    };

    for (const auto& drag : {Drag{0.1, -50.0f}, Drag{0.2, -50.0f}, Drag{0.2, -30.0f}})
    {
        for (const auto block : {64, 512})
        {
            SCOPED_TRACE ("drag at " + juce::String (drag.speed) + ", gate " + juce::String (drag.gateDb)
                          + " dB, block " + juce::String (block));
            auto record = TimecodeSignalGenerator::realistic (1, 40.0);
            auto profile = playFor (0.3, 0.0);
            const auto start = profile.back().first;
            moves::slowDrag (profile, drag.speed, 1.5);
            moves::hold (profile, 0.2);
            record.setSpeed (profile);

            const auto [read, truth] =
                play (record, 1, profile.back().first, block, drag.gateDb).means (start + 0.2, start + 1.3);
            EXPECT_NEAR (read / truth, 1.0, 0.06);
        }
    }

    TimecodeDecoder decoder;
    decoder.prepare (rate, 512);
    decoder.setVinylType (7);
    decoder.gateDb = -50.0f;
    TimecodeSignalGenerator quiet (rate, TimecodeSignalGenerator::carrierFor (7));
    quiet.setLevel (0.0056 * std::sqrt (2.0)); // −45 dB RMS
    const auto run = DecodedRun::of (decoder, quiet, 0.5, 512);
    EXPECT_NEAR (juce::Decibels::gainToDecibels (decoder.levelLeft.load()), -45.0,
                 1.0); // the band passes 3 kHz a little raised
    EXPECT_EQ (run.decoded.back(), 1.0f);
}

} // namespace TimecodeDecoderRecordTests
