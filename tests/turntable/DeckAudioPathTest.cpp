#include "tests/support/AllocationCounter.h"
#include "tests/support/SignalGenerators.h"
#include "tests/turntable/DeckFixture.h"

#include <cmath>

namespace DeckAudioPathTests
{

using namespace gravik::test;

/** Zero crossings (rising) of channel 0 within a window: a tone's frequency shows in their count. */
int risingCrossings (const juce::AudioBuffer<float>& audio, int start, int length)
{
    int count = 0;
    for (int i = start + 1; i < start + length; ++i)
        if (audio.getSample (0, i - 1) < 0.0f && audio.getSample (0, i) >= 0.0f)
            ++count;
    return count;
}

class DeckAudioPath : public DeckFixture
{
protected:
    juce::AudioBuffer<float> runFor (int totalSamples)
    {
        totalSamples = totalSamples / blockSize * blockSize;
        juce::AudioBuffer<float> all (2, totalSamples);
        for (int done = 0; done < totalSamples; done += blockSize)
        {
            const auto out = runDeckBlock();
            for (int c = 0; c < 2; ++c)
                all.copyFrom (c, done, out, c, 0, blockSize);
        }
        return all;
    }

    void startLinkedTone()
    {
        loadClip (writeClip ("tone.wav", sineClip (480000, sampleRate(), 480.0)));
        player->setLinkedDeck (deck);
        press (SamplePlayer::playIndex);
    }
};

TEST_F (DeckAudioPath, ALinkedPlayerIsHeardThroughTheDeckAtTheDecksSpeed)
{
    startLinkedTone();
    auto out = runFor (96000); // the new deck's platter and the player come up to speed first
    ASSERT_GT (measure::rms (out, 0, 48000, 48000), 0.1);
    EXPECT_NEAR (risingCrossings (out, 48000, 48000), 480, 3) << "480 Hz at speed 1";

    // Slip mode resyncs at even beats (on the message thread); its pending reaction runs first, or it
    // would reset the speed just set.
    dispatch();
    set (Turntable::slipModeIndex, 0.0f);
    set (Turntable::playSpeedIndex, 12.0f);
    out = runFor (48000);
    EXPECT_EQ (lastSpeeds().back(), 2.0f) << "an octave up on the deck";

    // The crossfader on the far side silences the deck, and with it the linked player.
    manager.getCrossfade().setValueNotifying (1.0f, true, 0.0);
    out = runFor (8192);
    EXPECT_EQ (out.getMagnitude (0, 4096, 4096), 0.0f);
}

TEST_F (DeckAudioPath, TheTouchAndFrictionOfTheDeckReachTheLinkedPlayer)
{
    player->setLinkedDeck (deck);
    EXPECT_FALSE (player->isHeld());
    set (Turntable::touchIndex, 1.0f);
    EXPECT_TRUE (player->isHeld());
    EXPECT_FLOAT_EQ (deck->getFriction(), param (Turntable::frictionIndex).getNormalisedValue());

    set (Turntable::playSpeedIndex, -5.0f);
    EXPECT_EQ (deck->getPlaySpeedSemitones(), -5.0f);

    deck->setFocusedPlayer (nullptr);
    EXPECT_EQ (deck->getMainPlayer(), nullptr);
}

TEST_F (DeckAudioPath, NoAllocationOnTheAudioThreadOnceWarmedUp)
{
    startLinkedTone();
    manager.getCrossfade().setValueNotifying (0.3f, true, 0.0);
    set (Turntable::sliceTriggerIndex, 1.0f); // the slicer loop wraps and queues jumps

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    std::vector<float> decoded ((size_t) blockSize, 0.9f);

    for (int block = 0; block < 40; ++block)
    {
        buffer.clear();
        runInto (buffer, midi);
    }

    for (int block = 0; block < 60; ++block)
    {
        // Scratches with reversals, a held cut input and decoded timecode, as the blocks come.
        set (Turntable::rewIndex, block % 20 < 10 ? 1.0f : 0.0f);
        if (block == 30)
        {
            manager.getCutInput (1).setValueNotifying (1.0f, true, 40.0);
            manager.getCutInput (1).setValueNotifying (0.0f, true, 400.0);
        }

        buffer.clear();
        midi.clear();
        ScopedAllocationCounter counter;
        deck->processInputs (buffer, midi);
        deck->setDecodedSpeeds (decoded.data(), blockSize);
        manager.advanceDecks (buffer, midi);
        player->processLiveInput (juce::AudioBuffer<float> (silence.getArrayOfWritePointers(), 2, blockSize), midi);
        player->mixInto (buffer);
        manager.processBlock (buffer, midi);
        ASSERT_EQ (counter.count(), 0u) << "block " << block;
        moveHeadTo (songPosition + blockSize);
    }
}

} // namespace DeckAudioPathTests
