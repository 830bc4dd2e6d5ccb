/*
 * Checks the random step gate ChanceSequence and the SoftClip curve. A sequence keeps a
 * probability per step, a random generator and the last step that fired; shouldTrigger uses all
 * three, so earlier calls influence later answers. Tests that depend on particular draws set a
 * seed, while the others rely on certain outcomes or on bounds far from chance.
 */
#include "dsp/ChanceSequence.h"
#include "dsp/SoftClip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ChanceSequenceTests
{

TEST (ChanceSequence, FreshSequenceNeverFiresAndOneAlwaysDoes)
{
    ChanceSequence sequence;
    // Each of the 16 steps is asked 125 times, and a single hit ends the test.
    for (int draw = 0; draw < 2000; ++draw)
        ASSERT_FALSE (sequence.shouldTrigger (draw % 16));
    EXPECT_EQ (sequence.getLastHit(), -1);

    sequence.setProbability (3, 1.0f);
    for (int draw = 0; draw < 2000; ++draw)
        ASSERT_TRUE (sequence.shouldTrigger (3));
    EXPECT_EQ (sequence.getLastHit(), 3);
}

TEST (ChanceSequence, StepNumbersWrapAndNegativeOnesNeverFire)
{
    ChanceSequence sequence;
    // With every step certain to fire, a miss below can only come from the step number.
    for (int step = 0; step < 16; ++step)
        sequence.setProbability (step, 1.0f);

    EXPECT_TRUE (sequence.shouldTrigger (17));
    EXPECT_EQ (sequence.getLastHit(), 1);

    // The remainder keeps the sign in C++: -19 % 16 is -3, not 13, so these numbers do not wrap to
    // a valid step.
    for (const auto step : {-1, -15, -16 - 3})
    {
        EXPECT_FALSE (sequence.shouldTrigger (step)) << step;
        EXPECT_EQ (sequence.getLastHit(), 1) << "a miss leaves the highlight";
    }

    // -16 is step 0 exactly.
    EXPECT_TRUE (sequence.shouldTrigger (-16));
    EXPECT_EQ (sequence.getLastHit(), 0);
}

TEST (ChanceSequence, EveryCallTakesOneDrawWhateverTheStep)
{
    // Three sequences on one seed: calls for a silent step, for a negative step or for none at all
    // in between. The first two keep step 5's answers in step; skipping the call shifts them.
    ChanceSequence silentStep, negativeStep, noCall;
    for (auto* sequence : {&silentStep, &negativeStep, &noCall})
    {
        sequence->setSeed (77);
        sequence->setProbability (5, 0.5f);
    }

    int agree = 0, agreeWithoutCall = 0;
    constexpr int rounds = 400;
    for (int round = 0; round < rounds; ++round)
    {
        // These two expectations are also the extra draws under test, so they must stay in front
        // of the calls for step 5.
        EXPECT_FALSE (silentStep.shouldTrigger (0));
        EXPECT_FALSE (negativeStep.shouldTrigger (-3));

        const auto a = silentStep.shouldTrigger (5);
        const auto b = negativeStep.shouldTrigger (5);
        // Counting draws from zero, round r takes draw r here but draw 2r + 1 in the other two
        // sequences.
        const auto c = noCall.shouldTrigger (5);
        agree += a == b ? 1 : 0;
        agreeWithoutCall += a == c ? 1 : 0;
    }

    EXPECT_EQ (agree, rounds);
    // Unrelated answers at probability 0.5 agree in about 200 of 400 rounds, with a standard
    // deviation of 10, so the limit of 300 is far from chance.
    EXPECT_LT (agreeWithoutCall, rounds * 3 / 4);
}

TEST (ChanceSequence, HitRateFollowsTheProbability)
{
    ChanceSequence sequence;
    sequence.setSeed (42);

    // The generator runs on through all three rates. The spread is widest at 0.5, where one
    // standard deviation is about 0.0035, against 0.0021 at 0.1 and 0.9.
    for (const auto probability : {0.1f, 0.5f, 0.9f})
    {
        sequence.setProbability (5, probability);
        int hits = 0;
        constexpr int draws = 20000;
        for (int draw = 0; draw < draws; ++draw)
            hits += sequence.shouldTrigger (5) ? 1 : 0;

        // Binomial: three standard deviations at 20000 draws are under 0.011.
        EXPECT_NEAR ((double) hits / draws, probability, 0.011) << probability;
    }
}

TEST (ChanceSequence, SequencesMadeTogetherDrawDifferentNumbers)
{
    // No seed is set here, because the starting state each sequence gets on construction is what
    // is being compared.
    ChanceSequence first, second;
    for (int step = 0; step < 16; ++step)
    {
        first.setProbability (step, 0.5f);
        second.setProbability (step, 0.5f);
    }

    int same = 0;
    // draw runs past 15 and relies on step numbers wrapping. Independent sequences would agree
    // about 128 times, give or take 8.
    for (int draw = 0; draw < 256; ++draw)
        same += first.shouldTrigger (draw) == second.shouldTrigger (draw) ? 1 : 0;

    EXPECT_LT (same, 200); // equal generators would agree on all 256
}

TEST (ChanceSequence, ProbabilitiesRoundTripAndMissingOrBadValuesReadAsZero)
{
    ChanceSequence sequence;
    for (int step = 0; step < 16; ++step)
        sequence.setProbability (step, (float) step / 15.0f);

    juce::ValueTree tree ("gate");
    sequence.saveState (tree);
    EXPECT_EQ (tree.getNumProperties(), 16);
    EXPECT_DOUBLE_EQ ((double) tree["prob15"], 1.0);

    ChanceSequence restored;
    restored.loadState (tree);
    for (int step = 0; step < 16; ++step)
        EXPECT_FLOAT_EQ (restored.getProbability (step), (float) step / 15.0f) << step;

    // This tree is loaded over the values restored above, so a missing property must reset its
    // step: step 14 has to fall from 14/15 to 0.
    juce::ValueTree odd ("gate");
    odd.setProperty ("prob2", 7.5, nullptr);
    odd.setProperty ("prob3", -1.0, nullptr);
    odd.setProperty ("prob4", std::numeric_limits<double>::quiet_NaN(), nullptr);
    restored.loadState (odd);

    for (int step = 0; step < 16; ++step)
    {
        // 7.5 is limited to 1, while -1 and NaN both become 0 like the missing steps.
        const auto expected = step == 2 ? 1.0f : 0.0f;
        EXPECT_EQ (restored.getProbability (step), expected) << step;
    }
}

TEST (SoftClip, ContinuousCurveWithUnitCeiling)
{
    struct Case
    {
        float in, out;
    };

    // The values between -1 and 1 fit (3x - x^3) / 2: for 0.5 that is 0.75 - 0.0625 = 0.6875.
    // Beyond that range the output stays at 1 or -1.
    for (const auto& c : {Case{0.0f, 0.0f}, Case{0.5f, 0.6875f}, Case{-0.5f, -0.6875f}, Case{0.6f, 0.792f},
                          Case{1.0f, 1.0f}, Case{-1.0f, -1.0f}, Case{3.0f, 1.0f}, Case{-40.0f, -1.0f}})
        EXPECT_NEAR (SoftClip::apply (c.in), c.out, 1.0e-6f) << c.in;

    // No step anywhere: neighbouring inputs give neighbouring outputs, and the curve never falls.
    float previous = SoftClip::apply (-2.0f);
    for (float x = -2.0f; x <= 2.0f; x += 1.0e-3f)
    {
        const auto y = SoftClip::apply (x);
        // The small slack allows for float rounding where the curve is flat.
        ASSERT_GE (y, previous - 1.0e-7f) << x;
        // The curve is steepest at zero with a slope of 1.5, so an input step of 0.001 moves the
        // output by about 0.0015, just within the limit.
        ASSERT_LT (std::abs (y - previous), 2.0e-3f) << x;
        previous = y;
    }
}

} // namespace ChanceSequenceTests
