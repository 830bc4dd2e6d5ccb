#include "tests/turntable/HandMovements.h"
#include "tests/turntable/DecodedRun.h"

#include <gtest/gtest.h>

namespace HandMovementsTests
{

using gravik::test::DecodedRun;
using gravik::test::TimecodeSignalGenerator;
namespace moves = gravik::test::HandMovements;

constexpr double rate = 44100.0;

/** The true speed of a profile, sample by sample, as a run that decoded it perfectly. */
DecodedRun perfectRun (const TimecodeSignalGenerator::Profile& profile)
{
    TimecodeSignalGenerator record (rate, 1200.0);
    record.setSpeed (profile);
    DecodedRun run (rate);

    for (int i = 0; i < (int) (profile.back().first * rate); ++i)
    {
        run.truth.push_back (record.speedAt (i / rate));
        run.decoded.push_back ((float) run.truth.back());
    }

    return run;
}

TEST (HandMovements, BabyScratchesTurnQuicklyAtTheirPeakSpeed)
{
    for (const auto strokes : {2.0, 6.0})
    {
        SCOPED_TRACE (juce::String (strokes) + " strokes a second");
        TimecodeSignalGenerator::Profile profile{{0.0, 0.0}};
        moves::babyScratches (profile, 1.5, strokes, 1.0);
        const auto run = perfectRun (profile);

        // Whole strokes from rest to rest: forward, back, forward ... turning 2 × strokes − 1 times.
        EXPECT_DOUBLE_EQ (profile.back().first, 1.0);
        EXPECT_EQ (run.reversals().size(), (size_t) (2 * strokes - 1));
        EXPECT_NEAR (run.largestSpeed (0.0), 1.5, 1e-3);

        // A hand turns through 0 fast: half the peak speed within 1/(8 × strokes) of a turn at most.
        for (const auto r : run.reversals())
        {
            EXPECT_GT (std::abs (run.truth[(size_t) ((r + 0.1 / strokes) * rate)]), 0.75);
            EXPECT_GT (std::abs (run.truth[(size_t) ((r - 0.1 / strokes) * rate)]), 0.75);
        }
    }
}

TEST (HandMovements, StopsStabsDragsAndTheMotor)
{
    TimecodeSignalGenerator::Profile profile{{0.0, 0.0}};
    moves::motorStart (profile);
    moves::hold (profile, 0.5);
    moves::deadStop (profile);
    moves::stabs (profile, 3, 0.1, 0.2);
    const auto drag = profile.back().first;
    moves::slowDrag (profile, 0.1, 1.0);
    moves::hold (profile, 0.1);
    moves::motorStart (profile, 0.2);
    moves::motorStop (profile);
    const auto run = perfectRun (profile);

    EXPECT_NEAR (run.truth[(size_t) (0.2 * rate)], 0.5, 1e-3);         // half-way up after 0.2 s
    EXPECT_NEAR (run.trueStopAfter (0.5), 0.9 + 0.012, 1.0 / rate);    // stopped 12 ms after the hand
    EXPECT_EQ (run.reversals().size(), 0u);                            // nothing here turns back
    EXPECT_NEAR (run.means (drag + 0.1, drag + 0.9).first, 0.1, 0.01); // the drag, eased in and out
    EXPECT_LT (run.largestSpeed (drag, drag + 1.0), 0.1 * 1.16);

    int starts = 0;

    for (size_t i = 1; i < run.truth.size(); ++i)
        starts += run.truth[i - 1] == 0.0 && run.truth[i] > 0.0;

    EXPECT_EQ (starts, 1 + 3 + 1 + 1); // the motor, three stabs, the drag, the motor again
    EXPECT_EQ (profile.back().second, 0.0);
}

TEST (DecodedRun, FiguresOfALateAndInexactDecoder)
{
    // A decoder that reads the truth 7 ms late, 1 % high and 0.002 over: it never quite stops.
    const auto lateAndInexact = [] (DecodedRun run)
    {
        const auto late = (size_t) (0.007 * rate);

        for (size_t i = 0; i < run.decoded.size(); ++i)
            run.decoded[i] = i < late ? 0.0f : (float) (1.01 * run.truth[i - late]) + 0.002f;

        return run;
    };

    TimecodeSignalGenerator::Profile scratches{{0.0, 0.0}};
    moves::hold (scratches, 0.2);
    moves::babyScratches (scratches, 1.5, 2.0, 1.0);
    moves::hold (scratches, 0.5);
    const auto scratched = lateAndInexact (perfectRun (scratches));
    const auto delays = scratched.reversalDelays();
    ASSERT_EQ (delays.size(), 3u);

    for (const auto d : delays)
        EXPECT_NEAR (d, 0.007, 0.0005);

    EXPECT_LT (scratched.rmsError (0.2, 1.2, 0.02), 0.8 * scratched.rmsError (0.2, 1.2));
    EXPECT_NEAR (scratched.exactlyFrom (0.002f), 1.2 + 0.007, 1.0 / rate);

    TimecodeSignalGenerator::Profile stop{{0.0, 1.0}};
    moves::hold (stop, 0.5);
    moves::deadStop (stop);
    moves::hold (stop, 0.5);
    const auto stopped = lateAndInexact (perfectRun (stop));

    EXPECT_NEAR (stopped.settledAfter (0.0, 0.02), stopped.length(), 1.0 / rate); // 0.002 is 20 % of 0.01
    EXPECT_NEAR (stopped.settledAfter (0.0, 0.25), 0.512 + 0.007, 2.0 / rate);
    EXPECT_NEAR (stopped.relativeRmsError (0.1, 0.5), 0.012, 1e-4);
    EXPECT_NEAR (stopped.trueStopAfter (0.0), 0.512, 1.0 / rate);
    EXPECT_NEAR (stopped.belowAfter (0.512, 0.01), 0.007, 2e-4);
    EXPECT_NEAR (stopped.belowAfter (0.512, 0.002), stopped.length() - 0.512, 1.0 / rate); // 0.002 stays
}

TEST (HandMovements, DragsForthAndBackAndStabsByHand)
{
    for (const auto speed : {0.05, 0.2})
    {
        SCOPED_TRACE ("drag at " + juce::String (speed));
        TimecodeSignalGenerator::Profile profile{{0.0, 0.0}};
        moves::slowDragAndBack (profile, speed, 1.0);
        const auto run = perfectRun (profile);

        // Forth at about the speed (the hand wobbles 15 % and trembles 5 %), through one turn half way
        // that takes 50 ms from full speed one way to full speed the other, and back as far.
        ASSERT_EQ (run.reversals().size(), 1u);
        EXPECT_NEAR (run.reversals().front(), 0.5, 2.0 / rate);
        EXPECT_NEAR (run.means (0.1, 0.45).first, speed, 0.1 * speed);
        EXPECT_NEAR (run.means (0.55, 0.9).first, -speed, 0.1 * speed);
        EXPECT_LE (run.largestSpeed (0.0), speed * 1.2 + 1e-9);
        EXPECT_GT (std::abs (run.truth[(size_t) (0.526 * rate)]), 0.95 * speed * 0.8);
        EXPECT_EQ (profile.back().second, 0.0);
    }

    // Pushed forward and pulled back twice, at full speed for 0.1 s each, held 0.2 s between.
    TimecodeSignalGenerator::Profile stabs{{0.0, 0.0}};
    moves::pushesAndPulls (stabs, 2, 1.0, 0.1, 0.2);
    const auto run = perfectRun (stabs);
    EXPECT_NEAR (stabs.back().first, 4 * 0.3 + 0.2, 1e-9);
    EXPECT_EQ (run.standstills (0.15).size(), 5u);
    EXPECT_NEAR (run.means (0.2, 0.3).first, 0.9, 0.01);  // 10 ms up, 80 ms at 1, 10 ms down
    EXPECT_NEAR (run.means (0.5, 0.6).first, -0.9, 0.01); // and back
}
} // namespace HandMovementsTests
