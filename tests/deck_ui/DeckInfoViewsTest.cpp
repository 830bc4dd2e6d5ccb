/*
 * Checks three small deck views: the info rows, the play button and the speed bar. Their geometry
 * is tested through static functions that need no deck, against expected pixels. The fixture tests
 * then follow values both ways, from a press or a slider value into the deck's parameter, and from
 * the deck's state into rendered pictures. The last case deletes a deck under a live control.
 */
#include "deck_ui/PlaySpeedControl.h"
#include "deck_ui/TT_Info.h"
#include "deck_ui/TT_PlayPauseButton.h"
#include "tests/deck_ui/DeckViewFixture.h"
#include "tests/support/ViewRender.h"

using namespace gravik::test;

namespace DeckInfoViewsTests
{
TEST (TT_Info, RowsSitAroundTheMiddleAtAnyHeight)
{
    struct Case
    {
        int height, rowHeight, firstTop;
    };

    const Case cases[] = {
        {150, 17, 49}, // the deck control's info block: rows of 17 at 49, 68, 87
        {60, 17, 4},
        {14, 2, 4}, // under 15 pixels: rows of 2 pixels, still filled from the top row down
        {9, 1, 2},
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (TT_Info::rowHeight (c.height), c.rowHeight) << c.height;
        EXPECT_EQ (TT_Info::rowTop (c.height, 0), c.firstTop) << c.height;
        // Rows follow at their height plus 2 pixels. At a height of 60 the third top is 4 + 2 * 19
        // = 42, so that row ends at 59, still inside; at 9 it is 2 + 2 * 3 = 8 and the row ends at
        // 9.
        EXPECT_EQ (TT_Info::rowTop (c.height, 2), c.firstTop + 2 * (c.rowHeight + 2)) << c.height;
    }
}

TEST (TT_PlayPauseButton, CornersAreRoundedWhereTheSquareFlagsLeaveBothEdgesFree)
{
    struct Case
    {
        int flags;
        bool topLeft, topRight, bottomRight, bottomLeft; // true: the corner is rounded
    };

    // The flags add up: 1 is left, 2 right, 4 top, and 12 takes top and bottom together. A square
    // edge squares both of its corners, so 12 leaves no round one although neither side is
    // flagged.
    const Case cases[] = {
        {0, true, true, true, true},      {1, false, true, true, false}, // square on the left
        {2, true, false, false, true},                                   // square on the right
        {12, false, false, false, false},                                // the KW_Button default: top and bottom
        {4, false, false, true, true},
    };

    for (const auto& c : cases)
    {
        const auto path = TT_PlayPauseButton::framePath (30, 30, c.flags);
        EXPECT_EQ (path.getBounds(), juce::Rectangle<float> (1.0f, 1.0f, 28.0f, 28.0f)) << c.flags;
        // A point just inside each corner of the rectangle lies outside a rounded corner.
        EXPECT_EQ (!path.contains (2.0f, 2.0f), c.topLeft) << c.flags;
        EXPECT_EQ (!path.contains (28.0f, 2.0f), c.topRight) << c.flags;
        EXPECT_EQ (!path.contains (28.0f, 28.0f), c.bottomRight) << c.flags;
        EXPECT_EQ (!path.contains (2.0f, 28.0f), c.bottomLeft) << c.flags;
        // Guards the corner checks: an empty path contains no point and would pass for four
        // rounded corners.
        EXPECT_TRUE (path.contains (15.0f, 15.0f));
    }

    EXPECT_EQ (TT_PlayPauseButton::iconBox (30, 30), juce::Rectangle<float> (10.0f, 10.0f, 10.0f, 10.0f));
}

TEST (PlaySpeedControl, TheSpeedBarEndsTenPixelsFromTheEdgesAtStandstillAndDoubleSpeed)
{
    EXPECT_EQ (PlaySpeedControl::barEnd (1.0f, 200), 100) << "normal speed: no bar";
    EXPECT_EQ (PlaySpeedControl::barEnd (0.0f, 200), 10) << "standing: up to 10 pixels from the top";
    EXPECT_EQ (PlaySpeedControl::barEnd (2.0f, 200), 190) << "double speed: down to 10 from the bottom";
    // The middle is 20.5 and the end at double speed 31, so half the way is 25.75; the fraction is
    // dropped.
    EXPECT_EQ (PlaySpeedControl::barEnd (1.5f, 41), 25);
}

using DeckInfoViews = DeckViewFixture;

TEST_F (DeckInfoViews, LinkedDefaultsAndValuesSetThroughTheSlidersParameter)
{
    MidiParam wide ("wide", juce::NormalisableRange<float> (-16.0f, 16.0f));
    wide.setPlainValue (4.0f);
    KW_Slider slider (&wide);

    PlaySpeedControl::setLinkedParamValue (slider, 0.0f);
    // The default is kept normalised while the call takes a plain value: (0 + 16) / 32 = 0.5.
    EXPECT_FLOAT_EQ (wide.getDefaultValue(), 0.5f);
    EXPECT_EQ (wide.getPlainValue(), 4.0f) << "the value itself stays";

    PlaySpeedControl::updateFromParam (slider, juce::var (-8.0));
    EXPECT_EQ (wide.getPlainValue(), -8.0f);

    // On the deck's play speed, as the main editor uses it.
    PlaySpeedControl speed (deck);
    EXPECT_EQ (speed.getMidiParam(), &param (Turntable::playSpeedIndex));
    PlaySpeedControl::updateFromParam (speed, juce::var (3.0));
    EXPECT_EQ (param (Turntable::playSpeedIndex).getPlainValue(), 3.0f);
}

TEST_F (DeckInfoViews, ThePlayButtonDrivesAndShowsTheDecksPlay)
{
    TT_PlayPauseButton button (deck);
    EXPECT_EQ (button.getMidiParam(), &param (Turntable::playIndex));
    EXPECT_EQ (button.getSquareFlags(), 12);
    button.setSize (30, 30);
    // The press below toggles the parameter, so the deck has to be playing for it to stop.
    ASSERT_EQ (param (Turntable::playIndex).getPlainValue(), 1.0f);

    const auto playing = renderInPanel (button, "play-button-playing");
    const auto at = juce::Point<float> (5.0f, 5.0f);
    // The press alone must change the parameter; no release is sent.
    button.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at,
                                        juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f, 0.0f,
                                        0.0f, 0.0f, &button, &button, juce::Time::getCurrentTime(), at,
                                        juce::Time::getCurrentTime(), 1, false));
    EXPECT_EQ (param (Turntable::playIndex).getPlainValue(), 0.0f) << "a press stops the deck";
    const auto stopped = renderInPanel (button, "play-button-stopped");

    const juce::Image::BitmapData a (playing, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData b (stopped, juce::Image::BitmapData::readOnly);
    int differing = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x)
            differing += a.getPixelColour (x, y) != b.getPixelColour (x, y) ? 1 : 0;
    EXPECT_GT (differing, 30) << "the icon and the frame colour show the state";
}

TEST_F (DeckInfoViews, RendersAtTheirSizes)
{
    TT_Info info (deck);
    info.setSize (250, 150);
    renderInPanel (info, "deck-info");

    playTrack();
    set (Turntable::slipModeIndex, 0.0f);
    set (Turntable::playSpeedIndex, 7.0f);
    // Half a second at 48 kHz: 24000 samples take 47 blocks of 512, as a started block runs in
    // full.
    runBlocks (24000);
    ASSERT_GT (deck->getCurrentSpeed(), 1.3f);

    PlaySpeedControl speed (deck);
    speed.setSliderStyle (KW_Slider::verticalStyle);
    speed.setSize (40, 200);
    renderInPanel (speed, "play-speed-control-fast");

    // A deck that goes away leaves the control showing a standing deck.
    auto doomed = std::make_unique<Turntable> (nullptr);
    PlaySpeedControl orphan (doomed.get());
    orphan.setSize (40, 200);
    doomed.reset();
    // The tick is run by hand so that the control updates once without its deck before it is
    // painted.
    orphan.timerCallback();
    renderInPanel (orphan, "play-speed-control-deck-gone");
}
} // namespace DeckInfoViewsTests
