#include "turntable/TimecodeSpeedEstimator.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double windowSeconds = 0.02;
constexpr double shortest = 1.0e-3; // samples; no interval is taken as shorter
constexpr double noiseFollow = 1.0 / 32.0;
constexpr double strayLimit = 4.0;       // standard deviations the latest cycle may stray in steady play
constexpr double strayFloor = 5.0e-4;    // ... and never less than this part of the speed
constexpr double lockNoise = 0.005;      // assumed timing noise at lock, as a part of a quarter
constexpr double evenSpacingRatio = 4.0; // the longest of a cycle's quarters against the shortest
constexpr double suddenSpeedUp = 0.25;   // an interval this much shorter than the last is not the record's
constexpr double fastestSpeed = 8.0;     // times nominal speed
constexpr double patternGapRatio = 2.0;  // the most an interval may differ from the one before, locking on the pattern
} // namespace

void TimecodeSpeedEstimator::prepare (double sampleRate, double carrierHz) noexcept
{
    const auto carrier = std::abs (carrierHz);
    quarter = carrier > 0.0 ? sampleRate / (4.0 * carrier) : 1.0;
    windowLength = windowSeconds * sampleRate;
    fastest = quarter / fastestSpeed;
    reset();
}

void TimecodeSpeedEstimator::reset() noexcept
{
    timeShift = 0.0;
    trustedRun = patternRun = 0;
    count = 0;
    windowStart = firstSettled = 0;
    lastStray = 0;
    chainDirection = 0;
    locked = false;
    pending = false;
    steady = false;
}

void TimecodeSpeedEstimator::startChain (double time, int direction) noexcept
{
    count = 0;
    windowStart = firstSettled = 0;
    lastStray = 0;
    chainDirection = direction;
    push (time);
}

void TimecodeSpeedEstimator::push (double time) noexcept
{
    times[(size_t) (count & (capacity - 1))] = time;
    ++count;
}

bool TimecodeSpeedEstimator::evenlySpaced() const noexcept
{
    double shortestGap = 1.0e300, longestGap = 0.0;

    for (auto i = count - 4; i < count; ++i)
    {
        const auto gap = at (i) - at (i - 1);
        shortestGap = std::min (shortestGap, gap);
        longestGap = std::max (longestGap, gap);
    }

    return shortestGap > shortest && longestGap < evenSpacingRatio * shortestGap;
}

TimecodeSpeedEstimator::Result TimecodeSpeedEstimator::addCrossing (double givenTime, int direction, bool levelOk,
                                                                    bool trusted, bool inQuadrature) noexcept
{
    const auto time = givenTime + timeShift;

    if (locked && !levelOk)
    {
        reset();
        return Result::lost;
    }

    // Locked, a crossing at the level of noise is passed over; the chain starts afresh after it, so
    // that no interval spans a crossing missed. The record slowing through a turn keeps its lock, and
    // a faint crossing the other way may still be where it turned: a loud one after it confirms that.
    if (locked && !trusted)
    {
        if (direction != chainDirection && !pending)
        {
            pending = true;
            pendingTrusted = false;
            pendingTime = time;
            return Result::nothing;
        }

        resync();
        return Result::nothing;
    }

    if (!locked)
    {
        if (count == 0 || direction != chainDirection)
        {
            startChain (time, direction);
            trustedRun = trusted ? 1 : 0;
            patternRun = inQuadrature ? 1 : 0;
            return Result::nothing;
        }

        push (time);
        trustedRun = trusted ? trustedRun + 1 : 0;
        followPattern (inQuadrature);

        // Under the gate the chain grows but does not lock: as the level window fills after a
        // silence, the crossings it held back count.
        if (!levelOk)
            return Result::nothing;

        const bool trustedLock = trustedRun >= lockCrossings && count >= lockCrossings && evenlySpaced();
        const bool onPattern = patternRun >= patternLockCrossings;

        if (!trustedLock && !onPattern)
            return Result::nothing;

        // The crossings before those that proved the lock may have come before the band filters
        // settled: the estimates start from these.
        locked = true;
        patternLock = !trustedLock;
        windowStart = firstSettled = count - (trustedLock ? lockCrossings : patternLockCrossings);
        const auto lockDeviation = lockNoise * (at (count - 1) - at (count - 5)) / 4.0;
        noiseVariance = lockDeviation * lockDeviation;
        noiseDeviation = std::sqrt (2.0) * lockDeviation;
        estimate();
        return Result::estimate;
    }

    if (pending)
    {
        pending = false;

        // The channel that crossed the other way crossed back: a click or noise, not a turn (a faint
        // crossing is simply dropped).
        if (direction == chainDirection)
        {
            if (pendingTrusted)
                return Result::disturbed;

            resync();
            return Result::nothing;
        }

        if (time - pendingTime < fastest)
        {
            resync();
            return Result::disturbed;
        }

        startChain (pendingTime, direction);
        push (time);
        patternRun = 0;
        estimate();
        return Result::estimate;
    }

    if (direction != chainDirection)
    {
        pending = true;
        pendingTrusted = true;
        pendingTime = time;
        return Result::nothing;
    }

    if (count > 0)
    {
        // Faster than a record turns, or a quarter of the last interval (no hand speeds a record up
        // four times within a quarter cycle): something else moved this crossing.
        const auto gap = time - at (count - 1);

        if (gap < fastest || (count >= 2 && gap < suddenSpeedUp * lastInterval))
        {
            resync();
            return Result::disturbed;
        }
    }

    push (time);
    followPattern (inQuadrature);

    if (count < 2)
        return Result::nothing;

    // In steady play a crossing out of quadrature was moved by a click or noise: it cannot tell that
    // the speed changes.
    estimate (inQuadrature || !steady);
    return Result::estimate;
}

