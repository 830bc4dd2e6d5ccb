/*
 * Checks how a deck's platter speed develops sample by sample: at rest, under fast forward, rewind
 * and friction, with decoded speeds, and in the slip and slicer modes that build on it. Most tests
 * first run about a second of blocks so that the deck stands at exactly 1.0, then change a
 * parameter and read the speeds of the blocks that follow. Block length and play head position
 * matter throughout, as ramps restart with each block and resyncs depend on song positions.
 */
#include "tests/turntable/DeckFixture.h"

#include <cmath>

namespace DeckSpeedTests
{

using namespace gravik::test;

/** The speed law integrated independently: each block the input ramps from the last output to the
    target, and the output follows the analogue second-order low-pass at 25 Hz with Q = 1/sqrt 8. */
std::vector<float> analogueResponse (double from, double target, int blockLength, int numBlocks, double rate)
{
    const auto w0 = 2.0 * juce::MathConstants<double>::pi * 25.0;
    // The damping term is w0 / Q, and 1 / Q is sqrt 8. With Q at about 0.354, below 0.5, the
    // filter is overdamped and approaches its target without overshoot.
    const auto damping = w0 * std::sqrt (8.0);
    // Twenty steps per sample keep the integration error small; at 48 kHz a step is 1/960000 s.
    constexpr int substeps = 20;
    const auto dt = 1.0 / rate / substeps;

    double y = from, dy = 0.0;
    std::vector<float> out;
    for (int b = 0; b < numBlocks; ++b)
    {
        // Held for the whole block: the ramp starts from the output at the block's beginning, not
        // from the current output.
        const auto start = y;
        for (int i = 0; i < blockLength; ++i)
        {
            // From 1 to 4 in a block of 64, sample 32 gets 2.5. The last sample stays one step
            // short of the target, and the next block ramps anew from wherever the output is.
            const auto u = start + (target - start) * (double) i / blockLength;
            for (int s = 0; s < substeps; ++s)
            {
                const auto ddy = w0 * w0 * (u - y) - damping * dy;
                // The slope is updated before the position and the new slope is used at once,
                // which keeps this simple integration stable.
                dy += ddy * dt;
                y += dy * dt;
            }
            out.push_back ((float) y);
        }
    }
    return out;
}

// An empty list fails, because lastSpeeds() returns one when the deck has no speeds for the block.
// The comparison is exact on purpose: a settled deck must reach the value, not just come near it.
bool allEqual (const std::vector<float>& values, float expected)
{
    return !values.empty() && std::all_of (values.begin(), values.end(), [=] (float v) { return v == expected; });
}

using DeckSpeed = DeckFixture;

TEST_F (DeckSpeed, APlayingDeckSettlesToExactlyOne)
{
    speedsOver (48000);
    EXPECT_TRUE (allEqual (lastSpeeds(), 1.0f));
    EXPECT_EQ (deck->getFreqShift().getPlainValue(), 1.0f);
    EXPECT_TRUE (deck->isAtMotorSpeed());
}

TEST_F (DeckSpeed, FastForwardApproachesFourWithTheTwentyFiveHertzResponse)
{
    // The ramp restarts with each block, so the response depends on the block length; the deck and
    // the model must use the same one.
    constexpr int size = 64;
    speedsOver (48000, size);
    ASSERT_TRUE (allEqual (lastSpeeds (size), 1.0f));

    set (Turntable::ffIndex, 1.0f);
    const auto measured = speedsOver (size * 300, size);
    const auto expected = analogueResponse (1.0, 4.0, size, 300, sampleRate());

    double worst = 0.0;
    for (size_t i = 0; i < measured.size(); ++i)
        worst = std::max (worst, (double) std::abs (measured[i] - expected[i]));
    EXPECT_LT (worst, 0.03) << "against a step of 3";
    EXPECT_GT (measured.back(), 3.95f);
    EXPECT_LE (*std::max_element (measured.begin(), measured.end()), 4.0f) << "the platter never overshoots";

    set (Turntable::ffIndex, 0.0f);
    set (Turntable::rewIndex, 1.0f);
    speedsOver (48000, size);
    EXPECT_NEAR (lastSpeeds (size).back(), -4.0f, 0.01f);
}

TEST_F (DeckSpeed, PlayOffDecaysByTheFrictionBlendAndAHigherFrictionStopsSooner)
{
    // Returns the number of blocks until the speed is below 0.01. Each call first brings the deck
    // back to full speed, so the two runs start alike.
    auto blocksToStop = [this] (float normalisedFriction)
    {
        set (Turntable::playIndex, 1.0f);
        speedsOver (48000);
        // The friction is given as a normalised value, so it bypasses set(), which would convert
        // it from a plain one. The set() call below then lets pending reactions run.
        param (Turntable::frictionIndex).setValueNotifying (normalisedFriction, true, 0.0);
        set (Turntable::playIndex, 0.0f);

        float previous = 1.0f;
        for (int block = 1; block < 400; ++block)
        {
            runDeckBlock();
            const auto speeds = lastSpeeds();
            // The lambda returns a value, so the ASSERT macros, which return nothing, cannot be
            // used in it.
            EXPECT_LE (speeds.back(), previous + 1.0e-3f) << "the speed falls";
            previous = speeds.back();
            if (speeds.back() < 0.01f)
                return block;
        }
        // Larger than both limits below, so a deck that never stops fails the test.
        return 1000;
    };

    const auto stiff = blocksToStop (1.0f);
    const auto loose = blocksToStop (0.2f);
    EXPECT_LT (stiff, 40);
    EXPECT_LT (loose, 400);
    EXPECT_GT (loose, stiff + 2);
}

TEST_F (DeckSpeed, AnEmptyBlockChangesNoDeckState)
{
    set (Turntable::ffIndex, 1.0f);
    speedsOver (4096);
    const auto before = lastSpeeds();
    const auto value = deck->getCurrentSpeed();
    const auto shown = deck->getFreqShift().getPlainValue();
    const auto phase = deck->getPlatterPhase();

    // A length of 0 must leave the speed, the shown value, the phase and the last block's speeds
    // as they were.
    deck->advance (0);
    EXPECT_EQ (deck->getCurrentSpeed(), value);
    EXPECT_EQ (deck->getFreqShift().getPlainValue(), shown);
    EXPECT_EQ (deck->getPlatterPhase(), phase);
    EXPECT_EQ (lastSpeeds(), before);

    runDeckBlock();
    EXPECT_GE (lastSpeeds().front(), value - 0.01f) << "the next block goes on from where the platter was";
}

TEST_F (DeckSpeed, ThePlatterPhaseStaysInItsRangeForwardsAndBackwards)
{
    for (auto index : {Turntable::ffIndex, Turntable::rewIndex})
    {
        set (index, 1.0f);
        for (int block = 0; block < 600; ++block)
        {
            runDeckBlock (block % 3 == 0 ? 4096 : blockSize);
            const auto phase = deck->getPlatterPhase();
            // The range is half open: a full turn reads as 0 and not 1, and running backwards past
            // 0 must come in again from just below 1.
            ASSERT_GE (phase, 0.0f);
            ASSERT_LT (phase, 1.0f);
        }
        set (index, 0.0f);
    }
}

TEST_F (DeckSpeed, DecodedSpeedsCountOnlyForTheBlockTheyWereDecodedFor)
{
    speedsOver (48000);
    std::vector<float> half ((size_t) blockSize, 0.5f);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    // The stages are called one by one because decoded speeds are handed in between the input
    // stage and the speed pass.
    deck->processInputs (buffer, midi);
    deck->setDecodedSpeeds (half.data(), blockSize);
    manager.advanceDecks (buffer, midi);
    // Decoded speeds are used as they are, with no glide down from 1.0.
    EXPECT_TRUE (allEqual (lastSpeeds(), 0.5f));

    runDeckBlock();
    EXPECT_TRUE (allEqual (lastSpeeds(), 1.0f)) << "a block without decoding follows no stale speeds";

    deck->processInputs (buffer, midi);
    deck->setDecodedSpeeds (half.data(), blockSize - 1);
    manager.advanceDecks (buffer, midi);
    EXPECT_TRUE (allEqual (lastSpeeds(), 1.0f)) << "another length than the block's is ignored";
}

TEST_F (DeckSpeed, SlipModeResyncsOnlyAfterAnEighthOfABarStillAndAtAnEvenBeat)
{
    // A bar is 96000 samples: a resync needs more than 12000 still samples and a new even beat
    // (every 48000 samples). The new deck's first blocks leave it behind the master's phase, so it is
    // out of sync.
    runDeckBlock();
    set (Turntable::syncTriggerIndex, 0.0f);
    ASSERT_EQ (param (Turntable::syncTriggerIndex).getPlainValue(), 0.0f);
    auto& sync = param (Turntable::syncTriggerIndex);

    juce::int64 firstResync = -1;
    for (int block = 0; block < 100 && firstResync < 0; ++block)
    {
        // Noted before the block runs, since the play head moves on at its end.
        const auto start = songPosition;
        runDeckBlock();
        if (sync.getPlainValue() != 0.0f)
            firstResync = start;
    }
    // 48000 / 512 is 93 in whole numbers, so this is 94 * 512 = 48128. The block starting at 47616
    // still begins before the beat.
    EXPECT_EQ (firstResync, (48000 / blockSize + 1) * blockSize) << "the first block past the even beat";

    // Scratched until just before the next boundary: too few still samples there, so the resync waits
    // for the one after.
    set (Turntable::syncTriggerIndex, 0.0f);
    set (Turntable::ffIndex, 1.0f);
    // With blocks of 512 this ends at 84480, only 11520 samples before 96000 and so short of the
    // 12000 needed. The next even beat is at 144000.
    while (songPosition < 96000 - 12000)
        runDeckBlock();
    set (Turntable::ffIndex, 0.0f);

    firstResync = -1;
    // The upper limit ends the loop if no resync comes; firstResync is then still -1 and fails the
    // check below.
    while (songPosition < 200000 && firstResync < 0)
    {
        const auto start = songPosition;
        runDeckBlock();
        if (sync.getPlainValue() != 0.0f)
            firstResync = start;
    }
    EXPECT_GE (firstResync, 144000);
    EXPECT_LT (firstResync, 144000 + blockSize);
}

TEST_F (DeckSpeed, ASlicerWrapQueuesTheLinkedPlayersJumpAtTheExactSample)
{
    loadClip (writeClip ("long.wav", sineClip (480000, sampleRate())));
    player->setLinkedDeck (deck);
    press (SamplePlayer::playIndex);
    speedsOver (48000);
    ASSERT_TRUE (player->isPlaying());
    ASSERT_TRUE (allEqual (lastSpeeds(), 1.0f));

    // A slice loop of 1/64 bar (1500 samples), entered without a jump.
    set (Turntable::sliceTriggerIndex, 1.0f);
    const auto loop = deck->getLoopLength();
    ASSERT_NEAR (loop, 1500.0, 1.0);

    // Twenty blocks are 10240 samples, nearly seven loops of 1500, so at least five wraps must be
    // seen.
    int wraps = 0;
    for (int block = 0; block < 20; ++block)
    {
        const auto before = deck->getLoopPosition();
        const auto playerBefore = player->getRenderPosition();
        runDeckBlock();
        const auto after = deck->getLoopPosition();

        // The loop is longer than a block, so at speed 1 a block holds at most one wrap, and a
        // lower position afterwards reveals it.
        if (after >= before)
            continue;

        // Where the wrap fell in this block: the first sample at which the position reached the loop.
        const auto offset = (int) std::ceil (loop - before) - 1;
        // From position 1400 in a loop of 1500, the hundredth sample reaches the end, which is
        // index 99.
        ASSERT_GE (offset, 0);
        ASSERT_LT (offset, blockSize);
        // From 50000 with offset 99 the jump goes to 50099 - 1500 = 48599; the other 413 samples
        // of the block then bring the player to 49012.
        const auto target = std::trunc (playerBefore + offset) - loop;
        EXPECT_NEAR (player->getRenderPosition(), target + (blockSize - offset), 1.0)
            << "jump of one loop length queued at sample " << offset;
        ++wraps;
    }
    EXPECT_GE (wraps, 5);
}

} // namespace DeckSpeedTests
