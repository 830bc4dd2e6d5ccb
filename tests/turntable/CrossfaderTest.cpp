/*
 * Checks the crossfader from its gain formula up to the mixed output. The law and pan tests call
 * static functions with known numbers; the fixture tests feed a constant 1 through two decks, so
 * that output samples and recorded gains can be read directly as gain factors. Changes are queued
 * with a sample position inside the next block, and blocks are then run until the ramps have
 * settled or the block's own values are examined.
 */
#include "tests/turntable/DeckFixture.h"
#include "turntable/CrossfaderLaw.h"

#include <cmath>

namespace CrossfaderTests
{

using namespace gravik::test;

TEST (CrossfaderLaw, GainsOfTheFirstTwoDecksFollowPositionOffsetAndCurve)
{
    struct Row
    {
        float position, offset, curve, first, second;
    };
    // In the second row the 0.5 is (0.8 - 0.6) / (1 - 0.6), the share of the way from the offset
    // to the far end. Raised to 4.5 and multiplied by 100 it gives about 4.42 dB of attenuation, a
    // gain of 0.601.
    const Row rows[] = {
        {0.5f, 0.6f, 4.5f, 1.0f, 1.0f},
        {0.8f, 0.6f, 4.5f, std::pow (10.0f, -100.0f * std::pow (0.5f, 4.5f) / 20.0f), 1.0f}, // about 0.601
        {1.0f, 0.6f, 4.5f, 0.0f, 1.0f},
        {0.0f, 0.6f, 4.5f, 1.0f, 0.0f},
        {0.0005f, 0.6f, 4.5f, 1.0f, 0.0f}, // below 0.001 counts as 0
        {0.9f, 0.0f, 1.0f, std::pow (10.0f, -90.0f / 20.0f), std::pow (10.0f, -10.0f / 20.0f)},
        {1.0f, 1.0f, 4.5f, 0.0f, 1.0f}, // an offset of 1 cuts only at the far end
        {0.9f, 1.0f, 4.5f, 1.0f, 1.0f},
        {1.0f, 1.5f, 4.5f, 1.0f, 1.0f}, // beyond 1 it never cuts
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.position) + " " + juce::String (row.offset) + " " + juce::String (row.curve));
        EXPECT_NEAR (CrossfaderLaw::deckGain (0, row.position, row.offset, row.curve), row.first, 1.0e-4f);
        EXPECT_NEAR (CrossfaderLaw::deckGain (1, row.position, row.offset, row.curve), row.second, 1.0e-4f);
        // Only decks 0 and 1 hang on the crossfader; another index, even a negative one, must give
        // exactly 1.
        EXPECT_EQ (CrossfaderLaw::deckGain (2, row.position, row.offset, row.curve), 1.0f);
        EXPECT_EQ (CrossfaderLaw::deckGain (-1, row.position, row.offset, row.curve), 1.0f);
    }
    // A literal result, so that the check does not rest solely on the formula repeated in the
    // table.
    EXPECT_NEAR (CrossfaderLaw::deckGain (0, 0.8f, 0.6f, 4.5f), 0.601f, 0.001f);
}

TEST (DeckPanLaw, PanTurnedLeftMovesTheSoundLeft)
{
    const auto [leftAtLeft, rightAtLeft] = Turntable::panGains (0.0f);
    EXPECT_FLOAT_EQ (leftAtLeft, 1.0f);
    // 0.2512 is -12 dB: the far side is lowered, not silenced, while the near side keeps its full
    // gain.
    EXPECT_NEAR (rightAtLeft, 0.2512f, 1.0e-3f);

    const auto [leftAtRight, rightAtRight] = Turntable::panGains (1.0f);
    EXPECT_NEAR (leftAtRight, 0.2512f, 1.0e-3f);
    EXPECT_FLOAT_EQ (rightAtRight, 1.0f);

    const auto [leftAtCentre, rightAtCentre] = Turntable::panGains (0.5f);
    EXPECT_EQ (leftAtCentre, 1.0f);
    EXPECT_EQ (rightAtCentre, 1.0f);
}

/** Two decks (left and right of the crossfader), each with a constant 1 in its buffer per block. */
class CrossfaderFixture : public DeckFixture
{
protected:
    void SetUp() override
    {
        DeckFixture::SetUp();
        second = &manager.addTurntable();
        second->setPlayHead (&services->getPlayHead());
        // The base SetUp() prepared the manager while it had one deck, so it is prepared again
        // with both.
        manager.prepare (sampleRate(), blockSize);
    }

    /** One block with 1.0 in both decks' buffers; returns the output. */
    juce::AudioBuffer<float> runConstantBlock()
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        buffer.clear();
        juce::MidiBuffer midi;
        deck->processInputs (buffer, midi);
        manager.advanceDecks (buffer, midi);
        // Filled after the input stage and the speed pass, right before the mix, so that the mix
        // reads exactly these ones. With the decks at gains 0.601 and 1.0, an output sample is
        // 1.601.
        for (auto* d : {deck, second})
            for (int c = 0; c < 2; ++c)
                juce::FloatVectorOperations::fill (d->getMixBuffer()->getWritePointer (c), 1.0f, blockSize);
        manager.processBlock (buffer, midi);
        moveHeadTo (songPosition + blockSize);
        return buffer;
    }

    // Copies the crossfader position for each sample of the last block, which must have been
    // blockSize long.
    std::vector<float> crossfadeValues() const
    {
        const auto* values = manager.getLastCrossfadeValues();
        return std::vector<float> (values, values + blockSize);
    }

    // Points at the deck returned by addTurntable(); the fixture does not delete it.
    Turntable* second = nullptr;
};

