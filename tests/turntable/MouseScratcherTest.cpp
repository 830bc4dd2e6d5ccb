/*
 * Drives a MouseScratcher against a fixture deck and checks what reaches the deck's Scratch
 * parameter, touch state and output speed. A drag runs from startScratch through moveTo to
 * stopScratch, while ticks write the latest step to the parameter. The other cases run the same
 * calls with a null deck and with a deck destroyed mid-drag.
 */
#include "turntable/MouseScratcher.h"
#include "tests/turntable/DeckFixture.h"

namespace MouseScratcherTests
{

using namespace gravik::test;

using MouseScratching = DeckFixture;

TEST_F (MouseScratching, DragsWriteScratchEveryTickAndAStillMouseStopsTheRecord)
{
    MouseScratcher scratcher (deck);
    auto& scratch = param (Turntable::scratchIndex);

    scratcher.startScratch (0.0);
    EXPECT_TRUE (deck->isMouseTouched());
    EXPECT_TRUE (deck->isTouched());
    EXPECT_TRUE (scratch.getValueObject()->isGestureActive());

    scratcher.moveTo (40.0);
    // The drag began at 0, so 40 units of travel give a step of 2.0, a twentieth of the distance.
    EXPECT_DOUBLE_EQ (scratcher.getStep(), 2.0);
    ASSERT_TRUE (pumpUntil ([&] { return scratch.getPlainValue() == 2.0f; }, 1000));

    // The held deck runs at Sensitivity / 200 x Scratch x motor speed.
    speedsOver (48000);
    EXPECT_NEAR (lastSpeeds().back(), 1.0f, 1.0e-3f);

    scratcher.moveTo (40.0);
    EXPECT_GT (scratcher.getIdleTicks(), 0) << "a repeated position is no movement";

    ASSERT_TRUE (pumpUntil ([&] { return scratch.getPlainValue() == 0.0f; }, 3000));
    // The zero comes from the idle count passing its limit, since no call here reports a stop.
    EXPECT_GT (scratcher.getIdleTicks(), MouseScratcher::idleTicksToStop);
    speedsOver (48000);
    EXPECT_NEAR (lastSpeeds().back(), 0.0f, 1.0e-3f) << "the record stands under a mouse that stands still";

    scratcher.moveTo (20.0);
    // Release clears the touch at once, but the gesture stays open until the speed is back at 1.
    scratcher.stopScratch();
    EXPECT_FALSE (deck->isMouseTouched());
    EXPECT_FALSE (deck->isTouched());
    EXPECT_TRUE (scratch.getValueObject()->isGestureActive()) << "the deck ends the gesture at motor speed";

    speedsOver (96000);
    EXPECT_EQ (lastSpeeds().back(), 1.0f);
    EXPECT_FALSE (scratch.getValueObject()->isGestureActive());
}

TEST_F (MouseScratching, AScratcherWithoutADeckWritesNothing)
{
    MouseScratcher scratcher (nullptr);
    scratcher.startScratch (10.0);
    scratcher.tick();
    EXPECT_FALSE (scratcher.isActive());
    EXPECT_EQ (param (Turntable::scratchIndex).getPlainValue(), 1.0f);
}

TEST_F (MouseScratching, AScratcherWhoseDeckIsDeletedWritesNothing)
{
    // A view's scratcher may outlive the deck it was given; it must not touch the freed deck.
    auto doomed = std::make_unique<Turntable> (nullptr);
    MouseScratcher scratcher (doomed.get());
    scratcher.startScratch (0.0);
    scratcher.moveTo (40.0);
    // Destroyed between moveTo and stopScratch, so the scratcher still holds a drag in progress.
    doomed.reset();

    EXPECT_EQ (scratcher.getDeck(), nullptr);
    scratcher.tick();
    scratcher.moveTo (80.0);
    scratcher.stopScratch();
    scratcher.startScratch (10.0);
    EXPECT_FALSE (scratcher.isActive());
}
} // namespace MouseScratcherTests
