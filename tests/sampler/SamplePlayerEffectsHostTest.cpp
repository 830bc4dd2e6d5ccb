/*
 * Checks the effects chain a sample player owns: how numeric ids lead to parameters and names, how
 * mirror parameters stay tied to the player's own, and how focus given to the chain reaches the
 * player. Each test gets a freshly prepared player from the fixture and takes the chain from it,
 * so both sides can be compared while they are connected. Mirrors and player parameters share
 * value objects, so a change made on one is seen on the other.
 */
#include "sampler/SamplePlayerEffectsHost.h"

#include "effect_chain/EffectsReferencer.h"
#include "tests/effect_chain/ChainTestSupport.h"
#include "tests/sampler/SamplePlayerFixture.h"

using namespace gravik::test;

namespace SamplePlayerEffectsHostTests
{
class PlayerChainTest : public SamplePlayerFixture
{
protected:
    // The reference cast throws if the player's chain is of another type, so a wrong chain fails
    // the test at once and no null pointer is passed on.
    SamplePlayerEffectsHost& chain() { return dynamic_cast<SamplePlayerEffectsHost&> (player->getChain()); }
};

TEST_F (PlayerChainTest, IdsResolveToTheStripTheSlotsOrNothing)
{
    auto& c = chain();
    auto& volume = player->getAudioNode().getVolumeParam();
    auto& pan = player->getAudioNode().getPanParam();

    // Slot 3 holds an effect, slot 2 is empty; slot 5 does not exist.
    auto* gainSlot = c.getSlot (3);
    gainSlot->setDescription (gainDescription(), true);
    // The slot may not have its effect as soon as setDescription returns, so messages are pumped
    // until it does; the parameter is fetched only after that.
    ASSERT_TRUE (pumpUntil ([gainSlot] { return gainSlot->hasProcessor(); }));
    auto* slotParameter = gainSlot->getEffect().getParamAt (7);
    ASSERT_NE (slotParameter, nullptr);
    // The two slots must differ here, or the table could not tell whether an id reached the right
    // one.
    ASSERT_NE (slotParameter, c.getSlot (2)->getEffect().getParamAt (7));

    struct Case
    {
        int id;
        MidiParam* parameter;
        juce::String name;
    };
    // From 2000 on each slot has 50 ids, so 2157 is parameter 7 of slot 3. Ids below 1200 that
    // name nothing still return the volume, so the name is what tells them apart, while 1200 to
    // 1999 return null.
    const Case cases[] = {
        {-5, &volume, "hmmm"},
        {0, &volume, "hmmm"},
        {999, &volume, "hmmm"},
        {1000, &volume, "none"},
        {1050, &volume, "none"},
        {1101, &volume, "Volume"},
        {1102, &pan, "Pan"},
        {1199, &volume, "none"},
        {1200, nullptr, "none"},
        {1250, nullptr, "none"},
        {1999, nullptr, "none"},
        {2000 + 50 * 3 + 7, slotParameter, slotParameter->getName (10)},
        {2000 + 50 * 5 + 1, nullptr, "hmmm"},
        {3000, nullptr, "hmmm"},
        {4321, nullptr, "hmmm"},
    };

    for (const auto& expected : cases)
    {
        EXPECT_EQ (c.getParamAt (expected.id), expected.parameter) << expected.id;
        EXPECT_EQ (c.getParamName (expected.id), expected.name) << expected.id;
    }

    // The free function knows only the two strip ids and says "none" for the rest, even for 0 and
    // 2000, which lie outside the strip's range.
    for (int id : {1101, 1102, 1103, 0, 2000})
        EXPECT_EQ (getMixerParamName (id), id == 1101 ? "Volume" : id == 1102 ? "Pan" : "none") << id;
}

TEST_F (PlayerChainTest, MirrorsShareThePlayersValuesAndNames)
{
    auto& c = chain();

    for (int i = 0; i < SamplePlayer::numParameters; ++i)
    {
        auto* mirror = c.getMirror (i);
        ASSERT_NE (mirror, nullptr) << i;
        // Compares pointers, not values: two objects that merely held equal numbers would drift
        // apart at the next change.
        EXPECT_EQ (mirror->getValueObject(), player->getParameter (i).getValueObject()) << i;
        EXPECT_EQ (mirror->getName (100), player->getParameter (i).getName (100)) << i;
    }
    EXPECT_EQ (c.getMirror (SamplePlayer::numParameters), nullptr);
    EXPECT_EQ (c.getMirror (-1), nullptr);

    // A change through the mirror is the player's change: the stack decay reaches the player.
    auto& decay = *c.getMirror (SamplePlayer::stackDecayIndex);
    decay.setValueNotifying (0.75f, true, 0.0);
    EXPECT_FLOAT_EQ (player->getParameter (SamplePlayer::stackDecayIndex).getValue(), 0.75f);

    // A parameter without a name is listed as "invalid".
    player->getParameter (SamplePlayer::sliceTriggerIndex).setName ("");
    // Built after the name was cleared, so its mirrors are set up from the player as it is now.
    SamplePlayerEffectsHost second (*player);
    EXPECT_EQ (second.getMirror (SamplePlayer::sliceTriggerIndex)->getName (100), "invalid");
    EXPECT_EQ (second.getMirror (SamplePlayer::launchIndex)->getName (100), "Launch");
}

TEST_F (PlayerChainTest, FocusingTheChainFocusesThePlayer)
{
    StandInDeck deck;
    player->setLinkedDeck (&deck);
    EffectsHost other;
    // Focus starts on an unrelated host, so the check below can only pass if focus() moves it.
    EffectsReferencer::Ptr focused (new EffectsReferencer (other));
    player->setFocusedItemReference (focused.get());

    chain().focus();
    EXPECT_EQ (focused->getHost(), &player->getChain());
    EXPECT_EQ (deck.focused, player.get());
    EXPECT_TRUE (player->isFocused());

    // The referencer and the deck are locals while the player belongs to the fixture and outlives
    // them, so both pointers are taken back before the test ends.
    player->setFocusedItemReference (nullptr);
    player->setLinkedDeck (nullptr);
}
} // namespace SamplePlayerEffectsHostTests
