/*
 * Checks the RBJ filters from FilterFactory against coefficients computed here from the cookbook
 * formulas, and against the levels each type must reach at chosen frequencies. The tests create a
 * filter by number, one higher than its RBJ::Type value, fill its parameters through paramsFor and
 * inspect it straight after setParams, without filtering audio themselves. The level test would
 * catch an error shared by the formulas here and the design, and the last test covers slopes where
 * the plain formula breaks down.
 */
#include "tests/filter_design/FilterTestHelpers.h"

#include <gtest/gtest.h>

namespace RbjCookbookTests
{

using namespace Dsp;
using gravik::test::pi;

struct Coefficients
{
    // Not normalised: a0 is kept, and the test divides the other five by it before comparing.
    double b0, b1, b2, a0, a1, a2;
};

/** The Audio EQ Cookbook, written out as published. */
Coefficients cookbook (RBJ::Type type, double fs, double f0, double q, double bwOctaves, double dbGain, double slope)
{
    // The divisor is 40, not 20, so A is the square root of the linear gain. At 12 dB A is about
    // 1.995, and a band shelf's level at f0 is A squared, about 3.98.
    const double A = std::pow (10.0, dbGain / 40.0);
    const double w0 = 2.0 * pi * f0 / fs;
    const double c = std::cos (w0), s = std::sin (w0);
    const double alphaQ = s / (2.0 * q);
    // Dividing by s needs f0 strictly between 0 and fs / 2. All three alphas are computed for
    // every type, so q and slope must be nonzero even where the type ignores them.
    const double alphaBw = s * std::sinh (std::log (2.0) / 2.0 * bwOctaves * w0 / s);
    // The root is real for any slope up to 1, where the radicand is at least 2. Above 1 it depends
    // on the gain: slope 2 at 6 dB leaves about 0.94.
    const double alphaS = s / 2.0 * std::sqrt ((A + 1.0 / A) * (1.0 / slope - 1.0) + 2.0);
    const double sa = 2.0 * std::sqrt (A) * alphaS;

    switch (type)
    {
        case RBJ::Type::lowPass:
            return {(1 - c) / 2, 1 - c, (1 - c) / 2, 1 + alphaQ, -2 * c, 1 - alphaQ};
        case RBJ::Type::highPass:
            return {(1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + alphaQ, -2 * c, 1 - alphaQ};
        // At f0 this level is (s / 2) / alphaBw, which is Q; the second band pass has alphaBw on
        // both sides and so peaks at 1.
        case RBJ::Type::bandPass1:
            return {s / 2, 0, -s / 2, 1 + alphaBw, -2 * c, 1 - alphaBw};
        case RBJ::Type::bandPass2:
            return {alphaBw, 0, -alphaBw, 1 + alphaBw, -2 * c, 1 - alphaBw};
        case RBJ::Type::bandStop:
            return {1, -2 * c, 1, 1 + alphaBw, -2 * c, 1 - alphaBw};
        // The numerator is the denominator in reverse order, which makes the magnitude 1 at every
        // frequency.
        case RBJ::Type::allPass:
            return {1 - alphaQ, -2 * c, 1 + alphaQ, 1 + alphaQ, -2 * c, 1 - alphaQ};
        case RBJ::Type::bandShelf:
            return {1 + alphaBw * A, -2 * c, 1 - alphaBw * A, 1 + alphaBw / A, -2 * c, 1 - alphaBw / A};
        case RBJ::Type::lowShelf:
            return {A * ((A + 1) - (A - 1) * c + sa), 2 * A * ((A - 1) - (A + 1) * c), A * ((A + 1) - (A - 1) * c - sa),
                    (A + 1) + (A - 1) * c + sa,       -2 * ((A - 1) + (A + 1) * c),    (A + 1) + (A - 1) * c - sa};
        case RBJ::Type::highShelf:
            return {A * ((A + 1) + (A - 1) * c + sa), -2 * A * ((A - 1) + (A + 1) * c),
                    A * ((A + 1) + (A - 1) * c - sa), (A + 1) - (A - 1) * c + sa,
                    2 * ((A - 1) - (A + 1) * c),      (A + 1) - (A - 1) * c - sa};
    }
    // Reached only by a value outside the cases above. Its a0 of zero turns the expected ratios
    // into NaN, so the comparison fails rather than passing by chance.
    return {};
}

struct CookbookCase
{
    RBJ::Type type;
    double sampleRate, frequency, q, bandwidth, gain, slope;
};

// Values a type does not use stay neutral: q, bandwidth and slope at 1, gain at 0 dB.
const CookbookCase cookbookCases[] = {
    {RBJ::Type::lowPass, 44100, 1000, 0.7071, 1, 0, 1}, {RBJ::Type::lowPass, 48000, 12000, 8, 1, 0, 1},
    {RBJ::Type::highPass, 44100, 80, 0.5, 1, 0, 1},     {RBJ::Type::highPass, 96000, 5000, 4, 1, 0, 1},
    {RBJ::Type::allPass, 44100, 3000, 2, 1, 0, 1},      {RBJ::Type::bandPass1, 44100, 500, 1, 1, 0, 1},
    {RBJ::Type::bandPass1, 48000, 8000, 1, 0.25, 0, 1}, {RBJ::Type::bandPass2, 44100, 196.2, 1, 1, 0, 1},
    {RBJ::Type::bandPass2, 44100, 15000, 1, 3, 0, 1},   {RBJ::Type::bandStop, 44100, 60, 1, 0.1, 0, 1},
    {RBJ::Type::bandStop, 48000, 2000, 1, 2, 0, 1},     {RBJ::Type::bandShelf, 44100, 1000, 1, 1, -6, 1},
    {RBJ::Type::bandShelf, 44100, 250, 1, 0.5, 18, 1},  {RBJ::Type::lowShelf, 44100, 200, 1, 1, 12, 1},
    {RBJ::Type::lowShelf, 48000, 400, 1, 1, -24, 0.5},  {RBJ::Type::lowShelf, 44100, 100, 1, 1, 6, 2},
    {RBJ::Type::highShelf, 44100, 5000, 1, 1, -9, 1},   {RBJ::Type::highShelf, 96000, 8000, 1, 1, 24, 0.25},
};

Params paramsFor (const Filter& f, const CookbookCase& c)
{
    auto p = f.getDefaultParams();
    const std::pair<ParamID, double> values[] = {
        {idSampleRate, c.sampleRate}, {idFrequency, c.frequency}, {idQ, c.q},
        {idBandwidth, c.bandwidth},   {idGain, c.gain},           {idSlope, c.slope}};
    // A negative index means the filter has no such parameter. Skipping it lets one case layout
    // serve every type, and parameters not listed here keep their defaults.
    for (const auto& [kind, value] : values)
        if (f.findParamId (kind) >= 0)
            p[f.findParamId (kind)] = value;
    return p;
}

TEST (RbjCookbook, CoefficientsEqualTheCookbookFormulas)
{
    for (const auto& c : cookbookCases)
    {
        const auto filter = FilterFactory::createSmoothed (1, (int) c.type + 1, 1024);
        filter->setParams (paramsFor (*filter, c));

        const auto stages = filter->getStages();
        ASSERT_EQ (stages.size(), 1u) << filter->getName();

        const auto e = cookbook (c.type, c.sampleRate, c.frequency, c.q, c.bandwidth, c.gain, c.slope);
        const auto& s = stages[0];
        const double tolerance = 1.0e-12;
        EXPECT_NEAR (s.b0, e.b0 / e.a0, tolerance) << filter->getName() << " at " << c.frequency;
        EXPECT_NEAR (s.b1, e.b1 / e.a0, tolerance) << filter->getName() << " at " << c.frequency;
        EXPECT_NEAR (s.b2, e.b2 / e.a0, tolerance) << filter->getName() << " at " << c.frequency;
        EXPECT_NEAR (s.a1, e.a1 / e.a0, tolerance) << filter->getName() << " at " << c.frequency;
        EXPECT_NEAR (s.a2, e.a2 / e.a0, tolerance) << filter->getName() << " at " << c.frequency;
    }
}

TEST (RbjCookbook, ResponseMatchesTheCookbookLevelsAtKeyFrequencies)
{
    // Independent of the coefficients: what each type must do at its centre or corner.
    const double fs = 44100.0;

    // Band pass 1 peaks at its Q, which a bandwidth of one octave sets through 1/Q = 2 sinh (ln2/2 BW w0/sin w0).
    const double w0 = 2.0 * pi * 1000.0 / fs;
    // About 1.41 at 1 kHz, so the expected peak is close to 3 dB.
    const double oneOctaveQ = 1.0 / (2.0 * std::sinh (std::log (2.0) / 2.0 * w0 / std::sin (w0)));

    struct LevelCase
    {
        // The factory's number, hence the type - 1 where it is turned into an RBJ::Type.
        int type;
        double frequency, q, bandwidth, gain, probe, expectedDb;
    };
    const LevelCase cases[] = {
        {1, 1000, 0.7071067811865476, 1, 0, 1000, -3.0103}, // low pass at Q 1/sqrt2: half power at f0
        {1, 1000, 4, 1, 0, 1000, 12.0412},                  // peak gain Q at f0
        {2, 1000, 1, 1, 0, 1000, 0.0},                      // high pass at Q 1: unity at f0
        {3, 1000, 1, 1, 0, 1000, gravik::test::toDb (oneOctaveQ)},
        {4, 1000, 1, 1, 0, 1000, 0.0},   // band pass 2 peaks at 0 dB
        {8, 1000, 1, 1, -6, 1000, -6.0}, // band shelf reaches its gain at f0
        {6, 1000, 1, 1, 12, 1000, 6.0},  // shelves: half the gain at f0
        {7, 1000, 1, 1, -12, 1000, -6.0},
        {9, 1000, 1, 1, 0, 321, 0.0}, // all pass: flat
    };

    for (const auto& c : cases)
    {
        const auto filter = FilterFactory::createSmoothed (1, c.type, 1024);
        filter->setParams (
            paramsFor (*filter, {RBJ::Type (c.type - 1), fs, c.frequency, c.q, c.bandwidth, c.gain, 1.0}));
        EXPECT_NEAR (gravik::test::responseDb (*filter, c.probe, fs), c.expectedDb, 1.0e-3) << filter->getName();
    }
}

TEST (RbjCookbook, SteepSlopeAtHighGainStaysAStableFilter)
{
    // At +-24 dB the cookbook's slope formula has no real alpha beyond S of about 1.9; the design holds the
    // shelf at its sharpest (Q 16) instead of turning into NaN.
    for (int type : {6, 7})
        for (double gain : {24.0, -24.0})
        {
            const auto filter = FilterFactory::createSmoothed (1, type, 1024);
            // At slope 4 and 24 dB, A is about 3.98 and A + 1/A about 4.23, so the radicand is
            // 4.23 * (0.25 - 1) + 2, about -1.17. A gain of -24 dB swaps A and 1/A and gives the
            // same value.
            filter->setParams (paramsFor (*filter, {RBJ::Type (type - 1), 44100, 1000, 1, 1, gain, 4.0}));

            const auto stages = filter->getStages();
            ASSERT_EQ (stages.size(), 1u);
            EXPECT_TRUE (stages[0].isStable()) << filter->getName() << " " << gain;

            // Probes the shelf's plateau far from the 1 kHz corner, below it for the low shelf and
            // above it for the high one. A stable filter that had lost its gain would fail here,
            // as would NaN.
            const double far = gravik::test::responseDb (*filter, type == 6 ? 20.0 : 20000.0, 44100.0);
            EXPECT_NEAR (far, gain, 0.1) << filter->getName();
        }
}

} // namespace RbjCookbookTests
