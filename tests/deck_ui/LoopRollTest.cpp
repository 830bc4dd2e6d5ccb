/*
 * Checks the loop strip and the module around it, from pure arithmetic up to a playing deck. The
 * first two tests call static functions for cell widths, lengths, arrow presses and layout, so
 * they need no deck. The later ones build the module on the fixture's deck or player, send
 * hand-made mouse events straight to the strip and read the result back from the length and
 * trigger parameters. A press sets both, a drag changes the length, and the release clears only
 * the trigger.
 */
#include "deck_ui/LoopRoller.h"
#include "deck_ui/PlaySpeedControl.h"
#include "deck_ui/TrackLoopControl.h"
#include "tests/deck_ui/DeckViewFixture.h"
#include "tests/support/ViewRender.h"

using namespace gravik::test;

namespace LoopRollTests
{
// Builds a left-button event whose event component and originator are both c, so c sees the press
// as its own. The last argument tells JUCE the mouse was dragged, which holds as soon as position
// differs from pressedAt.
juce::MouseEvent mouseOn (juce::Component& c, juce::Point<float> position, juce::Point<float> pressedAt)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (source, position, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f,
                             0.0f, 0.0f, 0.0f, &c, &c, now, pressedAt, now, 1, position != pressedAt);
}

TEST (TrackLoopControl, CellsHoldPowersOfTwoBetweenTheArrows)
{
    // The deck module at 350 x 200 gives the strip 305 pixels: 9 cells of 31.67 from 1/64 to 4.
    EXPECT_EQ (TrackLoopControl::numCells (305), 9);
    // The cells share what is left after 10 pixels at each end for the arrows: 305 - 20 = 285,
    // split into 9.
    EXPECT_NEAR (TrackLoopControl::cellWidth (305), 285.0f / 9.0f, 1.0e-4f);
    EXPECT_EQ (TrackLoopControl::cellLength (1.0f / 64.0f, 0), 1.0f / 64.0f);
    // Each cell doubles the one before it, so cell 8 is 1/64 x 2^8 = 4.
    EXPECT_EQ (TrackLoopControl::cellLength (1.0f / 64.0f, 8), 4.0f);

    EXPECT_EQ (TrackLoopControl::numCells (49), 0) << "narrower than 50 pixels: no cells";
    EXPECT_EQ (TrackLoopControl::numCells (50), 1);
    EXPECT_EQ (TrackLoopControl::numCells (2000), 11) << "at most 11";

    // Only powers of two from 1/64 to 16 have a label; 3/16 lies between two of them and 32 is
    // beyond the longest, so both give an empty text.
    const std::pair<float, const char*> labels[] = {{1.0f / 64.0f, "1/64"}, {0.25f, "1/4"},     {1.0f, "1"},
                                                    {16.0f, "16"},          {3.0f / 16.0f, ""}, {32.0f, ""}};
    for (const auto& [length, text] : labels)
        EXPECT_EQ (TrackLoopControl::label (length), text) << length;
    EXPECT_FALSE (TrackLoopControl::isCurrentLength (0.25f, 3.0f / 16.0f)) << "3/16 marks no cell";
    EXPECT_FALSE (TrackLoopControl::isCurrentLength (0.125f, 0.25f));

    // The length under the mouse; past the ends the powers of two go on.
    const auto base = 1.0f / 64.0f;
    EXPECT_EQ (TrackLoopControl::lengthAt (base, 305, 11.0f), base);
    // The middle of the fifth cell: index 4, so 1/64 x 16 = 1/4.
    EXPECT_EQ (TrackLoopControl::lengthAt (base, 305, 10.0f + 4.5f * 285.0f / 9.0f), 0.25f);
    EXPECT_EQ (TrackLoopControl::lengthAt (base, 305, 5.0f), base) << "just left of the first cell is still the first";
    // (310 - 10) / 31.67 is about 9.5, so this counts as index 9, one past the last cell: 1/64 x
    // 512 = 8.
    EXPECT_EQ (TrackLoopControl::lengthAt (base, 305, 310.0f), 8.0f);

    // The right arrow doubles the base until the last cell reaches 16; the left halves down to 1/64.
    auto shifted = base;
    shifted = TrackLoopControl::baseAfterPress (shifted, 305, 300.0f);
    EXPECT_EQ (shifted, 1.0f / 32.0f);
    shifted = TrackLoopControl::baseAfterPress (shifted, 305, 300.0f);
    // With nine cells the last is 256 times the base, and 1/16 x 256 = 16. That is the limit, so
    // the next press on the right arrow changes nothing.
    EXPECT_EQ (shifted, 1.0f / 16.0f) << "cells 1/16 to 16";
    EXPECT_EQ (TrackLoopControl::baseAfterPress (shifted, 305, 300.0f), 1.0f / 16.0f);
    EXPECT_EQ (TrackLoopControl::baseAfterPress (shifted, 305, 4.0f), 1.0f / 32.0f);
    EXPECT_EQ (TrackLoopControl::baseAfterPress (base, 305, 4.0f), base) << "no shorter than 1/64";
    EXPECT_EQ (TrackLoopControl::baseAfterPress (base, 305, 100.0f), base) << "a cell leaves the base alone";
}

