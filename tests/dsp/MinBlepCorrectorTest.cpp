/*
 * Feeds hard jumps to the corrector and checks how it smooths them. An event enters through
 * addEvent or addEvents with its time relative to the next block, placeEventsFromSignal measures
 * jumps of unknown size, and process adds the correction in place and retires events whose span
 * has passed. Events and the last sample carry over between blocks, which is why results are
 * compared across block lengths. The remaining cases cover the shared tables, a reset from another
 * thread and the fixed event limit.
 */
#include "dsp/MinBlepCorrector.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace MinBlepCorrectorTests
{

/** -1 up to sample 'last', then +1: a naive upward jump of 2 just after time last. */
std::vector<float> naiveStep (int length, int last)
{
    std::vector<float> s ((size_t) length, -1.0f);
    std::fill (s.begin() + last + 1, s.end(), 1.0f);
    return s;
}

/** A slow sine with a jump of 0.8 between samples 40 and 41. */
std::vector<float> sineWithJump (int length)
{
    std::vector<float> s ((size_t) length);

    // The sine moves by at most 0.3 * 0.05 = 0.015 per sample, so the 0.8 stands out clearly as
    // the jump.
    for (int k = 0; k < length; ++k)
        s[(size_t) k] = 0.3f * std::sin (0.05f * (float) k) + (k >= 41 ? 0.8f : 0.0f);

    return s;
}

/** Runs the flanger's sequence on signal in blocks: measure the pending jumps, then correct. */
std::vector<float> correctInBlocks (std::vector<float> signal, int blockSize, MinBlepCorrector& corrector)
{
    for (int start = 0; start < (int) signal.size(); start += blockSize)
    {
        const int n = std::min (blockSize, (int) signal.size() - start);
        // Measuring has to come first: process rewrites the same samples, and an event added
        // without a size has no correction to apply until its jump is measured.
        corrector.placeEventsFromSignal (signal.data() + start, n, 1.0f);
        corrector.process (signal.data() + start, n);
    }

    return signal;
}

TEST (MinBlepCorrector, TablesAreBuiltOnceWithTheirEndsInPlace)
{
    const auto& step = MinBlepCorrector::getStepTable();
    const auto& ramp = MinBlepCorrector::getRampTable();

    ASSERT_EQ (step.size(), 161u); // 2 x 10 zero crossings x 8 points + 1
    ASSERT_EQ (ramp.size(), 161u);
    EXPECT_GT (step.front(), 0.8f) << "the residual starts near the whole step";
    EXPECT_EQ (step.back(), 0.0f) << "and ends at nothing";
    EXPECT_NEAR (ramp.front(), 0.0f, 0.01f);
    EXPECT_NEAR (ramp.back(), 0.0f, 1.0e-6f);

    // Every corrector, on any thread, reads the same tables.
    const float* seenOnOtherThread = nullptr;
    std::thread other (
        [&]
        {
            MinBlepCorrector c;
            seenOnOtherThread = MinBlepCorrector::getStepTable().data();
        });
    // The join must come before the pointer is compared, as it makes the other thread's write
    // visible here.
    other.join();
    MinBlepCorrector a, b;
    EXPECT_EQ (seenOnOtherThread, step.data());
    EXPECT_EQ (MinBlepCorrector::getStepTable().data(), step.data());
}

TEST (MinBlepCorrector, StepSpreadsOverTwentySamplesDividedByTheDepth)
{
    struct Case
    {
        float depth;
        int expectSpan;
    };

    // The span is 20 / depth, so 0.5 gives 40 samples. A depth of 2 still gives 20: values above 1
    // do not narrow it.
    for (const auto& c : {Case{1.0f, 20}, Case{0.5f, 40}, Case{0.25f, 80}, Case{2.0f, 20}})
    {
        SCOPED_TRACE (::testing::Message() << "depth " << c.depth);
        MinBlepCorrector corrector;
        corrector.setDepth (c.depth);

        // 120 samples leave room for the longest span, 80 samples from index 11 to 90, so every
        // event can finish within a single process call.
        const auto naive = naiveStep (120, 10);
        auto smooth = naive;
        // The size has the opposite sign to the jump because it is added to the signal: just after
        // the step, 1 plus nearly -2 lands near the old value of -1.
        corrector.addEvent ({-10.3f, 0.0f, -2.0f, 0.0f}); // the step at t = 10.3, jumping by +2
        corrector.process (smooth.data(), (int) smooth.size());

        int first = -1, last = -1;
        float largestJump = 0.0f;

        for (int k = 0; k < (int) smooth.size(); ++k)
        {
            // An exact comparison is right here, since samples outside the span must stay bit for
            // bit the same.
            if (smooth[(size_t) k] != naive[(size_t) k])
            {
                first = first < 0 ? k : first;
                last = k;
            }

            if (k > 0)
                largestJump = std::max (largestJump, std::abs (smooth[(size_t) k] - smooth[(size_t) k - 1]));
        }

        EXPECT_EQ (first, 11) << "nothing changes before the step";
        EXPECT_EQ (last - first + 1, c.expectSpan);
        EXPECT_LT (largestJump, 1.6f) << "the jump is spread, not taken in one sample";
        EXPECT_NEAR (smooth[(size_t) first], -1.0f, 0.25f)
            << "the first sample after the step stays near the old value";
        EXPECT_EQ (corrector.getNumEvents(), 0) << "a finished event is retired";
    }
}

TEST (MinBlepCorrector, MeasuredJumpsGiveTheSameResultForAnyBlockLength)
{
    const auto naive = sineWithJump (256);

    MinBlepCorrector whole;
    whole.setDepth (1.0f);
    whole.addEvents ({{-40.6f, 0.0f, 0.0f, 0.0f}}); // a step of unknown size at t = 40.6
    const auto expected = correctInBlocks (naive, 256, whole);

    // The jump is measured in the signal and band-limited: smaller steps, same value afterwards.
    float largestStep = 0.0f;

    for (size_t k = 1; k < expected.size(); ++k)
        largestStep = std::max (largestStep, std::abs (expected[k] - expected[k - 1]));

    EXPECT_LT (largestStep, 0.65f) << "well below the jump of 0.8";
    EXPECT_NEAR (expected[20], naive[20], 1.0e-6f);
    // The span ends near 40.6 + 20 = 60.6, so sample 100 is well past it and must be back on the
    // naive signal.
    EXPECT_NEAR (expected[100], naive[100], 1.0e-6f);

    // Blocks that cut just before, at or after the step, and blocks of one or two samples.
    for (int blockSize : {1, 2, 3, 40, 41, 42, 64})
    {
        // With blocks of 41 the first one ends at sample 40 and the jump falls on the boundary, so
        // the value before it must be remembered from the previous block. With 42, both sides of
        // the jump are in the first block but the sample after them is not.
        MinBlepCorrector corrector;
        corrector.setDepth (1.0f);
        corrector.addEvents ({{-40.6f, 0.0f, 0.0f, 0.0f}});
        const auto got = correctInBlocks (naive, blockSize, corrector);

        double worst = 0.0;

        for (size_t k = 0; k < got.size(); ++k)
            worst = std::max (worst, (double) std::abs (got[k] - expected[k]));

        // Where the step's next sample lies in the next block its slope is estimated, so allow
        // a little against the jump of 0.8.
        EXPECT_LT (worst, 1.0e-3) << "blocks of " << blockSize;
        EXPECT_EQ (corrector.getNumEvents(), 0) << "retired after its span, blocks of " << blockSize;
    }
}

TEST (MinBlepCorrector, NegligibleJumpIsDropped)
{
    std::vector<float> smooth (40);

    for (size_t k = 0; k < smooth.size(); ++k)
        smooth[k] = 0.01f * (float) k; // a straight line: nothing jumps

    MinBlepCorrector corrector;
    // The event sits between samples 20 and 21, whose difference of 0.01 is just the slope of the
    // line and must not be taken for a jump.
    corrector.addEvents ({{-20.5f, 0.0f, 0.0f, 0.0f}});
    const auto before = smooth;
    corrector.placeEventsFromSignal (smooth.data(), (int) smooth.size(), 1.0f);
    EXPECT_EQ (corrector.getNumEvents(), 0);

    corrector.process (smooth.data(), (int) smooth.size());
    EXPECT_EQ (smooth, before);
}

TEST (MinBlepCorrector, ResetFromAnotherThreadDropsPendingEvents)
{
    MinBlepCorrector corrector;
    corrector.addEvent ({-5.5f, 0.0f, -2.0f, 0.0f});
    ASSERT_EQ (corrector.getNumEvents(), 1);

    std::thread messageThread ([&] { corrector.reset(); });
    // Joining first means reset and process do not overlap here; the test covers a reset made
    // between two blocks.
    messageThread.join();

    auto block = naiveStep (32, 5);
    const auto unchanged = block;
    corrector.process (block.data(), (int) block.size());
    EXPECT_EQ (block, unchanged);
    // Checked after process, so a reset that takes effect at the next block passes as well.
    EXPECT_EQ (corrector.getNumEvents(), 0);
    EXPECT_EQ (corrector.getLastValue(), 1.0f) << "the history starts again from this block";
}

TEST (MinBlepCorrector, EventListIsBoundedSoTheAudioThreadNeverAllocates)
{
    MinBlepCorrector corrector;
    std::vector<BlepEvent> taken;
    // Room for the full list is reserved before counting starts, so that takeEvents can fill it
    // without growing it.
    taken.reserve (MinBlepCorrector::maxEvents);
    std::vector<float> block (64, 0.0f);

    gravik::test::ScopedAllocationCounter counter;

    // Times run from 0 to 59, inside the 64-sample block, and the last 50 events find the list
    // full and must be dropped.
    for (int i = 0; i < MinBlepCorrector::maxEvents + 50; ++i)
        corrector.addEvent ({-(float) (i % 60), 0.0f, 0.5f, 0.1f});

    EXPECT_EQ (corrector.getNumEvents(), MinBlepCorrector::maxEvents);
    // These two calls advance just 3 samples, less than the 20-sample span, so events are still
    // pending when takeEvents collects them.
    corrector.process (block.data(), 1);
    corrector.process (block.data(), 2);
    corrector.takeEvents (taken);
    corrector.addEvents (taken);
    corrector.placeEventsFromSignal (block.data(), 64, 1.0f);
    corrector.mixEvents (block.data(), 64);

    EXPECT_EQ (counter.count(), 0u);
    EXPECT_FALSE (taken.empty());
}

} // namespace MinBlepCorrectorTests
