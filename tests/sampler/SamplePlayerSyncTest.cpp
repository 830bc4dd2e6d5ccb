/*
 * Checks how a sample player keeps time with the shared tempo and with a linked deck. A loop's
 * tempo factor comes from its length, its measures and the bpm, and its entrance type decides
 * whether it waits for the bar line or starts at once. A linked player instead moves at its deck's
 * speed and mixes into that deck. The tests place the song position, press a trigger and then run
 * blocks, since a press takes effect when a block runs. Tests that go through several cases make a
 * new player for each, so nothing carries over.
 */
#include "tests/sampler/SamplePlayerFixture.h"
#include "tests/support/SignalGenerators.h"

namespace SamplePlayerSyncTests
{

using namespace gravik::test;

using SamplePlayerSync = SamplePlayerFixture;

/** Gives the player a loop without a file (as a recording would). */
void holdLoop (SamplePlayer& player, int length, float measures)
{
    // Silence is enough here, because the tempo depends on the length and not on the content.
    juce::AudioBuffer<float> audio (2, length);
    audio.clear();
    player.getClip().setAudio (std::move (audio));
    player.setLooping (true);
    // This says how many measures the audio stands for: 480000 samples as 4 measures are 120000
    // each, against 96000 at 120 bpm, hence a factor of 1.25.
    player.getParameter (SamplePlayer::syncedLengthIndex).setPlainValue (measures);
}

TEST_F (SamplePlayerSync, SyncTempoIsTheLoopsLengthOverItsMeasuresOfTheSharedTempo)
{
    struct Case
    {
        int length;
        float measures;
        double bpm;
        // Zero also means that the case runs without a linked deck.
        float deckSemitones;
        float ratio;
    };

    StandInDeck deck;

    // The factor is the length of one loop measure over one shared measure, times 2^(semitones /
    // 12). At 150 bpm a shared measure lasts 76800 samples, so 96000 / 76800 is 1.25. Calling the
    // same 96000 samples two measures at 120 bpm gives 0.5, and a deck 12 semitones up doubles 1
    // to 2.
    for (const auto& c : {Case{384000, 4.0f, 120.0, 0.0f, 1.0f}, Case{480000, 4.0f, 120.0, 0.0f, 1.25f},
                          Case{96000, 1.0f, 150.0, 0.0f, 1.25f}, Case{96000, 2.0f, 120.0, 0.0f, 0.5f},
                          Case{96000, 1.0f, 120.0, 12.0f, 2.0f}})
    {
        SCOPED_TRACE (c.ratio);
        player = makePlayer();
        host.info.setBpm (c.bpm);
        moveHeadTo (0);
        holdLoop (*player, c.length, c.measures);
        deck.playSpeed = c.deckSemitones;
        player->setLinkedDeck (c.deckSemitones != 0.0f ? &deck : nullptr);

        EXPECT_NEAR (player->getSyncTempo(), c.ratio, 1.0e-5f);
    }

    // The last case left this player linked with a factor of 2, so a result of 1 shows that
    // neither the tempo nor the deck counts for a one-shot.
    player->setLooping (false);
    EXPECT_EQ (player->getSyncTempo(), 1.0f) << "a one-shot keeps its own tempo";
}

TEST_F (SamplePlayerSync, PlayingLoopFollowsTheSharedTempo)
{
    host.info.setBpm (150.0);
    moveHeadTo (0);
    // The loop is 96000 samples long, one measure at 120 bpm. At 150 bpm a measure lasts 76800, so
    // the loop has to run 1.25 times as fast.
    holdLoop (*player, samplesPerMeasure(), 1.0f);
    player->setEntranceType (0);
    press (SamplePlayer::launchIndex);
    runFor (2048);

    EXPECT_NEAR (player->getParameter (SamplePlayer::tempoIndex).getPlainValue(), 1.25f, 1.0e-4f);
    // The parameter could follow the tempo without the shifter being told, so both are checked.
    EXPECT_NEAR (player->getShifter().getTempoFactor(), 1.25, 1.0e-4);
}

TEST_F (SamplePlayerSync, LoopToggledOnMidBarStartsExactlyAtTheNextBarLine)
{
    const auto measure = samplesPerMeasure();
    const auto file = writeClip ("click.wav", impulseClip (measure, 1000));

    // The next bar line is 66000, 700 and 95900 samples away. The last case begins just after a
    // bar line and has to wait almost a whole measure.
    for (const int toggledAt : {30000, measure - 700, measure + 100})
    {
        SCOPED_TRACE (toggledAt);
        player = makePlayer();
        loadClip (file);
        player->setLooping (true);
        // Entrance type 1 waits for the bar line, whereas type 0 starts at once.
        ASSERT_EQ (player->getEntranceType(), 1);

        moveHeadTo (toggledAt);
        press (SamplePlayer::launchIndex);
        // Integer division drops the part of the bar already gone: 95300 / 96000 is 0, giving
        // 96000, and 96100 / 96000 is 1, giving 192000.
        const auto nextBar = (toggledAt / measure + 1) * measure;
        // The extra 4096 samples leave room for the impulse, which comes 1000 samples after the
        // bar line.
        const auto out = runFor (nextBar - toggledAt + 4096, 480);

        EXPECT_EQ (out.getMagnitude (0, 0, nextBar - toggledAt), 0.0f) << "silent up to the bar line";
        EXPECT_EQ (peakIndex (out), nextBar - toggledAt + 1000) << "the loop's start lands on the bar line";
        EXPECT_TRUE (player->isStarted());
    }
}

TEST_F (SamplePlayerSync, LoopWithEntranceTypeZeroStartsAtOnceAndStopsAtItsOutPoint)
{
    const auto measure = samplesPerMeasure();
    loadClip (writeClip ("loop.wav", sineClip (measure, sampleRate())));
    // With a short release the envelope could be finished before the last check looks at it.
    useLongRelease();
    player->setLooping (true);
    player->setEntranceType (0);
    moveHeadTo (30000);

    press (SamplePlayer::launchIndex);
    runBlock();
    EXPECT_TRUE (player->isStarted());
    EXPECT_NEAR (player->getRenderPosition(), (double) blockSize, 1.0) << "from In (0) at once";

    // Toggled off halfway through, it plays on to the clip's end (Out 1) and releases at the wrap.
    runFor (measure / 2);
    // The clock moves far ahead so that this press is not taken for the second half of a double
    // press, which would start stacking.
    clockOffset = 10000;
    press (SamplePlayer::launchIndex);
    runBlock();
    clockOffset = 0;
    EXPECT_FALSE (player->getPlayToggle());
    EXPECT_TRUE (player->isStarted());

    // With the two single blocks this makes one measure in all, exactly the clip's length, so the
    // wrap is due next.
    runFor (measure / 2 - 2 * blockSize);
    EXPECT_TRUE (player->isStarted()) << "still before the wrap";
    runFor (2 * blockSize);
    EXPECT_FALSE (player->isStarted());
    EXPECT_TRUE (player->getShifter().getEnvelope().isReleasing());
}

TEST_F (SamplePlayerSync, LaunchDoesNothingWhileResyncIsAlreadyOn)
{
    holdLoop (*player, samplesPerMeasure(), 1.0f);
    player->getParameter (SamplePlayer::resyncIndex).setPlainValue (1.0f);
    // A value other than 1 serves as a marker: a launch that acts sets it back to 1, and a refused
    // one leaves it.
    player->getParameter (SamplePlayer::freqIndex).setPlainValue (2.0f);

    EXPECT_FALSE (player->launch());
    EXPECT_EQ (player->getParameter (SamplePlayer::freqIndex).getPlainValue(), 2.0f);

    player->getParameter (SamplePlayer::resyncIndex).setPlainValue (0.0f);
    // A successful launch switches resync on itself, so a further launch is refused until resync
    // is cleared.
    EXPECT_TRUE (player->launch());
    EXPECT_EQ (player->getParameter (SamplePlayer::freqIndex).getPlainValue(), 1.0f);
    EXPECT_EQ (player->getParameter (SamplePlayer::resyncIndex).getPlainValue(), 1.0f);
}

TEST_F (SamplePlayerSync, LoopedClipTakesItsLengthGuessWhenLoaded)
{
    // Looping is set before loading, because the guess is made as the clip loads.
    player->setLooping (true);
    loadClip (writeClip ("six.wav", sineClip (6 * 48000, sampleRate())));

    // Six seconds are three measures at 120 bpm. The guess is two, which makes 144000 samples a
    // measure, or 80 bpm.
    EXPECT_EQ (player->getParameter (SamplePlayer::syncedLengthIndex).getPlainValue(), 2.0f);
    EXPECT_EQ (player->getLoopIn().getPlainValue(), 0.0f);
    EXPECT_EQ (player->getLoopOut().getPlainValue(), 1.0f);
    EXPECT_EQ (player->getParameter (SamplePlayer::syncLockIndex).getPlainValue(), 1.0f);
    EXPECT_EQ (player->getPlayMode(), SamplePlayer::loopMode);
}

//==============================================================================
TEST_F (SamplePlayerSync, LinkedPlayerReadsAtTheDecksSpeedAndFadesNearStandstill)
{
    const auto measure = samplesPerMeasure();
    // A constant signal makes the level depend on the gain alone, not on where or how fast the
    // clip is read.
    loadClip (writeClip ("flat.wav", constantClip (4 * measure, 0.5f)));
    StandInDeck deck;
    deck.setSpeed (1.0f, blockSize);
    player->setLinkedDeck (&deck);

    press (SamplePlayer::playIndex);
    auto out = runFor (8192);
    // The first 4096 samples are left out so that the start of playback does not affect the level.
    const auto full = measure::rms (out, 0, 4096, 4096);
    EXPECT_GT (full, 0.1);

    deck.setSpeed (0.05f, blockSize);
    out = runFor (8192);
    // At a speed of 0.05 the gain is a tenth of the full level, and 20 log10(0.1) is -20 dB.
    EXPECT_NEAR (measure::toDecibels (measure::rms (out, 0, 4096, 4096) / full), -20.0, 0.1);

    // The clip moves with the platter, backwards too.
    deck.setSpeed (-1.0f, blockSize);
    const auto before = player->getRenderPosition();
    runBlock();
    EXPECT_NEAR (player->getRenderPosition() - before, -(double) blockSize, 1.0e-6);

    // A linked player mixes into its deck, not into the given buffer.
    deck.setSpeed (1.0f, blockSize);
    runFor (4096);
    // Clearing the deck's mix removes what earlier blocks left, so any sound found there comes
    // from the mixInto() call below.
    deck.mix.clear();
    juce::AudioBuffer<float> elsewhere (2, blockSize);
    elsewhere.clear();
    player->mixInto (elsewhere);
    EXPECT_EQ (elsewhere.getMagnitude (0, blockSize), 0.0f);
    EXPECT_GT (deck.mix.getMagnitude (0, 0, blockSize), 0.1f);
    dispatch();
    EXPECT_EQ (deck.focused, player.get()) << "the press focused the player on its deck";
}

TEST_F (SamplePlayerSync, LinkedPlayersTargetSpeedFollowsTheDecksFrictionUnlessItIsHeld)
{
    loadClip (writeClip ("flat.wav", constantClip (48000, 0.5f)));
    StandInDeck deck;
    deck.setSpeed (1.0f, blockSize);
    deck.friction = 0.25f;
    player->setLinkedDeck (&deck);
    player->getParameter (SamplePlayer::speedIndex).setPlainValue (12.0f);

    runBlock();
    // Twelve semitones up is a speed of 2. The target covers the friction's share of the way in
    // one block: 1 + 0.25 * (2 - 1) = 1.25.
    EXPECT_FLOAT_EQ (player->getTargetSpeed(), 1.25f);

    deck.touched = true;
    // A touched deck overrides the friction, so the target goes from 1.25 straight to 2. Resync is
    // switched on to show that one block clears it.
    player->getParameter (SamplePlayer::resyncIndex).setPlainValue (1.0f);
    runBlock();
    EXPECT_FLOAT_EQ (player->getTargetSpeed(), 2.0f) << "a held platter takes the speed at once";
    EXPECT_EQ (player->getParameter (SamplePlayer::resyncIndex).getPlainValue(), 0.0f);
    EXPECT_TRUE (player->isHeld());

    player->setLinkedDeck (nullptr);
    // Zero semitones is a speed of 1, and half of the way from 2 to 1 gives 1.5.
    player->getParameter (SamplePlayer::speedIndex).setPlainValue (0.0f);
    runBlock();
    EXPECT_FLOAT_EQ (player->getTargetSpeed(), 1.5f) << "unlinked, half way per block";
}

TEST_F (SamplePlayerSync, DeckListGivesTheLinkAndItsNumber)
{
    StandInDeck first, second;
    const juce::Array<LinkedDeck*> decks{&first, &second};
    player->setDeckList (&decks);

    player->linkToFirstDeck();
    EXPECT_EQ (player->getLinkedDeck(), &first);
    player->setLinkedDeck (&second);
    EXPECT_EQ (player->getLinkedDeckNumber(), 2);
    player->setLinkedDeck (nullptr);
    EXPECT_EQ (player->getLinkedDeckNumber(), 0);

    const juce::Array<LinkedDeck*> none;
    player->setDeckList (&none);
    // This gives linkToFirstDeck() a link to remove: with an empty list there is no first deck, so
    // the player ends up unlinked instead of keeping the old one.
    player->setLinkedDeck (&first);
    player->linkToFirstDeck();
    EXPECT_EQ (player->getLinkedDeck(), nullptr);
}

} // namespace SamplePlayerSyncTests