TEST (LoopRoller, LayoutWithAndWithoutThePhaseMonitor)
{
    // The strip is 14 pixels of monitor plus a gap of 2 from the top, and ends at 171, 2 above the
    // bottom row. The speed column takes the right 40 pixels after a gap of 5, which leaves 305
    // for the rest; the side slider ends flush with that edge.
    auto layout = LoopRoller::layoutFor (350, 200, true);
    EXPECT_EQ (layout.monitor, juce::Rectangle<int> (0, 0, 305, 14));
    EXPECT_EQ (layout.strip, juce::Rectangle<int> (0, 16, 305, 155));
    EXPECT_EQ (layout.length, juce::Rectangle<int> (0, 173, 87, 25));
    EXPECT_EQ (layout.trigger, juce::Rectangle<int> (89, 173, 25, 25));
    EXPECT_EQ (layout.speed, juce::Rectangle<int> (310, 0, 40, 200));
    EXPECT_EQ (layout.side, juce::Rectangle<int> (245, 175, 60, 20));

    layout = LoopRoller::layoutFor (350, 200, false);
    // Without the monitor the strip moves up to the top edge but keeps its height of 155.
    EXPECT_EQ (layout.strip, juce::Rectangle<int> (0, 0, 305, 155));
}

using LoopRoll = DeckViewFixture;

