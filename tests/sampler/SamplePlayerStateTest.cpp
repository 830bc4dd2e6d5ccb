/*
 * Checks that what a sample player saves can be taken over by another player. saveExtraState()
 * writes the clip's file, cues, loop points, play mode and deck link into a value tree, and
 * loadExtraState() applies such a tree, filling in defaults for what is absent. The live state
 * takes its own path through a child named after the player's index. Because the two decks and
 * their list are shared, a deck number saved by one player means the same deck to another. The
 * clip itself arrives later than the other values, so tests that expect one wait for it.
 */
#include "core/LocalWebFiles.h"
#include "effect_chain/EffectsHost.h"
#include "online/ApiSettings.h"
#include "sampler/SamplePlayerStateKeys.h"
#include "tests/sampler/SamplePlayerFixture.h"

#include <limits>
namespace SamplePlayerStateTests
{

using namespace gravik::test;
namespace Keys = SamplePlayerStateKeys;

class SamplePlayerState : public SamplePlayerFixture
{
protected:
    void SetUp() override
    {
        // The order of the list gives the numbers that are saved: first is 1, second is 2, and 0
        // stands for no link.
        SamplePlayerFixture::SetUp();
        decks.add (&first);
        decks.add (&second);
        player->setDeckList (&decks);
    }

    void TearDown() override
    {
        // The decks are members of this class and are destroyed before the fixture's own members,
        // so the link is dropped while the deck still exists.
        player->setLinkedDeck (nullptr);
        SamplePlayerFixture::TearDown();
    }

    /** A recording's result: audio the clip holds without a file. */
    void giveRecordedAudio()
    {
        auto audio = sineClip (48000, sampleRate());
        juce::AudioBuffer<float> stereo (2, audio.getNumSamples());
        for (int c = 0; c < 2; ++c)
            stereo.copyFrom (c, 0, audio, 0, 0, audio.getNumSamples());
        player->getClip().setAudio (std::move (stereo));
        // Having no file is the precondition for the save to write one.
        ASSERT_EQ (player->getClipFile(), juce::File());
    }

