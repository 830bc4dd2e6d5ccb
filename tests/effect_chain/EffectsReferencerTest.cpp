/*
 * Checks a reference-counted handle that points at one effect chain at a time, drives that chain's
 * master controls and passes on its change messages. The tests retarget it, lock it and destroy
 * the chain under it. Change messages are delivered through the message loop, so each count is
 * read after pumping.
 */
#include "tests/effect_chain/ChainTestSupport.h"

#include "effect_chain/EffectsReferencer.h"

namespace EffectsReferencerTests
{

using namespace gravik::test;

class EffectsReferencerTest : public ::testing::Test
{
protected:
    TempDataRoot dataRoot;
};

TEST_F (EffectsReferencerTest, RetargetingSendsBothChangeMessagesAndRebindsTheMasterControls)
{
    EffectsHost chainA, chainB;
    chainA.setOwnerName ("Deck A");
    chainB.setOwnerName ("Sampler 1");

    EffectsReferencer::Ptr referencer = new EffectsReferencer (chainA);
    pumpMessages (30); // the chains' own construction messages
    EXPECT_EQ (referencer->getName(), "dynamic item");
    EXPECT_EQ (referencer->getHostName(), "Deck A");

    // Attached after the pump, so messages left over from construction are not counted.
    ChangeCounter fromA (chainA), fromB (chainB), fromReferencer (*referencer);
    referencer->setHost (&chainB);
    pumpMessages (50);

    // The chain that is left announces the change, and so does the handle; the newly chosen chain
    // stays silent.
    EXPECT_EQ (fromA.count, 1);
    EXPECT_EQ (fromB.count, 0);
    EXPECT_EQ (fromReferencer.count, 1);
    EXPECT_EQ (referencer->getHostName(), "Sampler 1");

    // Entry 0 moves B's master mix, entry 1 its enable switch; A is left alone.
    referencer->getParamAt (0)->setPlainValue (30.0f);
    referencer->getParamAt (1)->setPlainValue (0.0f);
    EXPECT_FLOAT_EQ (chainB.getMixParam().getPlainValue(), 30.0f);
    EXPECT_FLOAT_EQ (chainB.getEnableParam().getPlainValue(), 0.0f);
    EXPECT_FLOAT_EQ (chainA.getMixParam().getPlainValue(), 100.0f);

    // The chain's own change messages reach the referencer's listeners.
    chainB.sendChangeMessage();
    pumpMessages (50);
    // One message from the retargeting plus one passed on from chain B.
    EXPECT_EQ (fromReferencer.count, 2);
}

TEST_F (EffectsReferencerTest, LockedOrSameTargetChangesNothing)
{
    EffectsHost chainA, chainB;
    EffectsReferencer::Ptr referencer = new EffectsReferencer();
    EXPECT_EQ (referencer->getHostName(), "none");
    referencer->setHost (&chainA);
    pumpMessages (30);

    struct Case
    {
        bool locked;
        EffectsHost* target;
    };

    // The first case is unlocked but names the current target; the other two are locked and ask
    // for another chain and for none. Each must leave chain A in place, so the cases do not affect
    // one another.
    for (const auto& c : {Case{false, &chainA}, Case{true, &chainB}, Case{true, nullptr}})
    {
        referencer->setLocked (c.locked);
        // New counters in each round start from zero.
        ChangeCounter fromA (chainA), fromReferencer (*referencer);

        referencer->setHost (c.target);
        pumpMessages (30);

        EXPECT_EQ (referencer->getHost(), &chainA);
        EXPECT_EQ (fromA.count, 0);
        EXPECT_EQ (fromReferencer.count, 0);
    }
}

TEST_F (EffectsReferencerTest, DestroyedChainReadsAsNoneAndANewChainIsAccepted)
{
    EffectsReferencer::Ptr referencer = new EffectsReferencer();
    {
        // The inner scope destroys the chain while the handle still refers to it. Afterwards
        // getHost has to return null, not the address of a dead object.
        EffectsHost doomed;
        doomed.setOwnerName ("Deck B");
        referencer->setHost (&doomed);
        EXPECT_EQ (referencer->getHostName(), "Deck B");
    }

    EXPECT_EQ (referencer->getHost(), nullptr);
    EXPECT_EQ (referencer->getHostName(), "none");

    EffectsHost replacement;
    replacement.setOwnerName ("Effects Host");
    // Losing its chain must not lock the handle or leave it unusable.
    referencer->setHost (&replacement);
    EXPECT_EQ (referencer->getHostName(), "Effects Host");
}

} // namespace EffectsReferencerTests
