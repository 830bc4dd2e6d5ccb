/*
 * Builds speed profiles as lists of time and speed points, each move continuing from the last
 * point. Moves with straight edges need only their corners, added through hold and rampTo, while
 * scratches and drags are sampled as curves every step seconds. Moves that begin at rest first
 * bring a moving record to 0, so they can follow any other move.
 */
#include "tests/turntable/HandMovements.h"

#include <algorithm>
#include <cmath>

namespace gravik::test::HandMovements
{
namespace
{
constexpr double twoPi = 6.283185307179586476925;
constexpr double step = 0.25e-3; // curves are drawn with points this far apart

double lastTime (const Profile& moves) { return moves.back().first; }
double lastSpeed (const Profile& moves) { return moves.back().second; }
} // namespace

void hold (Profile& moves, double seconds) { moves.emplace_back (lastTime (moves) + seconds, lastSpeed (moves)); }

void rampTo (Profile& moves, double speed, double seconds) { moves.emplace_back (lastTime (moves) + seconds, speed); }

void deadStop (Profile& moves) { rampTo (moves, 0.0, 0.012); }

void motorStart (Profile& moves, double seconds) { rampTo (moves, 1.0, seconds); }

void motorStop (Profile& moves, double seconds) { rampTo (moves, 0.0, seconds); }

void babyScratches (Profile& moves, double peakSpeed, double strokesPerSecond, double seconds)
{
    // A hand's stroke: a sine squashed towards a square, so that it turns through 0 fast.
    constexpr double squash = 2.5;
    const auto start = lastTime (moves);
    // Whole strokes end where the sine is back at 0: 1.1 s at 2 strokes a second rounds to 2
    // strokes, 1.0 s long.
    const auto strokes = std::max (1.0, std::round (seconds * strokesPerSecond));
    const auto length = strokes / strokesPerSecond;

    if (lastSpeed (moves) != 0.0)
        moves.emplace_back (start, 0.0);

    // Dividing by tanh (squash) keeps the peak at peakSpeed; where the sine is only 0.5, the speed
    // is already 86 % of it.
    for (double t = step; t < length; t += step)
        moves.emplace_back (start + t, peakSpeed * std::tanh (squash * std::sin (twoPi * strokesPerSecond * t))
                                           / std::tanh (squash));

    // An exact 0, as the loop stops short of the end and rest is recognised by comparing with 0.0.
    moves.emplace_back (start + length, 0.0);
}

void stabs (Profile& moves, int count, double playSeconds, double holdSeconds)
{
    if (lastSpeed (moves) != 0.0)
        deadStop (moves);

    // Each round lasts holdSeconds + playSeconds + 0.042 s, as both ramps come on top of the play
    // time.
    for (int i = 0; i < count; ++i)
    {
        hold (moves, holdSeconds);
        rampTo (moves, 1.0, 0.03); // released: the motor pulls the record up to speed
        hold (moves, playSeconds);
        deadStop (moves);
    }

    hold (moves, holdSeconds);
}

void pushesAndPulls (Profile& moves, int count, double peakSpeed, double pushSeconds, double holdSeconds)
{
    constexpr double edge = 0.01;

    if (lastSpeed (moves) != 0.0)
        deadStop (moves);

    for (int i = 0; i < 2 * count; ++i)
    {
        const auto speed = i % 2 == 0 ? peakSpeed : -peakSpeed;
        hold (moves, holdSeconds);
        rampTo (moves, speed, edge);
        // The edges are part of pushSeconds: 0.1 s leaves 0.08 s at peak speed. A push shorter
        // than 0.02 s still takes both edges.
        hold (moves, std::max (0.0, pushSeconds - 2.0 * edge));
        rampTo (moves, 0.0, edge);
    }

    hold (moves, holdSeconds);
}

void slowDrag (Profile& moves, double speed, double seconds)
{
    constexpr double ease = 0.08;
    const auto start = lastTime (moves);

    if (lastSpeed (moves) != 0.0)
        moves.emplace_back (start, 0.0);

    for (double t = step; t < seconds; t += step)
    {
        // The lowest of level, rise and fall wins. A drag shorter than 0.16 s never reaches 1: one
        // of 0.1 s peaks at 0.05 / 0.08 = 0.625.
        const auto envelope = std::min ({1.0, t / ease, (seconds - t) / ease});
        moves.emplace_back (start + t, speed * envelope * (1.0 + 0.15 * std::sin (twoPi * 2.5 * t)));
    }

    moves.emplace_back (start + seconds, 0.0);
}

void slowDragAndBack (Profile& moves, double speed, double seconds, double turnSeconds)
{
    constexpr double ease = 0.08;
    const auto start = lastTime (moves);
    const auto turn = 0.5 * seconds;

    if (lastSpeed (moves) != 0.0)
        moves.emplace_back (start, 0.0);

    for (double t = step; t < seconds; t += step)
    {
        const auto envelope = std::min ({1.0, t / ease, (seconds - t) / ease});
        // Through 0 along half a cosine, centred on the turn.
        const auto x = std::clamp ((t - turn) / turnSeconds, -0.5, 0.5);
        // As x runs from -0.5 to 0.5, direction goes from 1 through 0 to -1; turnSeconds must be
        // above 0.
        const auto direction = -std::sin (x * twoPi * 0.5);
        // Stays between 0.8 and 1.2, so the hand never adds a reversal of its own.
        const auto hand = 1.0 + 0.15 * std::sin (twoPi * 2.5 * t) + 0.05 * std::sin (twoPi * 9.0 * t + 1.0);
        moves.emplace_back (start + t, speed * envelope * direction * hand);
    }

    moves.emplace_back (start + seconds, 0.0);
}
} // namespace gravik::test::HandMovements
