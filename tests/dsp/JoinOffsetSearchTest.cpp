/*
 * Runs the search for the smoothest join between two places of a signal and checks its answer
 * against a brute-force reference. Each case makes a buffer, starts a search with begin, calls run
 * until isRunning turns false and then reads getShift, so one prepared search object serves many
 * searches in a row. The reference, score with exhaustiveBest, tries every whole shift within the
 * radius. Further cases pin down what happens on silence and when the work is cut into small
 * budgets.
 */
#include "dsp/JoinOffsetSearch.h"
#include "tests/support/SignalGenerators.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace gravik::test;

namespace JoinOffsetSearchTests
{
constexpr double rate = 44100.0;
constexpr int joinLength = 265; // 6 ms, as the tempo shifter joins
constexpr int radius = 220;     // 5 ms

/** The mono sum of channels 0 and 1 at an index; silence outside. */
double mono (const juce::AudioBuffer<float>& source, juce::int64 index)
{
    if (index < 0 || index >= source.getNumSamples())
        return 0.0;

    return (double) source.getSample (0, (int) index) + (double) source.getSample (1, (int) index);
}

/** How well the stretch at to + shift continues the one at from: the normalised correlation. */
double score (const juce::AudioBuffer<float>& source, juce::int64 from, juce::int64 to, int shift, int direction)
{
    // Only the target's energy is normalised: the stretch at from is the same for every shift, so
    // dividing by its energy would not change which shift wins. The small constant keeps a silent
    // target at a score of 0 instead of 0 / 0.
    double correlation = 0.0, energy = 0.0;

    for (int j = 0; j < joinLength; ++j)
    {
        const auto a = mono (source, from + direction * j), b = mono (source, to + shift + direction * j);
        correlation += a * b;
        energy += b * b;
    }

    return correlation / std::sqrt (energy + 1.0e-9);
}

/** The best score over every shift of the radius. */
double exhaustiveBest (const juce::AudioBuffer<float>& source, juce::int64 from, juce::int64 to, int direction)
{
    // Scores can be negative when the stretches are out of phase, so a start value of 0 could hide
    // the real maximum.
    auto best = -std::numeric_limits<double>::infinity();

    for (int shift = -radius; shift <= radius; ++shift)
        best = std::max (best, score (source, from, to, shift, direction));

    return best;
}

double searchShift (JoinOffsetSearch& search, const juce::AudioBuffer<float>& source, double from, double to,
                    int direction, int budget = std::numeric_limits<int>::max())
{
    search.begin (from, to, direction);

    while (search.isRunning())
        search.run (source, budget);

    return search.getShift();
}

juce::AudioBuffer<float> mix (std::initializer_list<std::pair<double, float>> partials, int length)
{
    juce::AudioBuffer<float> out (2, length);
    // A new AudioBuffer holds undefined samples, and addFrom below adds to what is there.
    out.clear();

    for (auto [frequency, amplitude] : partials)
    {
        const auto partial = signals::sine (frequency, rate, length, 2, amplitude);
        for (int c = 0; c < 2; ++c)
            out.addFrom (c, 0, partial, c, 0, length);
    }

    return out;
}

/** Noise that repeats every period samples: exact repeats give sharp, one-sample-wide peaks. */
juce::AudioBuffer<float> repeatingNoise (int period, int length)
{
    const auto cycle = signals::noise (period, 2, 0.5f, 11);
    juce::AudioBuffer<float> out (2, length);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < length; ++i)
            out.setSample (c, i, cycle.getSample (c, i % period));

    return out;
}

struct Signal
{
    const char* name;
    std::function<juce::AudioBuffer<float>()> make;
};
} // namespace JoinOffsetSearchTests

using namespace JoinOffsetSearchTests;

