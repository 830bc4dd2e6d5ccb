/*
 * Checks the parameters of a turntable deck and what moving them does to the players bound to it.
 * A table compares ids, ranges, values and modes of sample parameters; the other tests move a
 * parameter through the fixture, run blocks where audio has to react, and read the result from the
 * deck or a player. Players take part in two ways: some tests link a player to the deck, while cue
 * parameters go to the deck's main player. Blocks have to run between a change and a check of
 * playback, because envelopes and render positions move on with the audio.
 */
#include "tests/turntable/DeckFixture.h"

namespace TurntableParametersTests
{

using namespace gravik::test;

// One expected parameter, checked field by field in the loop below.
struct ParameterRow
{
    int index;
    const char* id;
    const char* shown;
    // A negative normalisedDefault means that the default is not checked for that row. The value
    // is a plain one and the default a normalised one, so play speed 0 in the range -12 to 12
    // pairs with 0.5.
    float start, end, value, normalisedDefault;
    int buttonMode, saveClass;
};

using TurntableParameters = DeckFixture;

TEST_F (TurntableParameters, RepresentativeParametersHaveTheirIdsRangesValuesDefaultsAndModes)
{
    // The value is what a new deck holds and may differ from the default: slipMode starts at 1
    // although its default is 0. Rows such as firstCueIndex + 2 pick one member of a numbered
    // group, and ids count from 1, so offset 2 is "Cue3".
    const ParameterRow rows[] = {
        {Turntable::playIndex, "Play", "Play", 0.0f, 1.0f, 1.0f, 1.0f, 1, 1},
        {Turntable::stopIndex, "Stop", "Stop", 0.0f, 1.0f, 0.0f, 0.0f, 0, 0},
        {Turntable::syncTriggerIndex, "syncTrigger", "Sync", 0.0f, 1.0f, 0.0f, 0.0f, 1, 1},
        {Turntable::slipModeIndex, "slipMode", "Sync Lock", 0.0f, 1.0f, 1.0f, 0.0f, 1, 1},
        {Turntable::playSpeedIndex, "PlaySpeed", "Play Speed", -12.0f, 12.0f, 0.0f, 0.5f, 0, 1},
        {Turntable::touchIndex, "Touch", "Touch", 0.0f, 1.0f, 0.0f, 0.0f, 2, 0},
        {Turntable::scratchIndex, "freqTarget", "Scratch", -16.0f, 16.0f, 1.0f, -1.0f, 0, 0},
        {Turntable::tickForwardIndex, "TickForward", "Tick Forward", 0.0f, 1.0f, 0.0f, -1.0f, 2, 0},
        {Turntable::firstCueIndex + 2, "Cue3", "3", 0.0f, 1.0f, 0.0f, -1.0f, 2, 0},
        {Turntable::firstClearCueIndex + 3, "ClearCue4", "X", 0.0f, 1.0f, 0.0f, -1.0f, 2, 0},
        {Turntable::sliceLengthIndex, "SliceLength", "Slice Length", 1.0f / 64.0f, 16.0f, 1.0f / 64.0f, -1.0f, 0, 0},
        {Turntable::firstSliceIndex + 7, "Slice8", "8", 0.0f, 1.0f, 0.0f, -1.0f, 2, 0},
        {Turntable::sensitivityIndex, "Sensitivity", "Sensitivity", 1.0f, 200.0f, 100.0f, 99.0f / 199.0f, 0, 2},
        {Turntable::frictionIndex, "Friction", "Friction", 0.01f, 1.0f, 0.5f, 0.5f, 0, 2},
    };

    EXPECT_EQ (deck->getNumParams(), Turntable::numParameters);
    EXPECT_EQ (deck->getName(), "Turntable");

    for (const auto& row : rows)
    {
        // Names the row in a failure message, since the same lines run for each row.
        SCOPED_TRACE (row.id);
        auto& p = param (row.index);
        EXPECT_EQ (p.getIdentifier().toString(), row.id);
        EXPECT_EQ (p.getName (100), row.shown);
        EXPECT_FLOAT_EQ (p.getRangeStart(), row.start);
        EXPECT_FLOAT_EQ (p.getRangeEnd(), row.end);
        EXPECT_NEAR (p.getPlainValue(), row.value, 1.0e-6f);
        if (row.normalisedDefault >= 0.0f)
        {
            EXPECT_NEAR (p.getDefaultValue(), row.normalisedDefault, 1.0e-4f);
        }
        EXPECT_EQ (p.getMidiValueMode(), row.buttonMode);
        EXPECT_EQ (p.getSaveClass(), row.saveClass);
    }

    EXPECT_EQ (param (Turntable::playSpeedIndex).getValueObject()->getUnitText(), "semis");
    EXPECT_EQ (param (Turntable::sliceLengthIndex).getValueFormat(), "1/");
    // These two ranges are skewed: half travel gives friction 0.2, where a straight range from
    // 0.01 to 1 would give 0.505. The default in the table does not go through this curve, as
    // friction defaults to 0.5 both plain and normalised.
    EXPECT_NEAR (param (Turntable::frictionIndex).getNormalisableRange().convertFrom0to1 (0.5f), 0.2f, 1.0e-4f);
    EXPECT_NEAR (param (Turntable::sensitivityIndex).getNormalisableRange().convertFrom0to1 (0.5f), 25.0f, 1.0e-3f);
    EXPECT_EQ (param (Turntable::firstCueIndex).getValueObject()->colour, juce::Colour (0xFF00FF00));
    EXPECT_EQ (manager.getDeck (0)->getEffectsHost()->getName(), "Turntable 1");

    // A new deck plays at once, at its motor speed.
    EXPECT_FLOAT_EQ (deck->getMotorSpeed(), 1.0f);
}

TEST_F (TurntableParameters, StopReleasesThePlayingLinkedPlayersAndSpringsBack)
{
    // The release has to last longer than the block run after the stop, or the envelope could be
    // finished before it is checked.
    useLongRelease();
    loadClip (writeClip ("tone.wav", sineClip (96000, sampleRate())));
    player->setLinkedDeck (deck);
    press (SamplePlayer::playIndex);
    for (int i = 0; i < 4; ++i)
        runDeckBlock();
    ASSERT_TRUE (player->isPlaying());
    // Rules out a release that was already running, so that the later check can be put down to the
    // stop parameter.
    ASSERT_FALSE (player->getShifter().getEnvelope().isReleasing());

    set (Turntable::stopIndex, 1.0f);
    runDeckBlock();

    EXPECT_TRUE (player->getShifter().getEnvelope().isReleasing());
    EXPECT_EQ (param (Turntable::stopIndex).getPlainValue(), 0.0f);
}

TEST_F (TurntableParameters, PlaySpeedSwitchesSyncOffAndSyncResetsTheSpeedModifiers)
{
    // Sync is switched on first so that the speed change has something to switch off.
    set (Turntable::syncTriggerIndex, 1.0f);
    set (Turntable::playSpeedIndex, 3.0f);
    EXPECT_EQ (param (Turntable::syncTriggerIndex).getPlainValue(), 0.0f);

    // Moved off its neutral 1 so that the reset is visible. Together with play speed 3 this gives
    // sync two modifiers to put back.
    set (Turntable::tempoShiftIndex, 1.5f);
    set (Turntable::syncTriggerIndex, 1.0f);

    EXPECT_EQ (param (Turntable::playSpeedIndex).getPlainValue(), 0.0f);
    EXPECT_NEAR (param (Turntable::tempoShiftIndex).getPlainValue(), 1.0f, 1.0e-5f);
    EXPECT_NEAR (param (Turntable::pitchShiftIndex).getPlainValue(), 1.0f, 1.0e-5f);
    EXPECT_EQ (param (Turntable::syncTriggerIndex).getPlainValue(), 1.0f);
    // Switching sync on also puts the platter at the master's place in the bar, so the phases
    // agree before a block runs.
    EXPECT_FLOAT_EQ (deck->getPlatterPhase(), deck->getMasterBarPhase());
}

TEST_F (TurntableParameters, SlicePressJumpsLinkedPlayersIntoTheBarAndStartsTheLoopReleaseEndsIt)
{
    loadClip (writeClip ("long.wav", sineClip (480000, sampleRate())));
    player->setLinkedDeck (deck);
    press (SamplePlayer::playIndex);
    speedsOver (24000); // the new deck's platter comes up to speed
    ASSERT_TRUE (player->isPlaying());

    const auto bar = 96000.0;
    set (Turntable::sliceLengthIndex, 0.25f);
    // The start comes from the button's place in eighths of a bar, 2 / 8 = 0.25. The slice length
    // sets just the loop, 0.25 * 96000 = 24000 samples; steps of that length would have started
    // this slice at 0.5.
    set (Turntable::firstSliceIndex + 2, 1.0f); // slice 3: a quarter bar in

    EXPECT_FLOAT_EQ (deck->getPlatterPhase(), 0.25f);
    EXPECT_FLOAT_EQ (param (Turntable::sliceOffsetIndex).getPlainValue(), 0.25f);
    EXPECT_EQ (param (Turntable::sliceTriggerIndex).getPlainValue(), 1.0f);
    EXPECT_NEAR (deck->getLoopLength(), bar * 0.25, 1.0);

    runDeckBlock();
    // The position is read after the block, hence the added blockSize. No whole bars are added,
    // because the 24000 samples run before the press leave the player in its first bar.
    EXPECT_NEAR (player->getRenderPosition(), bar * 0.25 + blockSize, 2.0)
        << "the player starts its block at a quarter of its current bar";

    // Letting go clears the trigger, and a loop length of 0 stands for no loop.
    set (Turntable::firstSliceIndex + 2, 0.0f);
    EXPECT_EQ (param (Turntable::sliceTriggerIndex).getPlainValue(), 0.0f);
    EXPECT_EQ (deck->getLoopLength(), 0.0);
}

TEST_F (TurntableParameters, ClearCueUnsetsTheMainPlayersCueOnlyAndCuesGoToTheMainPlayer)
{
    auto other = makePlayer();
    other->setCuePosition (3, 0.5f);
    // The cue has to be set beforehand, or the check for -1, the unset value, would pass without
    // any clearing.
    ASSERT_GE (player->getCuePosition (3), 0.0f);

    set (Turntable::firstClearCueIndex + 3, 1.0f);
    EXPECT_EQ (player->getCuePosition (3), -1.0f);
    EXPECT_EQ (other->getCuePosition (3), 0.5f);

    set (Turntable::firstCueIndex + 1, 1.0f);
    EXPECT_EQ (player->getParameter (SamplePlayer::firstCueIndex + 1).getPlainValue(), 1.0f);

    // Takes the main player away from the deck while the player itself lives on, so its cue can
    // still be read.
    deck->setPlayers ({});
    player->setCuePosition (2, 0.5f);
    set (Turntable::firstClearCueIndex + 2, 1.0f);
    EXPECT_EQ (player->getCuePosition (2), 0.5f) << "without a main player the cue parameters do nothing";
}

TEST_F (TurntableParameters, LoadTrackFillsTheFirstFreeLinkedPlayerAndTellsWhenNoneIsFree)
{
    ShownMessages shown;
    const auto track = writeClip ("track.wav", sineClip (48000, sampleRate()));

    // Four kinds of bad path: empty, a folder, a missing file, and a file with an audio name but
    // other content. No player is linked yet, so the silence also shows that a bad path does not
    // lead to the message about empty players.
    EXPECT_FALSE (deck->loadTrack ({}));
    EXPECT_FALSE (deck->loadTrack (folder.getFullPathName()));
    EXPECT_FALSE (deck->loadTrack (folder.getChildFile ("missing.wav").getFullPathName()));
    const auto text = folder.getChildFile ("notes.wav");
    text.replaceWithText ("not audio");
    EXPECT_FALSE (deck->loadTrack (text.getFullPathName()));
    // Gives a message that arrives late the chance to show up before the list is checked for being
    // empty.
    pumpMessages (20);
    EXPECT_TRUE (shown.texts.isEmpty()) << "bad paths fail silently";

    player->setLinkedDeck (deck);
    ASSERT_TRUE (deck->loadTrack (track.getFullPathName()));
    // loadTrack returns before the clip is there, so its true means accepted and not loaded. The
    // wait ends as soon as the player has a length.
    ASSERT_TRUE (pumpUntil ([&] { return player->getClipLengthInSamples() > 0; }, 20000));
    dispatch();
    runDeckBlock();
    EXPECT_TRUE (player->isPlaying()) << "a track handed over plays once it is loaded";

    // The one linked player now holds a clip, so the same good path is turned down, this time with
    // a message.
    EXPECT_FALSE (deck->loadTrack (track.getFullPathName()));
    pumpUntil ([&] { return !shown.texts.isEmpty(); }, 2000);
    EXPECT_TRUE (shown.texts.contains ("No Empty Players"));
}

} // namespace TurntableParametersTests
