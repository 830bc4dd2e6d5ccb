#include "dsp/BezierCacher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace CurveCacheTests
{

TEST (BezierCacher, StraightAndBentCurvesFollowTheQuadraticShape)
{
    struct Case
    {
        float bend;
        bool inverted;
        float x;
        float expected;
    };

    // Length 100. Bend 0.5 is the straight line; an inverted cache with bend 0.2 bends like 0.8.
    const Case cases[] = {{0.5f, false, 50.0f, 0.5f},  {0.5f, false, 25.5f, 0.255f}, {0.5f, false, 0.0f, 0.0f},
                          {0.2f, true, 50.0f, 0.65f},  {0.8f, false, 50.0f, 0.65f},  {0.0f, false, 50.0f, 0.25f},
                          {1.0f, false, 50.0f, 0.75f}, {0.5f, false, 100.0f, 1.0f},  {0.5f, false, 250.0f, 1.0f},
                          {0.5f, false, -3.0f, 0.0f}};

    for (const auto& c : cases)
    {
        std::atomic<float> bend{c.bend};
        BezierCacher curve (bend, c.inverted);
        curve.setLength (100.0f);
        EXPECT_NEAR (curve.getValue (c.x), c.expected, 1.0e-5f)
            << "bend " << c.bend << " inverted " << c.inverted << " x " << c.x;
    }
}

TEST (BezierCacher, EntriesAreComputedOnFirstReadAndRecomputedAfterInvalidate)
{
    std::atomic<float> bend{0.5f};
    BezierCacher curve (bend, false);
    curve.setLength (10.0f);

    EXPECT_EQ (curve.getNumEntries(), 11);
    for (int i = 0; i < 11; ++i)
        EXPECT_FALSE (curve.isEntryComputed (i));

    EXPECT_FLOAT_EQ (curve.getValue (5.0f), 0.5f);
    EXPECT_TRUE (curve.isEntryComputed (5));
    EXPECT_FALSE (curve.isEntryComputed (4));

    // A new bend shows only after invalidate: entries are cached.
    bend = 1.0f;
    EXPECT_FLOAT_EQ (curve.getValue (5.0f), 0.5f);
    curve.invalidate();
    EXPECT_FLOAT_EQ (curve.getValue (5.0f), 0.75f);

    // At the end of the table the result is 1 without computing anything.
    curve.invalidate();
    EXPECT_FLOAT_EQ (curve.getValue (10.0f), 1.0f);
    EXPECT_FALSE (curve.isEntryComputed (10));
}

TEST (BezierCacher, ReadsWhileAnotherThreadRetunesAlwaysGiveAValueOfTheCurve)
{
    // The audio thread reads per sample while the owner changes the length and bend: every value
    // read must be a point of some valid curve (0..1, finite), and after the owner stops, exactly
    // the current curve.
    std::atomic<float> bend{0.5f};
    BezierCacher curve (bend, false);
    curve.setLength (1000.0f);
    std::atomic<bool> stop{false};

    std::thread owner (
        [&]
        {
            for (int i = 0; !stop; ++i)
            {
                bend = (float) (i % 11) / 10.0f;
                curve.setLength ((float) (100 + (i % 7) * 300));
            }
        });

    bool allValid = true;

    for (int pass = 0; pass < 2000; ++pass)
        for (float x = 0.0f; x < 2000.0f; x += 37.3f)
        {
            const auto y = curve.getValue (x);
            allValid = allValid && std::isfinite (y) && y >= 0.0f && y <= 1.0f;
        }

    stop = true;
    owner.join();
    EXPECT_TRUE (allValid);

    bend = 0.5f;
    curve.setLength (100.0f);
    EXPECT_NEAR (curve.getValue (30.0f), 0.3f, 1.0e-6f);
}

} // namespace CurveCacheTests