    StandInDeck first, second;
    juce::Array<LinkedDeck*> decks;
};

TEST_F (SamplePlayerState, ARecordedLoopIsWrittenToAUniqueFileInsideTheMediaFolder)
{
    giveRecordedAudio();
    juce::ValueTree tree ("state");
    // Saving also changes the player: it writes the audio to disk and makes the new file the
    // clip's file, which is read back next.
    player->saveExtraState (tree);

    // Logged out, no title and no pack: below "-1" / "User", named after "untitled" and the player.
    const auto written = player->getClipFile();
    ASSERT_TRUE (written.existsAsFile());
    EXPECT_TRUE (written.isAChildOf (SharedConstants::apiMediaFolder().getChildFile ("-1").getChildFile ("User")));
    // The name counts players from one while getIndex() counts from zero, so the player with index
    // 0 gives "untitled 1 ".
    EXPECT_TRUE (written.getFileName().startsWith ("untitled " + juce::String (player->getIndex() + 1) + " "));
    EXPECT_TRUE (written.hasFileExtension ("wav"));
    // The tree has to name the file just written, or loading the state would not find the
    // recording.
    EXPECT_EQ (tree.getChildWithName (Keys::player)[Keys::fileToLoad].toString(), written.getFullPathName());

    // A title that tries to climb out stays a plain name inside the folder, and a second recording
    // saved in the same second does not replace the first.
    player->getCurrentPresetTree().setProperty ("title", "../../../outside", nullptr);
    // One fixed time for both calls makes them ask for the same name.
    const auto when = juce::Time::getCurrentTime();
    const auto target = player->recordedClipFile (when);
    ASSERT_NE (target, juce::File());
    EXPECT_TRUE (target.isAChildOf (SharedConstants::apiMediaFolder()));
    // recordedClipFile() only picks a name. Writing to it occupies that name, so the second call
    // has to choose another.
    ASSERT_TRUE (target.replaceWithText ("taken"));
    const auto next = player->recordedClipFile (when);
    EXPECT_NE (next, target);
    EXPECT_TRUE (next.isAChildOf (SharedConstants::apiMediaFolder()));
}

TEST_F (SamplePlayerState, CuesLoopPointsModeAndDeckLinkComeBack)
{
    const auto file = writeClip ("loop.wav", sineClip (96000, sampleRate()));
    loadClip (file);
    player->setCuePosition (6, 0.75f);
    // Loop points are fractions of the clip: 0.25 and 0.5 of 96000 samples are samples 24000 and
    // 48000.
    player->getLoopIn().setPlainValue (0.25f);
    player->getLoopOut().setPlainValue (0.5f);
    player->setPlayMode (SamplePlayer::drumMode);
    player->setLinkedDeck (&second);

    juce::ValueTree tree ("state");
    player->saveExtraState (tree);
    const auto child = tree.getChildWithName (Keys::player);
    // The link is stored as a place in the deck list, counted from one, not as a pointer.
    EXPECT_EQ ((int) child[Keys::linkedDeck], 2);

    // Another player, looping and linked elsewhere, takes the state over.
    auto other = makePlayer();
    other->setDeckList (&decks);
    // The starting values contradict the saved ones, so the results below can only come from the
    // load. Looping has to end because drum mode does not loop.
    other->setLinkedDeck (&first);
    other->setLooping (true);
    other->loadExtraState (tree);
    dispatch();

    EXPECT_EQ (other->getPlayMode(), SamplePlayer::drumMode);
    EXPECT_FALSE (other->isLooping());
    EXPECT_FLOAT_EQ (other->getCuePosition (6), 0.75f);
    EXPECT_FLOAT_EQ (other->getLoopIn().getPlainValue(), 0.25f);
    EXPECT_FLOAT_EQ (other->getLoopOut().getPlainValue(), 0.5f);
    EXPECT_EQ (other->getLinkedDeck(), &second);
    EXPECT_TRUE (
        pumpUntil ([&] { return other->getClipFile() == file && other->getClipLengthInSamples() > 0; }, 20000));

    // Unlinked saves 0 and loads unlinked; a tree without loop points and link gives 0 and 0 and
    // the first deck.
    other->setLinkedDeck (nullptr);
    juce::ValueTree unlinked ("state");
    other->saveExtraState (unlinked);
    EXPECT_EQ ((int) unlinked.getChildWithName (Keys::player)[Keys::linkedDeck], 0);

    player->setLinkedDeck (nullptr);
    // Before this load the player is unlinked and its loop points are 0.25 and 0.5, so each value
    // expected below is set by loading a tree that lacks even the Keys::player child.
    player->loadExtraState (juce::ValueTree ("state"));
    dispatch();
    EXPECT_EQ (player->getLoopIn().getPlainValue(), 0.0f);
    EXPECT_EQ (player->getLoopOut().getPlainValue(), 0.0f);
    EXPECT_EQ (player->getLinkedDeck(), &first);
    other->setLinkedDeck (nullptr);
}

TEST_F (SamplePlayerState, TheLiveStateHoldsTheChainSlotsAndParameterStates)
{
    // The index is part of the child's name, here without adding one, so both players need the
    // same index to meet in "samplePlayer3".
    player->setIndex (3);
    player->getChain().addSlot();

    juce::ValueTree settings ("settings");
    player->saveLiveState (settings);
    const auto child = settings.getChildWithName ("samplePlayer3");
    ASSERT_TRUE (child.isValid());
    EXPECT_EQ ((int) child["numOfEffects"], player->getChain().getNumSlots());

    auto other = makePlayer();
    other->setIndex (3);
    other->loadLiveState (settings);
    EXPECT_EQ (other->getChain().getNumSlots(), player->getChain().getNumSlots());
}

// A state from a host or a preset is outside input: numbers far beyond their range are held at its
// ends, never turned into integers they do not fit.
TEST_F (SamplePlayerState, StoredNumbersBeyondEveryRangeAreHeldAtItsEnds)
{
    // The last value is 2^32 + 2. Cut down to 32 bits it would become 2 and pass for the second
    // deck, which a check with 1.0e300 alone might not reveal.
    for (const auto huge : {1.0e300, -1.0e300, 4294967298.0})
    {
        SCOPED_TRACE (huge);
        juce::ValueTree tree ("state");
        auto child = tree.getOrCreateChildWithName (Keys::player, nullptr);
        for (const auto* key : {Keys::entranceType, Keys::tempoEntranceType, Keys::playMode, Keys::linkedDeck})
            child.setProperty (key, huge, nullptr);
        for (int i = 0; i < 8; ++i)
            child.setProperty (Keys::cuePrefix + juce::String (i), huge, nullptr);

        auto other = makePlayer();
        other->setDeckList (&decks);
        other->loadExtraState (tree);
        dispatch();

        // The entrance type is held only at the limits of int, while the play mode below has to
        // end up as one of its modes.
        EXPECT_EQ (other->getEntranceType(),
                   huge > 0 ? std::numeric_limits<int>::max() : std::numeric_limits<int>::min());
        EXPECT_GE (other->getPlayMode(), SamplePlayer::loopMode);
        EXPECT_LE (other->getPlayMode(), SamplePlayer::trackMode);
        EXPECT_EQ (other->getLinkedDeck(), huge > 0 ? &first : nullptr) << "a deck past the list is the first";
        // Cues run from -1, which means unset, to 1, so a huge negative number leaves the cue
        // unset.
        EXPECT_EQ (other->getCuePosition (3), huge > 0 ? 1.0f : -1.0f);
    }
}

TEST_F (SamplePlayerState, AStateWithoutAClipTakesThePresetsClipOnlyFromItsCopyOnDisk)
{
    const auto address = ApiSettings::getBaseAddress() + "media/Preset%20Loop.wav";
    const auto local = getLocalFileForUrl (juce::URL (address), ApiSettings::getBaseAddress());
    ASSERT_NE (local, juce::File());
    player->getAsset().setProperty ("download_link", address, nullptr);

    // No copy yet: nothing loads and nothing is asked of the web service.
    player->loadExtraState (juce::ValueTree ("state"));
    dispatch();
    EXPECT_EQ (player->getClipFile(), juce::File());
    EXPECT_FALSE (player->getWebClient().isDownloading ({}));

    ASSERT_TRUE (local.getParentDirectory().createDirectory());
    ASSERT_TRUE (writeClip ("copy.wav", sineClip (48000, sampleRate())).moveFileTo (local));
    // The same empty state is loaded again. Only the file on disk has changed, so the clip can
    // only come from there.
    player->loadExtraState (juce::ValueTree ("state"));
    EXPECT_TRUE (
        pumpUntil ([&] { return player->getClipFile() == local && player->getClipLengthInSamples() > 0; }, 20000));
}
} // namespace SamplePlayerStateTests
