#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

/** Turns the crossings of a quadrature timecode signal into a record speed.

    Each crossing of either channel moves the record a quarter of a carrier cycle, forwards or
    backwards. Crossings in one direction form a chain; the speed is the number of whole cycles in
    a stretch of the chain over the time they took, so that anything that repeats every cycle (bits
    pressed into one channel, a level or phase mismatch between the channels) cancels. The latest two
    cycles are the reference. While the whole window (the last 20 ms) agrees with them within their
    own timing noise, the window gives the speed: steady play, measured to a few hundredths of a per
    cent. Once they stray the same way twice running, the speed is changing, and the longest stretch
    that still agrees gives it, down to the reference itself: the estimate follows within a few
    crossings. The timing noise is measured as the crossings come.

    A chain must hold a whole cycle of crossings, evenly spaced, before the estimate locks, while the
    crossings come at a level the decoder trusts to be the carrier's. Where it does not (before the
    carrier's level is known, or well below it), noise could form such a chain now and then, so a
    lock then takes three whole cycles in which every crossing came where the carrier puts it (the
    other channel near its peak) and each interval is within a factor of two of the one before;
    noise, whose crossings fall at random, does not keep that up. Once locked, a crossing the decoder
    does not trust is passed over and the chain starts afresh after it. Once locked, a crossing in the other direction
   is held back: the next one either turns the record (a second crossing that way) or shows the first was a click (the
   same channel flipping back), which is then dropped. A crossing far too early for the speed (a click moved it)
   restarts the chain without unlocking.

    Times are in samples on the decoder's own clock. The timecode decoder owns one. Audio thread
    only; no allocation.
*/
class TimecodeSpeedEstimator
{
public:
    /** Sets the windows for a sample rate and a carrier frequency (its size only). */
    void prepare (double sampleRate, double carrierHz) noexcept;

    /** Drops the chain: the next crossings must lock again. */
    void reset() noexcept;

    /** Drops the chain but stays locked: after a disturbance the next crossings continue from a
        fresh start without having to lock again. */
    void resync() noexcept;

    /** The crossings from now on come samples earlier than they would have (a filter ahead of the
        decoder now leads by more): they are dated later by as much, so that the chain's intervals
        stay true. The chain starts afresh once that reaches a quarter of a cycle. */
    void shiftTimes (double samples) noexcept;

    enum class Result
    {
        nothing,   // the crossing changed no estimate
        estimate,  // a new speed estimate
        disturbed, // a crossing was taken for a click or noise
        lost       // the estimate stopped (level below the gate)
    };

    /** One crossing at time moving the record direction (+1 forward, −1 back); levelOk is false
        while the signal is at or below the gate. trusted tells that the crossing came at the level
        of the carrier (not of noise); inQuadrature that the other channel stood near its peak, as a
        carrier's does when one channel crosses. */
    Result addCrossing (double time, int direction, bool levelOk, bool trusted = true,
                        bool inQuadrature = true) noexcept;

    bool isLocked() const noexcept { return locked; }

    /** Whether the latest lock came from the crossings' pattern alone (none of them trusted). */
    bool lockedOnPattern() const noexcept { return patternLock; }

    /** Whether the latest crossings keep the carrier's pattern (as a lock on the pattern needs). */
    bool onCarrierPattern() const noexcept { return patternRun >= patternLockCrossings; }

    /** The latest estimate, signed, in units of nominal speed. */
    double getSpeed() const noexcept { return speed; }

    /** Whether the latest estimate came from a whole window of this chain (steady play). */
    bool isSteady() const noexcept { return steady; }

    /** Samples a quarter cycle takes at the latest estimate's speed (quarter / |speed|, without
        dividing by the speed). */
    double getQuarterTime() const noexcept { return quarterTime; }

    /** The time of the last crossing the estimate used, as it was given. */
    double getLastCrossingTime() const noexcept { return lastTime; }

    /** The last interval between two crossings of the chain, in samples. */
    double getLastInterval() const noexcept { return lastInterval; }

    /** Samples a quarter cycle takes at nominal speed. */
    double getQuarter() const noexcept { return quarter; }

private:
    static constexpr int capacity = 256; // crossings remembered; a power of two
    static constexpr int lockCrossings = 5;
    static constexpr int patternLockCrossings = 13; // three whole cycles of intervals

    double at (std::int64_t index) const noexcept { return times[(size_t) (index & (capacity - 1))]; }
    void startChain (double time, int direction) noexcept;
    void push (double time) noexcept;
    void followPattern (bool inQuadrature) noexcept;
    bool evenlySpaced() const noexcept;
    double cyclesOver (std::int64_t cycles) const noexcept;
    void estimate (bool wellPlaced = true) noexcept;

    std::array<double, capacity> times{};
    std::int64_t count = 0;        // crossings in the chain
    std::int64_t windowStart = 0;  // the oldest crossing the window reaches
    std::int64_t firstSettled = 0; // the first crossing of the chain the estimates may use
    int chainDirection = 0;
    bool locked = false;
    bool patternLock = false;
    int trustedRun = 0;   // trusted crossings at the end of the chain
    int patternRun = 0;   // crossings at the end of the chain in quadrature and evenly following each other
    bool pending = false; // a crossing the other way, held back
    bool pendingTrusted = false;
    double pendingTime = 0.0;
    double speed = 0.0;
    bool steady = false;
    double lastTime = 0.0;  // as given, without the shift
    double timeShift = 0.0; // samples added to the times given
    double lastInterval = 0.0;
    double noiseVariance = 0.0;  // of one crossing's time, samples²
    double noiseDeviation = 0.0; // √(2 × noiseVariance): of the difference of two crossings' times
    double quarterTime = 1.0;    // samples, at the latest estimate's speed
    int lastStray = 0;           // which way the latest cycles last strayed from the window (0: they agreed)

    double quarter = 1.0;    // samples
    double fastest = 0.125;  // the shortest plausible interval, samples
    double windowLength = 1; // samples
};
