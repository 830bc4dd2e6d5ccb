#include "turntable/TimecodeSpeedEstimator.h"

#include <gtest/gtest.h>

#include <vector>

namespace TimecodeSpeedEstimatorTests
{

using Result = TimecodeSpeedEstimator::Result;

constexpr double rate = 44100.0;
constexpr double carrier = 1200.0;
constexpr double quarter = rate / (4.0 * carrier); // samples

/** A record feeding its crossings to an estimator. */
struct Record
{
    Record() { estimator.prepare (rate, carrier); }

    /** Crossings of the record turning at speed (its sign the direction), each quarter stretched by
        the pattern in turn; returns every result. */
    std::vector<Result> turn (double speed, int crossings, const std::vector<double>& pattern = {1.0})
    {
        std::vector<Result> results;

        for (int i = 0; i < crossings; ++i)
        {
            time += quarter / std::abs (speed) * pattern[next++ % pattern.size()];
            results.push_back (estimator.addCrossing (time, speed > 0.0 ? 1 : -1, true));
        }

        return results;
    }

    TimecodeSpeedEstimator estimator;
    double time = 1000.0;
    size_t next = 0;
};

TEST (TimecodeSpeedEstimator, LocksOnAWholeCycleAndCancelsUnevenQuarters)
{
    // A right channel off quadrature and a level mismatch make the four quarters of a cycle
    // unequal; whole cycles are not.
    for (const auto& pattern : std::vector<std::vector<double>>{{1.0}, {1.12, 0.88, 1.12, 0.88}, {1.3, 0.9, 0.8, 1.0}})
    {
        Record record;
        auto& estimator = record.estimator;
        const auto results = record.turn (-1.3, 200, pattern);

        // Nothing until five crossings span a whole cycle.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ (results[(size_t) i], Result::nothing);

        EXPECT_EQ (results[4], Result::estimate);
        EXPECT_TRUE (estimator.isLocked());
        EXPECT_NEAR (estimator.getSpeed(), -1.3, 1e-9);
        EXPECT_TRUE (estimator.isSteady()); // 200 crossings reach past the window
    }

    // Crossings too unevenly spaced to be a carrier (noise) never lock.
    Record noise;

    for (const auto r : noise.turn (1.0, 40, {0.2, 1.5, 0.3, 2.0}))
        EXPECT_EQ (r, Result::nothing);

    EXPECT_FALSE (noise.estimator.isLocked());
}

TEST (TimecodeSpeedEstimator, AClickFlippingBackIsDroppedAndATurnNeedsTwoCrossings)
{
    Record record;
    auto& estimator = record.estimator;
    auto& time = record.time;
    record.turn (1.0, 100);
    ASSERT_NEAR (estimator.getSpeed(), 1.0, 1e-9);

    // A click flips a channel back and forth between two crossings: the record did not turn, and the
    // next crossings continue the chain as if it had not happened.
    EXPECT_EQ (estimator.addCrossing (time + 2.0, -1, true), Result::nothing);
    EXPECT_EQ (estimator.addCrossing (time + 3.0, 1, true), Result::disturbed);
    EXPECT_EQ (record.turn (1.0, 1)[0], Result::estimate);
    EXPECT_NEAR (estimator.getSpeed(), 1.0, 1e-9);
    EXPECT_TRUE (estimator.isSteady());

    // A turn: the record slows, re-crosses the last boundary, then crosses the one behind it.
    time += 3.0 * quarter;
    EXPECT_EQ (estimator.addCrossing (time, -1, true), Result::nothing);
    EXPECT_GT (estimator.getSpeed(), 0.0);
    time += 2.0 * quarter;
    EXPECT_EQ (estimator.addCrossing (time, -1, true), Result::estimate);
    EXPECT_NEAR (estimator.getSpeed(), -0.5, 1e-9); // one quarter in two quarters' time
    EXPECT_FALSE (estimator.isSteady());
}

TEST (TimecodeSpeedEstimator, ACrossingFarTooEarlyRestartsTheChainButStaysLocked)
{
    Record record;
    auto& estimator = record.estimator;
    auto& time = record.time;
    record.turn (1.0, 100);

    // A click moved a crossing to a tenth of the interval after the last one.
    time += 0.1 * quarter;
    EXPECT_EQ (estimator.addCrossing (time, 1, true), Result::disturbed);
    EXPECT_TRUE (estimator.isLocked());

    // The next crossing starts a chain, the one after measures again: no lock needed.
    const auto results = record.turn (1.0, 2);
    EXPECT_EQ (results[0], Result::nothing);
    EXPECT_EQ (results[1], Result::estimate);
    EXPECT_NEAR (estimator.getSpeed(), 1.0, 1e-9);

    // Below the gate the lock is gone.
    EXPECT_EQ (estimator.addCrossing (time + quarter, 1, false), Result::lost);
    EXPECT_FALSE (estimator.isLocked());
}

TEST (TimecodeSpeedEstimator, FollowsASpeedChangeWithinCyclesAndSmoothsSteadyPlay)
{
    // Steady play with timing noise of 2 % of a quarter, then the record is pushed from 1.0 to 1.2.
    Record record;
    auto& estimator = record.estimator;
    const std::vector<double> jitter{1.02, 0.99, 0.98, 1.01, 1.0, 1.02, 0.98, 1.0};
    record.turn (1.0, 400, jitter);

    // In steady play the whole window speaks: the noise averages out.
    EXPECT_TRUE (estimator.isSteady());
    EXPECT_NEAR (estimator.getSpeed(), 1.0, 0.001);

    int crossingsToFollow = 0;

    for (; crossingsToFollow < 100; ++crossingsToFollow)
    {
        record.turn (1.2, 1, jitter);

        if (std::abs (estimator.getSpeed() - 1.2) < 0.012)
            break;
    }

    EXPECT_LE (crossingsToFollow, 12); // three cycles
    EXPECT_FALSE (estimator.isSteady());

    // Once the window holds only the new speed, steady play again.
    record.turn (1.2, 150, jitter);
    EXPECT_TRUE (estimator.isSteady());
    EXPECT_NEAR (estimator.getSpeed(), 1.2, 0.001);
}

TEST (TimecodeSpeedEstimator, WithoutTrustLocksOnlyOnThreeCyclesOfTheCarriersPattern)
{
    // Crossings not trusted to be the carrier's (no level known yet): twelve evenly spaced ones in
    // quadrature are not enough, the thirteenth locks.
    Record record;
    auto& estimator = record.estimator;

    for (int i = 0; i < 12; ++i)
    {
        record.time += quarter;
        ASSERT_EQ (estimator.addCrossing (record.time, 1, true, false, true), Result::nothing) << i;
    }

    record.time += quarter;
    EXPECT_EQ (estimator.addCrossing (record.time, 1, true, false, true), Result::estimate);
    EXPECT_TRUE (estimator.lockedOnPattern());
    EXPECT_NEAR (estimator.getSpeed(), 1.0, 1e-9);

    // Noise: intervals that jump by more than twice from one to the next, or the other channel not
    // near its peak, never build that pattern, however long it goes on.
    struct Noise
    {
        std::vector<double> pattern;
        bool inQuadrature;
    };

    for (const auto& noise : {Noise{{1.0, 2.5, 0.9, 0.3}, true}, Noise{{1.0}, false}})
    {
        Record untrusted;

        for (int i = 0; i < 200; ++i)
        {
            untrusted.time += quarter * noise.pattern[(size_t) i % noise.pattern.size()];
            ASSERT_EQ (untrusted.estimator.addCrossing (untrusted.time, 1, true, false, noise.inQuadrature),
                       Result::nothing);
        }
    }
}

TEST (TimecodeSpeedEstimator, LockedItPassesOverNoiseAndTakesATurnThatBeginsFaintly)
{
    Record record;
    auto& estimator = record.estimator;
    auto& time = record.time;
    record.turn (1.0, 40);

    // A crossing at the level of noise keeps the lock but starts the chain afresh: two more are
    // needed for an estimate, and the estimate spans no gap.
    time += quarter;
    EXPECT_EQ (estimator.addCrossing (time, 1, true, false), Result::nothing);
    EXPECT_TRUE (estimator.isLocked());
    time += quarter;
    EXPECT_EQ (estimator.addCrossing (time, 1, true), Result::nothing);
    time += quarter;
    EXPECT_EQ (estimator.addCrossing (time, 1, true), Result::estimate);
    EXPECT_NEAR (estimator.getSpeed(), 1.0, 1e-9);

    // A record turning slowly: the first crossing back is faint, the next one confirms the turn.
    time += 4.0 * quarter;
    EXPECT_EQ (estimator.addCrossing (time, -1, true, false), Result::nothing);
    time += 4.0 * quarter;
    EXPECT_EQ (estimator.addCrossing (time, -1, true), Result::estimate);
    EXPECT_NEAR (estimator.getSpeed(), -0.25, 1e-9);

    // A faint crossing back answered by the chain's own direction was noise: dropped, not a click.
    time += 4.0 * quarter;
    EXPECT_EQ (estimator.addCrossing (time, 1, true, false), Result::nothing);
    time += quarter;
    EXPECT_EQ (estimator.addCrossing (time, -1, true), Result::nothing);
}
} // namespace TimecodeSpeedEstimatorTests