// The last gain of the block before is passed in, so a jump at the block border counts too: after
// 1.0, the gains 0.9 and 0.6 give 0.3.
float largestStep (const std::vector<float>& gains, float previous)
{
    float largest = 0.0f;
    for (auto g : gains)
    {
        largest = std::max (largest, std::abs (g - previous));
        previous = g;
    }
    return largest;
}

TEST_F (CrossfaderFixture, TheMixFollowsTheLawAndTheDeckVolume)
{
    // Four blocks are 2048 samples, about 43 ms at 48 kHz, which lets the glides end before the
    // values are read.
    manager.getCrossfade().setValueNotifying (0.8f, true, 0.0);
    for (int i = 0; i < 4; ++i)
        runConstantBlock();
    auto out = runConstantBlock();
    EXPECT_NEAR (deck->getMixGains().back(), 0.601f, 0.001f);
    EXPECT_NEAR (second->getMixGains().back(), 1.0f, 1.0e-6f);
    EXPECT_NEAR (out.getSample (0, blockSize - 1), 1.601f, 0.002f);

    deck->getAudioNode().getVolumeParam().setPlainValue (-6.0f);
    // At the centre the law gives both decks 1, so the deck's gain is its volume alone: -6 dB is
    // about 0.501.
    manager.getCrossfade().setValueNotifying (0.5f, true, 0.0);
    for (int i = 0; i < 4; ++i)
        runConstantBlock();
    EXPECT_NEAR (deck->getMixGains().back(), std::pow (10.0f, -6.0f / 20.0f), 1.0e-4f);
}

TEST_F (CrossfaderFixture, ACutInputHoldsItsPositionBetweenPressAndReleaseAndDropsAutomationThere)
{
    for (int i = 0; i < 4; ++i)
        runConstantBlock();
    const auto previousGain = second->getMixGains().back();
    ASSERT_EQ (previousGain, 1.0f);

    auto& cut = manager.getCutInput (0);
    // Automation queued for sample 200 (it becomes the crossfader's latest value, so the position
    // the cut saves and restores).
    manager.getCrossfade().getValueObject()->addTimedValue (0.9f, 200.0);
    // Press and release fall inside the same block, at samples 100 and 300, so the cut must be
    // applied to the sample and not per block.
    cut.setValueNotifying (1.0f, true, 100.0);
    cut.setValueNotifying (0.0f, true, 300.0);

    runConstantBlock();
    const auto xf = crossfadeValues();
    // At 48 kHz this is 24 samples. The checks below resume at samples 124 and 324 and leave the
    // glides themselves out.
    const auto settle = (int) std::floor (sampleRate() * 0.0005); // the crossfader's own half-ms glide

    for (int i = 0; i < 100; ++i)
        ASSERT_EQ (xf[(size_t) i], 0.5f) << i;
    for (int i = 100 + settle; i < 300; ++i)
        ASSERT_EQ (xf[(size_t) i], 0.0f) << i << ": the automation at 200 is dropped";
    // The saved position is 0.9 rather than the 0.5 heard before the press, because the queued
    // automation had already become the latest value.
    for (int i = 300 + settle; i < blockSize; ++i)
        ASSERT_EQ (xf[(size_t) i], 0.9f) << i << ": back to the saved position";

    // The right deck is cut while the crossfader sits at 0, never faster than the 5 ms ramp allows.
    const auto ramp = (float) std::floor (sampleRate() * 0.005);
    // The ramp is 240 samples, so a step may be at most 1/240. The 200 samples of the cut allow a
    // fall of up to 200/240, about 0.83, enough for the minimum below 0.5 checked next.
    EXPECT_LE (largestStep (second->getMixGains(), previousGain), 1.0f / ramp + 1.0e-5f);
    EXPECT_LT (*std::min_element (second->getMixGains().begin(), second->getMixGains().end()), 0.5f);
    EXPECT_EQ (manager.getCrossfade().getPlainValue(), 0.9f);
}

TEST_F (CrossfaderFixture, ReleasingOneOfSeveralHeldCutsReturnsToTheLowestNumberedStillHeld)
{
    runConstantBlock();
    manager.getCutInput (0).setValueNotifying (1.0f, true, 10.0);
    runConstantBlock();
    // Cut 2 drives the crossfader to 1 although cut 0 still holds it at 0: the latest press wins.
    manager.getCutInput (2).setValueNotifying (1.0f, true, 10.0);
    runConstantBlock();
    EXPECT_EQ (crossfadeValues().back(), 1.0f);

    manager.getCutInput (2).setValueNotifying (0.0f, true, 10.0);
    runConstantBlock();
    EXPECT_EQ (crossfadeValues().back(), 0.0f) << "cut 0 is still held";

    manager.getCutInput (0).setValueNotifying (0.0f, true, 10.0);
    runConstantBlock();
    // The saved position must come from the first press. Saving again at the second one would have
    // stored the 0 that cut 0 was holding.
    EXPECT_EQ (crossfadeValues().back(), 0.5f) << "the position before the first press";
}

TEST_F (CrossfaderFixture, DeckPanLowersTheOtherSideAndMuteSilences)
{
    deck->getAudioNode().getPanParam().setValueNotifying (0.0f, true, 0.0);
    manager.getCrossfade().setValueNotifying (0.5f, true, 0.0);
    // With the second deck muted the output is the first deck alone, so its left and right samples
    // are the pan gains 1 and 0.2512.
    second->getAudioNode().getMuteParam().setPlainValue (1.0f);

    for (int i = 0; i < 8; ++i)
        runConstantBlock();
    const auto out = runConstantBlock();
    EXPECT_NEAR (out.getSample (0, blockSize - 1), 1.0f, 1.0e-4f);
    EXPECT_NEAR (out.getSample (1, blockSize - 1), 0.2512f, 1.0e-3f);
}

} // namespace CrossfaderTests
