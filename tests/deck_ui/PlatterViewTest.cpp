#include "deck_ui/PlatterGeometry.h"
#include "deck_ui/TT_DiscUI.h"
#include "tests/deck_ui/DeckViewFixture.h"
#include "tests/support/ViewRender.h"

#include <cmath>

using namespace gravik::test;

namespace PlatterViewTests
{
juce::MouseEvent mouseEvent (juce::Component& eventComponent, juce::Component& originalComponent,
                             juce::Point<float> position, juce::Point<float> pressedAt)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (source, position, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f,
                             0.0f, 0.0f, 0.0f, &eventComponent, &originalComponent, now, pressedAt, now, 1,
                             position != pressedAt);
}

juce::MouseEvent mouseOn (juce::Component& c, juce::Point<float> position, juce::Point<float> pressedAt)
{
    return mouseEvent (c, c, position, pressedAt);
}

TEST (PlatterGeometry, DiscRingAndMarkerForViewSizes)
{
    struct Case
    {
        int w, h;
        juce::Rectangle<float> disc;
        float ringRadius;
    };

    const Case cases[] = {
        {125, 125, {1.0f, 1.0f, 123.0f, 123.0f}, 28.0f},
        {200, 120, {41.0f, 1.0f, 118.0f, 118.0f}, 27.0f}, // wider than high: the height decides
        {90, 160, {1.0f, 36.0f, 88.0f, 88.0f}, 20.25f},
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (PlatterGeometry::discBounds (c.w, c.h), c.disc) << c.w << "x" << c.h;
        EXPECT_EQ (PlatterGeometry::ringRadius (c.w, c.h), c.ringRadius) << c.w << "x" << c.h;
    }

    EXPECT_EQ (PlatterGeometry::numSpokes (125), 500);
    EXPECT_EQ (PlatterGeometry::numSpokes (0), 0) << "a view of width 0 draws no ring";

    // The ring shows the middle quarter of the strip, each value on four spokes.
    EXPECT_EQ (PlatterGeometry::stripIndex (500, 0), 187);
    EXPECT_EQ (PlatterGeometry::stripIndex (500, 3), 188);
    EXPECT_EQ (PlatterGeometry::stripIndex (500, 499), 312);

    // The marker points down at phase 0 and turns clockwise; the play position's spoke lies under it.
    const auto down = PlatterGeometry::markerEnd (125, 125, 0.0f);
    EXPECT_FLOAT_EQ (down.x, 62.0f);
    EXPECT_FLOAT_EQ (down.y, 62.0f + 61.5f);
    const auto left = PlatterGeometry::markerEnd (125, 125, 0.25f);
    EXPECT_NEAR (left.x, 62.0f - 61.5f, 1.0e-4f);
    EXPECT_NEAR (left.y, 62.0f, 1.0e-4f);
    for (const auto phase : {0.0f, 0.3f, 0.8f})
    {
        const auto a = PlatterGeometry::spokeAngle (500, 250, phase);
        const auto end = PlatterGeometry::markerEnd (125, 125, phase);
        EXPECT_NEAR (std::atan2 (end.y - 62.0f, end.x - 62.0f), std::remainder (a, juce::MathConstants<float>::twoPi),
                     1.0e-4f)
            << phase;
    }

    // Right and up move the record forwards, scaled by Sensitivity x 2.
    EXPECT_EQ (PlatterGeometry::scratchTarget (100.0f, 3.4f, -2.6f), 1200.0);
    EXPECT_EQ (PlatterGeometry::scratchTarget (50.0f, -1.0f, 1.0f), -200.0);
}

using PlatterView = DeckViewFixture;