TEST_F (LoopRoll, HoldingACellLoopsItsLengthUntilTheRelease)
{
    LoopRoller module (deck);
    auto& strip = module.getStrip();
    ASSERT_EQ (strip.getBounds(), juce::Rectangle<int> (0, 16, 305, 155));
    auto& length = param (Turntable::sliceLengthIndex);
    auto& trigger = param (Turntable::sliceTriggerIndex);

    const juce::Point<float> quarter (10.0f + 4.5f * 285.0f / 9.0f, 70.0f); // the cell "1/4"
    // Both parameters are read before dispatch(), so the press must write them at once; the deck's
    // own loop is checked only after the messages have run.
    strip.mouseDown (mouseOn (strip, quarter, quarter));
    EXPECT_NEAR (length.getPlainValue(), 0.25f, 1.0e-5f);
    EXPECT_TRUE (TrackLoopControl::isCurrentLength (0.25f, length.getPlainValue())) << "the cell shows as current";
    EXPECT_EQ (trigger.getPlainValue(), 1.0f);
    dispatch();
    EXPECT_GT (deck->getLoopLength(), 0.0) << "the deck loops";

    const juce::Point<float> half (10.0f + 5.5f * 285.0f / 9.0f, 70.0f);
    // This is the middle of the sixth cell, index 5: 1/64 x 32 = 1/2.
    strip.mouseDrag (mouseOn (strip, half, quarter));
    EXPECT_NEAR (length.getPlainValue(), 0.5f, 1.0e-5f) << "dragging changes the length";

    // The release lies over the right arrow on purpose. Read as a length, x = 300 would give index
    // 9 and so 8, yet the length has to stay 1/2.
    strip.mouseUp (mouseOn (strip, {300.0f, 70.0f}, quarter));
    EXPECT_EQ (trigger.getPlainValue(), 0.0f);
    EXPECT_NEAR (length.getPlainValue(), 0.5f, 1.0e-5f) << "the release keeps the length";

    // The arrows shift the cells but start no loop.
    strip.mouseDown (mouseOn (strip, {300.0f, 70.0f}, {300.0f, 70.0f}));
    // One doubling from 1/64. It also shows that the release over the same arrow did not shift the
    // base, or it would be 1/16 by now.
    EXPECT_EQ (strip.getBase(), 1.0f / 32.0f);
    EXPECT_EQ (trigger.getPlainValue(), 0.0f);

    // Its controls are the deck's: friction beside, length and trigger below, the deck's play speed.
    EXPECT_EQ (module.getSideSlider().getMidiParam(), &param (Turntable::frictionIndex));
    EXPECT_EQ (module.getLengthSlider().getMidiParam(), &length);
    EXPECT_EQ (module.getTriggerButton().getMidiParam(), &trigger);
    EXPECT_NE (dynamic_cast<PlaySpeedControl*> (&module.getSpeedControl()), nullptr);
    EXPECT_NE (module.getPhaseMonitor(), nullptr);
}

TEST_F (LoopRoll, ThePlayerFormDrivesThePlayersSlicesAndLeavesItsCueAlone)
{
    auto& cue = player->getParameter (SamplePlayer::firstCueIndex);
    const auto cueMode = cue.getMidiValueMode();
    // The index is set before the module is built, and the component ID is expected to carry it.
    player->setIndex (2);

    LoopRoller module (player.get());
    EXPECT_EQ (module.getComponentID(), "LoopRoll2");
    EXPECT_EQ (module.getPhaseMonitor(), nullptr);
    EXPECT_EQ (module.getSpeedControl().getMidiParam(), &player->getParameter (SamplePlayer::speedIndex));
    EXPECT_EQ (module.getLengthSlider().getMidiParam(), &player->getParameter (SamplePlayer::sliceLengthIndex));
    EXPECT_EQ (module.getStrip().getBounds(), juce::Rectangle<int> (0, 0, 305, 155));
    EXPECT_EQ (cue.getMidiValueMode(), cueMode) << "building a view changes no parameter's behaviour";

    auto& strip = module.getStrip();
    // x = 15 is 5 pixels into the first cell, so the length is the base itself, 1/64.
    const juce::Point<float> first (15.0f, 70.0f);
    strip.mouseDown (mouseOn (strip, first, first));
    EXPECT_EQ (player->getParameter (SamplePlayer::sliceTriggerIndex).getPlainValue(), 1.0f);
    EXPECT_EQ (player->getParameter (SamplePlayer::sliceLengthIndex).getPlainValue(), 1.0f / 64.0f);
    strip.mouseUp (mouseOn (strip, first, first));
    EXPECT_EQ (player->getParameter (SamplePlayer::sliceTriggerIndex).getPlainValue(), 0.0f);
}

TEST_F (LoopRoll, RendersAtItsSize)
{
    playTrack();
    LoopRoller module (deck);
    renderInPanel (module, "loop-roll-deck");

    // The loop is set only after the first picture, so the pair shows the same module before and
    // after.
    setLoop();
    module.getStrip().repaint();
    renderInPanel (module, "loop-roll-deck-looping");

    LoopRoller forPlayer (player.get());
    renderInPanel (forPlayer, "loop-roll-sampler");
}
} // namespace LoopRollTests