void TimecodeSpeedEstimator::followPattern (bool inQuadrature) noexcept
{
    if (!inQuadrature)
    {
        patternRun = 0;
    }
    else if (patternRun > 0 && count >= 3)
    {
        const auto gap = at (count - 1) - at (count - 2);
        const auto before = at (count - 2) - at (count - 3);
        patternRun = gap < patternGapRatio * before && before < patternGapRatio * gap ? patternRun + 1 : 1;
    }
    else
    {
        patternRun += 1;
    }
}

void TimecodeSpeedEstimator::shiftTimes (double samples) noexcept
{
    timeShift += samples;

    if (std::abs (timeShift) > quarter)
        resync();
}

void TimecodeSpeedEstimator::resync() noexcept
{
    patternRun = 0;
    timeShift = 0.0;
    count = 0;
    windowStart = firstSettled = 0;
    lastStray = 0;
    pending = false;
}

double TimecodeSpeedEstimator::cyclesOver (std::int64_t cycles) const noexcept
{
    const auto newest = count - 1;
    return 4.0 * (double) cycles * quarter / std::max (shortest, at (newest) - at (newest - 4 * cycles));
}

void TimecodeSpeedEstimator::estimate (bool wellPlaced) noexcept
{
    const auto newest = count - 1;
    const auto now = at (newest);
    lastTime = now - timeShift;
    lastInterval = std::max (shortest, now - at (newest - 1));
    steady = false;

    if (newest - firstSettled < 4)
    {
        // Not yet a whole cycle (just after a turn): the quarters so far.
        const auto quarters = (double) (newest - firstSettled);
        const auto span = std::max (shortest, now - at (firstSettled));
        speed = chainDirection * quarters * quarter / span;
        quarterTime = span / quarters;
        return;
    }

    windowStart = std::max (windowStart, count - capacity + 1);

    while (windowStart < newest - 4 && now - at (windowStart) > windowLength)
        ++windowStart;

    // The latest cycles are the reference. While the whole window agrees with them within their
    // own timing noise, it gives the speed; once they stray the same way twice running (one odd
    // crossing disturbs single estimates only), the longest stretch that agrees does.
    // The two spans' reciprocals are independent of each other, and the noise's deviation is the
    // one the crossings before left: nothing on the way from this crossing to its estimate waits
    // for more than one division.
    const auto longest = (newest - windowStart) / 4;
    const auto referenceCycles = std::min<std::int64_t> (2, (newest - firstSettled) / 4);
    const auto referenceSpan = std::max (shortest, now - at (newest - 4 * referenceCycles));
    const auto wholeSpan = std::max (shortest, now - at (newest - 4 * longest));
    const auto perReferenceSpan = 1.0 / referenceSpan;
    const auto perWholeSpan = 1.0 / wholeSpan;
    const auto reference = 4.0 * (double) referenceCycles * quarter * perReferenceSpan;
    const auto whole = 4.0 * (double) longest * quarter * perWholeSpan;
    const auto tolerance = (strayLimit * noiseDeviation * perReferenceSpan + strayFloor) * reference;
    const auto stray = std::abs (whole - reference) <= tolerance ? 0 : (whole > reference ? 1 : -1);
    const bool changing = wellPlaced && stray != 0 && stray == lastStray;
    lastStray = wellPlaced ? stray : 0;
    auto chosen = whole;
    quarterTime = wholeSpan * (0.25 / (double) longest);
    // Steady play once the window holds nothing from before it (the start of the chain, a turn):
    // only then is the whole window the speed to smooth further.
    steady = longest >= 4 && windowStart > firstSettled;

    if (changing)
    {
        chosen = reference;
        quarterTime = referenceSpan * (0.25 / (double) referenceCycles);
        steady = false;

        for (auto cycles = longest / 2; cycles > referenceCycles; cycles /= 2)
        {
            if (const auto candidate = cyclesOver (cycles); std::abs (candidate - reference) <= tolerance)
            {
                chosen = candidate;
                quarterTime = quarter / candidate;
                break;
            }
        }
    }

    speed = chainDirection * chosen;

    if (newest - firstSettled >= 12)
    {
        // The third difference of cycle-spaced crossings: free of steady acceleration, 20 times the
        // variance of one crossing's timing noise. Large values (a turn, a click) count only a little.
        // Taken after the estimate, for the next crossings.
        const auto d3 = now - 3.0 * at (newest - 4) + 3.0 * at (newest - 8) - at (newest - 12);
        noiseVariance += noiseFollow * (std::min (d3 * d3 / 20.0, 9.0 * noiseVariance) - noiseVariance);
        noiseDeviation = std::sqrt (2.0 * noiseVariance);
    }
}
