#pragma once

#include "look/StyleSheet.h"
#include "tests/sampler_ui/ViewerTestSupport.h"
#include "tests/support/ScopedWebSettings.h"
#include "tests/turntable/DeckFixture.h"

namespace gravik::test
{
/** A deck with its linked sample player (48 kHz, 512-sample blocks, the shared play head at 120 bpm in
    4/4) and the program's look installed, for the deck views. */
class DeckViewFixture : public DeckFixture
{
protected:
    void SetUp() override
    {
        juce::LookAndFeel::setDefaultLookAndFeel (&sheet);
        DeckFixture::SetUp();
    }

    void TearDown() override
    {
        DeckFixture::TearDown();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    /** A generated 16-second track loaded on the deck's player, four cues set, playing for two bars. */
    void playTrack()
    {
        loadClip (writeClip ("Night Drive.wav", generatedTrack (16.0, sampleRate())));
        player->setLinkedDeck (deck);
        for (int cue = 0; cue < 4; ++cue)
            player->setCuePosition (cue, 0.125f + 0.25f * (float) cue);
        player->sendChangeMessage();
        press (SamplePlayer::playIndex);
        runBlocks (2 * samplesPerMeasure());
    }

    /** The deck loops a quarter-bar slice, as holding a loop-roll cell does. */
    void setLoop()
    {
        set (Turntable::sliceLengthIndex, 0.25f);
        set (Turntable::sliceTriggerIndex, 1.0f);
        runBlocks (samplesPerMeasure() / 2);
    }

    void runBlocks (int totalSamples)
    {
        for (int done = 0; done < totalSamples; done += blockSize)
            runDeckBlock();
        dispatch();
    }

    ScopedWebSettings webSettings;
    StyleSheet sheet;
};
} // namespace gravik::test
