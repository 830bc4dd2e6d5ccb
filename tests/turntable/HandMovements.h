#pragma once

#include "tests/turntable/TimecodeSignalGenerator.h"

namespace gravik::test
{
/** What a DJ's hand and the deck's motor do to a record, as speed profiles for the timecode signal
    generator. Each function continues a profile from its last point (a profile is never empty: start
    it with the moment and speed it begins at, e.g. {{0.0, 1.0}}).

        TimecodeSignalGenerator::Profile moves{{0.0, 1.0}};
        HandMovements::hold (moves, 1.0);        // a second of play
        HandMovements::deadStop (moves);         // the hand stops the record
        HandMovements::babyScratches (moves, 1.5, 4.0, 2.0);
*/
namespace HandMovements
{
using Profile = TimecodeSignalGenerator::Profile;

/** Keeps the last speed for seconds. */
void hold (Profile& moves, double seconds);

/** Moves in a straight line from the last speed to speed over seconds. */
void rampTo (Profile& moves, double speed, double seconds);

/** The hand stops the record: to 0 in 12 ms, as fast as a firm hand does it. */
void deadStop (Profile& moves);

/** The motor takes the record from the last speed to nominal (or back to rest): a direct drive
    needs about 0.4 s at full torque. */
void motorStart (Profile& moves, double seconds = 0.4);
void motorStop (Profile& moves, double seconds = 0.6);

/** Baby scratches: the record pushed forward and pulled back, peakSpeed each way, strokesPerSecond
    full back-and-forth movements a second, for seconds (whole strokes), starting and ending at rest.
    The speed turns quickly through 0 and flattens near its peaks, like a hand's. */
void babyScratches (Profile& moves, double peakSpeed, double strokesPerSecond, double seconds);

/** Stabs: the record held, released to play for playSeconds, stopped and held again for
    holdSeconds, count times. Starts and ends held at rest. */
void stabs (Profile& moves, int count, double playSeconds, double holdSeconds);

/** Stabs by hand: the record held for holdSeconds, pushed forward quickly to peakSpeed for
    pushSeconds (up and down in 10 ms each), held again, pulled back the same way; count pushes and
    pulls. Starts and ends held at rest. */
void pushesAndPulls (Profile& moves, int count, double peakSpeed, double pushSeconds, double holdSeconds);

/** A slow drag by hand at about speed (a hand is not a motor: ±15 % wobble at 2.5 Hz), easing in and
    out over 80 ms, for seconds in all. Starts and ends at rest. */
void slowDrag (Profile& moves, double speed, double seconds);

/** A slow drag forwards and back: about speed one way for half of seconds, a turn through 0 over
    turnSeconds, and back as far. The hand wobbles (±15 % at 2.5 Hz) and trembles (±5 % at 9 Hz);
    the drag eases in and out over 80 ms. Starts and ends at rest. */
void slowDragAndBack (Profile& moves, double speed, double seconds, double turnSeconds = 0.05);
} // namespace HandMovements
} // namespace gravik::test