TEST (JoinOffsetSearch, FindsThePeakAnExhaustiveSearchFinds)
{
    // The shifts span 441 samples. A 220 Hz period is about 200 samples, so several peaks compete,
    // while a 55 Hz period is about 802 and may put the best shift at the edge of the radius. The
    // 7 kHz tone adds narrow peaks about 6.3 samples apart, which a coarse scan could step over.
    const Signal table[] = {
        {"two partials",
         [] {
             return mix ({{220.0, 0.4f}, {663.0, 0.2f}}, 40000);
         }},
        {"bright tone",
         [] {
             return mix ({{311.0, 0.3f}, {933.0, 0.2f}, {2177.0, 0.15f}, {4665.0, 0.1f}}, 40000);
         }},
        {"bass under a 7 kHz tone",
         [] {
             return mix ({{55.0, 0.5f}, {7000.0, 0.2f}}, 40000);
         }},
        {"bass under a 9 kHz tone",
         [] {
             return mix ({{70.0, 0.5f}, {9000.0, 0.3f}}, 40000);
         }},
        {"bass under a 5 kHz tone",
         [] {
             return mix ({{60.0, 0.5f}, {5100.0, 0.3f}}, 40000);
         }},
        {"noise repeating every 301 samples", [] { return repeatingNoise (301, 40000); }},
        {"noise repeating every 150 samples", [] { return repeatingNoise (150, 40000); }},
    };

    JoinOffsetSearch search;
    search.prepare (joinLength, radius);
    // The fixed seed repeats the same places on every run. The generator is shared by all signals,
    // so reordering the table changes which places each signal is tested at.
    juce::Random random (5);

    for (const auto& signal : table)
    {
        const auto source = signal.make();

        for (int trial = 0; trial < 12; ++trial)
        {
            const int direction = trial % 2 == 0 ? 1 : -1;
            const double from = 2000.0 + random.nextInt (30000) + random.nextDouble();
            // The distance is a whole number from 600 to 1599 either way. Indices read thus reach
            // from -83 to 34082, inside the 40000 samples except for a few at the start, which
            // mono treats as silence.
            const double to = from + (random.nextBool() ? 1.0 : -1.0) * (600.0 + random.nextInt (1000));
            const auto fromIndex = (juce::int64) std::floor (from), toIndex = (juce::int64) std::floor (to);

            const auto shift = searchShift (search, source, from, to, direction);
            // The chosen place relative to the target place, in the reading direction, and its fraction.
            const auto landing = (shift - (double) (toIndex - fromIndex)) * direction;
            const auto whole = (int) std::lround (landing);
            ASSERT_LE (std::abs (landing - whole), 0.5 + 1.0e-9) << signal.name;
            ASSERT_LE (std::abs (whole), radius) << signal.name;

            const auto best = exhaustiveBest (source, fromIndex, toIndex, direction);
            // Landing counts along the reading direction but score shifts along the index, hence
            // the factor. With direction -1, a distance of 1000 and a returned shift of 990, whole
            // is 10 and score gets -10.
            const auto found = score (source, fromIndex, toIndex, direction * whole, direction);
            EXPECT_GE (found, 0.98 * best) << signal.name << ", trial " << trial << ": from " << from << " to " << to;
        }
    }
}

TEST (JoinOffsetSearch, SilenceLandsOnTheTargetPlaceItself)
{
    JoinOffsetSearch search;
    search.prepare (joinLength, radius);
    juce::AudioBuffer<float> silence (2, 20000);
    silence.clear();

    for (int direction : {1, -1})
        EXPECT_DOUBLE_EQ (searchShift (search, silence, 5000.25, 6000.5, direction), 1000.0) << direction;

    // Reading past the source's end is silence too, never a read outside it.
    const auto tone = mix ({{220.0, 0.5f}}, 20000);
    // Every candidate near 30000 lies beyond the 20000 samples and scores 0, so nothing may pull
    // the result away from the plain distance, 30000 - 19900.
    const auto shift = searchShift (search, tone, 19900.0, 30000.0, 1);
    EXPECT_DOUBLE_EQ (shift, 10100.0);
}

TEST (JoinOffsetSearch, WorkIsCappedPerCallAndTheResultDoesNotDependOnTheCut)
{
    const auto source = mix ({{220.0, 0.4f}, {663.0, 0.2f}}, 40000);
    JoinOffsetSearch search;
    search.prepare (joinLength, radius);

    const auto whole = searchShift (search, source, 10000.3, 11234.0, 1);

    // About what the tempo shifter allows a 64-sample block.
    const int budget = 4096;
    search.begin (10000.3, 11234.0, 1);
    int calls = 0, total = 0;

    while (search.isRunning())
    {
        const auto done = search.run (source, budget);
        EXPECT_LE (done, budget);
        total += done;
        ++calls;
    }

    // The owner plans the join for the block after the last call.
    EXPECT_GT (calls, 2);
    EXPECT_LE (calls, search.getCallsFor (budget));
    EXPECT_LE (total, search.getTotalWork());
    // Exact equality is intended: where the budget cuts the work must not alter even the rounding.
    EXPECT_EQ (search.getShift(), whole);
}