TEST_F (PlatterView, PressDragAndReleaseScratchTheDeckEndToEnd)
{
    playTrack();
    TT_DiscUI disc (deck);
    disc.setSize (125, 125);
    auto& touch = param (Turntable::touchIndex);
    auto& scratch = param (Turntable::scratchIndex);
    const juce::Point<float> press (62.0f, 62.0f);

    // Normal play first: how far the clip moves in a tenth of a second.
    auto start = player->getRenderPosition();
    runBlocks (4800);
    const auto normal = player->getRenderPosition() - start;
    ASSERT_NEAR (normal, 4800.0, 600.0);

    disc.mouseDown (mouseOn (disc, press, press));
    EXPECT_TRUE (deck->isMouseTouched());
    EXPECT_EQ (touch.getPlainValue(), 1.0f);
    EXPECT_TRUE (scratch.getValueObject()->isGestureActive());

    // One pixel right at Sensitivity 100: a target of 200, a step of 10 every tick.
    disc.mouseDrag (mouseOn (disc, press + juce::Point<float> (1.0f, 0.0f), press));
    ASSERT_TRUE (pumpUntil ([&] { return scratch.getPlainValue() == 10.0f; }, 2000));
    runBlocks (2400);
    start = player->getRenderPosition();
    runBlocks (4800);
    EXPECT_GT (player->getRenderPosition() - start, 3.0 * normal) << "the record runs forwards with the drag";

    // Back past the press: the record runs backwards.
    disc.mouseDrag (mouseOn (disc, press + juce::Point<float> (0.0f, 1.0f), press));
    ASSERT_TRUE (pumpUntil ([&] { return scratch.getPlainValue() < 0.0f; }, 2000));
    runBlocks (2400);
    start = player->getRenderPosition();
    runBlocks (4800);
    EXPECT_LT (player->getRenderPosition() - start, -normal) << "and backwards when dragged back";

    disc.mouseUp (mouseOn (disc, press, press));
    EXPECT_FALSE (deck->isMouseTouched());
    EXPECT_EQ (touch.getPlainValue(), 0.0f);
    EXPECT_FALSE (disc.getScratcher().isActive());

    // Let go, the deck comes back to its motor speed.
    runBlocks (48000);
    start = player->getRenderPosition();
    runBlocks (4800);
    EXPECT_NEAR (player->getRenderPosition() - start, normal, 600.0);
}

TEST_F (PlatterView, NothingReactsWithoutADeckOrToPressesThatAreNotItsOwn)
{
    TT_DiscUI idle (nullptr);
    idle.setSize (125, 125);
    idle.mouseDown (mouseOn (idle, {10.0f, 10.0f}, {10.0f, 10.0f}));
    idle.mouseDrag (mouseOn (idle, {30.0f, 10.0f}, {10.0f, 10.0f}));
    idle.mouseUp (mouseOn (idle, {30.0f, 10.0f}, {10.0f, 10.0f}));
    EXPECT_FALSE (idle.getScratcher().isActive());
    EXPECT_FALSE (deck->isMouseTouched());

    // A press that began on another component (a parent listening to its children) starts nothing.
    TT_DiscUI disc (deck);
    disc.setSize (125, 125);
    juce::Component other;
    disc.mouseDown (mouseEvent (disc, other, {10.0f, 10.0f}, {10.0f, 10.0f}));
    EXPECT_FALSE (deck->isTouched());

    // A release without its own press leaves a hand that holds the deck elsewhere alone.
    set (Turntable::touchIndex, 1.0f);
    disc.mouseUp (mouseOn (disc, {10.0f, 10.0f}, {10.0f, 10.0f}));
    EXPECT_TRUE (deck->isTouched());

    // The owner can point the platter at no deck; the scratcher follows.
    disc.setDeck (nullptr);
    EXPECT_EQ (disc.getScratcher().getDeck(), nullptr);
    disc.setDeck (deck);
    EXPECT_EQ (disc.getScratcher().getDeck(), deck);
}

TEST_F (PlatterView, ADeletedDeckLeavesAnIdlePlatter)
{
    auto doomed = std::make_unique<Turntable> (nullptr);
    TT_DiscUI disc (doomed.get());
    disc.setSize (125, 125);
    disc.mouseDown (mouseOn (disc, {62.0f, 62.0f}, {62.0f, 62.0f}));
    ASSERT_TRUE (disc.getScratcher().isActive());
    doomed.reset();

    EXPECT_EQ (disc.getDeck(), nullptr);
    disc.mouseDrag (mouseOn (disc, {70.0f, 62.0f}, {62.0f, 62.0f}));
    pumpMessages (50); // the scratcher's ticks
    disc.timerCallback();
    disc.mouseUp (mouseOn (disc, {70.0f, 62.0f}, {62.0f, 62.0f}));
    renderInPanel (disc, "platter-deck-gone");
}

TEST_F (PlatterView, RendersAtItsSizes)
{
    TT_DiscUI idle (nullptr);
    idle.setSize (125, 125);
    renderInPanel (idle, "platter-idle");

    playTrack();
    setLoop();
    TT_DiscUI disc (deck);
    disc.setSize (125, 125);
    const auto picture = renderInPanel (disc, "platter-playing");
    EXPECT_GT (countColours (picture, 200), countColours (renderInPanel (idle, "platter-idle"), 200))
        << "the ring of audio adds to the idle platter";

    disc.setSize (200, 120);
    renderInPanel (disc, "platter-wide");
    disc.setSize (250, 250);
    renderInPanel (disc, "platter-large");
}
} // namespace PlatterViewTests
