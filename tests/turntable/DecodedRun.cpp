/*
 * Lines up a decoder's speeds with the record's true speeds, sample by sample, and condenses the
 * pairs into single figures. Times come in as seconds, indexOf turns them into sample indices, and
 * results go back out divided by sampleRate. The loops read decoded and truth at one shared index,
 * so both must be equally long. Turns are found in the true speed alone, and the figures about
 * turns build on that list.
 */
#include "tests/turntable/DecodedRun.h"

#include <algorithm>
#include <cmath>

namespace gravik::test
{
DecodedRun::Recording::Recording (TimecodeSignalGenerator& record, double seconds)
    : audio (2, (int) std::lround (seconds * record.getSampleRate())), sampleRate (record.getSampleRate())
{
    // Read before render, so that truth[i] belongs to the sample rendered at i.
    const auto start = record.getPosition();
    truth.reserve ((size_t) audio.getNumSamples());

    for (int i = 0; i < audio.getNumSamples(); ++i)
        truth.push_back (record.speedAt ((double) (start + i) / sampleRate));

    record.render (audio, 0, audio.getNumSamples());
}

// A negative time means the end of the run, which is what a default to of -1 relies on. Times past
// the end are clamped to it, so loops up to this index stay in range. At 44100 Hz, 0.01 s is index
// 441.
size_t DecodedRun::indexOf (double seconds) const
{
    if (seconds < 0.0)
        return decoded.size();

    return std::min (decoded.size(), (size_t) std::lround (seconds * sampleRate));
}

double DecodedRun::settledAfter (double from, double tolerance) const
{
    const auto first = indexOf (from);
    // One past the last sample out of tolerance, so a single late stray moves it on. With
    // tolerance 0.02, a record at rest still allows an error of 0.0002.
    auto lastOff = first;

    for (auto i = first; i < decoded.size(); ++i)
        if (std::abs (decoded[i] - truth[i]) > tolerance * std::max (std::abs (truth[i]), 0.01))
            lastOff = i + 1;

    return (double) (lastOff - first) / sampleRate;
}

double DecodedRun::rmsError (double from, double to, double skip) const
{
    const auto turns = skip > 0.0 ? reversals() : std::vector<double>{};
    double sum = 0.0;
    size_t count = 0;

    for (auto i = indexOf (from); i < indexOf (to); ++i)
    {
        const auto t = (double) i / sampleRate;

        if (std::any_of (turns.begin(), turns.end(), [&] (double r) { return std::abs (t - r) <= skip; }))
            continue;

        const auto e = decoded[i] - truth[i];
        sum += e * e;
        ++count;
    }

    return count > 0 ? std::sqrt (sum / (double) count) : 0.0;
}

double DecodedRun::relativeRmsError (double from, double to) const
{
    double sum = 0.0;
    size_t count = 0;

    for (auto i = indexOf (from); i < indexOf (to); ++i, ++count)
    {
        // The floor keeps the division finite at rest, where an error of 0.002 counts as 2.
        const auto e = (decoded[i] - truth[i]) / std::max (std::abs (truth[i]), 1.0e-3);
        sum += e * e;
    }

    return count > 0 ? std::sqrt (sum / (double) count) : 0.0;
}

std::vector<double> DecodedRun::reversals() const
{
    std::vector<double> found;
    int lastSign = 0;
    size_t lastMoving = 0;

    for (size_t i = 0; i < truth.size(); ++i)
    {
        const auto sign = (truth[i] > 0.0) - (truth[i] < 0.0);

        if (sign == 0)
            continue;

        // Rest leaves lastSign alone, so a turn is seen across a pause; after a longer rest the
        // new direction is taken over uncounted. Moving samples 99 and 110 give the middle, index
        // 105.
        if (lastSign != 0 && sign != lastSign && (double) (i - lastMoving) / sampleRate <= 0.02)
            found.push_back (0.5 * (double) (lastMoving + 1 + i) / sampleRate);

        lastSign = sign;
        lastMoving = i;
    }

    return found;
}

std::vector<double> DecodedRun::reversalDelays() const
{
    std::vector<double> delays;
    const auto hold = (size_t) std::lround (0.002 * sampleRate);

    for (const auto r : reversals())
    {
        const auto at = indexOf (r);
        const auto sign = truth[std::min (at + 1, truth.size() - 1)] > 0.0 ? 1.0f : -1.0f;
        auto delay = 0.1;

        // Starts 10 ms early to catch a decoder that turned ahead of the record; such a lead is
        // cut to 0 below. The 0.1 s set above stands when no window of hold samples qualifies.
        for (auto i = indexOf (std::max (0.0, r - 0.01)); i + hold < decoded.size() && i < indexOf (r + 0.1); ++i)
        {
            if (std::all_of (decoded.begin() + (long) i, decoded.begin() + (long) (i + hold),
                             [sign] (float s) { return s * sign > 0.0f; }))
            {
                delay = std::max (0.0, ((double) i - (double) at) / sampleRate);
                break;
            }
        }

        delays.push_back (delay);
    }

    return delays;
}

double DecodedRun::belowAfter (double from, double limit, double to) const
{
    const auto first = indexOf (from);
    auto lastOver = first;

    // A speed equal to limit counts as over.
    for (auto i = first; i < indexOf (to); ++i)
        if (std::abs (decoded[i]) >= limit)
            lastOver = i + 1;

    return (double) (lastOver - first) / sampleRate;
}

std::vector<std::pair<double, double>> DecodedRun::standstills (double minimumSeconds) const
{
    std::vector<std::pair<double, double>> found;
    size_t i = 0;

    while (i < truth.size())
    {
        if (truth[i] != 0.0)
        {
            ++i;
            continue;
        }

        const auto start = i;

        // Leaves i on the first moving sample, so the end is exclusive; a rest that lasts to the
        // end of the truth is closed too.
        while (i < truth.size() && truth[i] == 0.0)
            ++i;

        if ((double) (i - start) / sampleRate >= minimumSeconds)
            found.emplace_back ((double) start / sampleRate, (double) i / sampleRate);
    }

    return found;
}

double DecodedRun::trueStopAfter (double from) const
{
    for (auto i = indexOf (from); i < truth.size(); ++i)
        if (truth[i] == 0.0)
            return (double) i / sampleRate;

    return length();
}

double DecodedRun::exactlyFrom (float value) const
{
    auto from = decoded.size();

    // Searches backwards, so equal values before the last different one do not count.
    while (from > 0 && decoded[from - 1] == value)
        --from;

    return (double) from / sampleRate;
}

std::pair<double, double> DecodedRun::means (double from, double to) const
{
    double decodedSum = 0.0, trueSum = 0.0;
    const auto first = indexOf (from), last = indexOf (to);

    for (auto i = first; i < last; ++i)
    {
        decodedSum += decoded[i];
        trueSum += truth[i];
    }

    // An empty range gives 0 for both means instead of dividing by zero.
    const auto count = (double) std::max<size_t> (1, last - first);
    return {decodedSum / count, trueSum / count};
}

double DecodedRun::largestSpeed (double from, double to) const
{
    double largest = 0.0;

    for (auto i = indexOf (from); i < indexOf (to); ++i)
        largest = std::max (largest, (double) std::abs (decoded[i]));

    return largest;
}
} // namespace gravik::test
