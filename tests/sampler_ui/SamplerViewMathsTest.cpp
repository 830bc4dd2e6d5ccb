#include "sampler_ui/SamplerViewMaths.h"

#include "sampler/SamplePlayer.h"

#include <gtest/gtest.h>

using namespace SamplerViewMaths;

TEST (SamplerViewMaths, TheLaunchZoneIsTheOpenUpperLeftFiftyFivePercent)
{
    struct Case
    {
        float x, y;
        bool inside;
    };
    const Case cases[] = {{1.0f, 1.0f, true},   {54.9f, 10.0f, true}, {55.0f, 10.0f, false}, {10.0f, 55.0f, false},
                          {0.0f, 10.0f, false}, {10.0f, 0.0f, false}, {-3.0f, 5.0f, false},  {80.0f, 80.0f, false}};
    for (const auto& c : cases)
        EXPECT_EQ (isInLaunchZone (c.x, c.y, 100, 100), c.inside) << c.x << ", " << c.y;
}

TEST (SamplerViewMaths, AClipIsDraggedOutOnlyOffThePadAndBeyondAHundredPixels)
{
    struct Case
    {
        bool over;
        juce::Point<int> to;
        bool starts;
    };
    const Case cases[] = {{true, {200, 0}, false},  // far, but still over the pad
                          {false, {100, 0}, false}, // exactly 100
                          {false, {101, 0}, true},
                          {false, {71, 71}, false}, // 100.4 rounds to 100
                          {false, {72, 72}, true}};
    for (const auto& c : cases)
        EXPECT_EQ (startsExternalDrag (c.over, {0, 0}, c.to), c.starts) << c.to.toString();
}

TEST (SamplerViewMaths, PadsFillAGridAndTheContainerGrowsWhenTheyDoNotFit)
{
    // Five pads on one row of a 510 x 120 container: 100-wide columns, rows of 100.
    auto grid = layOutPads (5, 1, 510, 120);
    ASSERT_EQ (grid.pads.size(), 5u);
    EXPECT_EQ (grid.pads[0], juce::Rectangle<int> (5, 15, 100, 100));
    EXPECT_EQ (grid.pads[4], juce::Rectangle<int> (405, 15, 100, 100));
    EXPECT_EQ (grid.neededSize, juce::Point<int> (510, 120)) << "everything fits";

    // Too narrow: columns keep 25 px and the container grows to hold the last pad.
    grid = layOutPads (5, 1, 100, 50);
    EXPECT_EQ (grid.pads[4], juce::Rectangle<int> (105, 15, 25, 30));
    EXPECT_EQ (grid.neededSize, juce::Point<int> (135, 50));

    // Two rows of two; the fifth pad starts a third row.
    grid = layOutPads (5, 2, 210, 220);
    EXPECT_EQ (grid.pads[2], juce::Rectangle<int> (5, 115, 100, 100));
    EXPECT_EQ (grid.pads[4], juce::Rectangle<int> (5, 215, 100, 100));
    EXPECT_EQ (grid.neededSize, juce::Point<int> (110, 320));

    grid = layOutPads (0, 1, 300, 80);
    EXPECT_TRUE (grid.pads.empty());
    EXPECT_EQ (grid.neededSize, juce::Point<int> (300, 80)) << "no pads keep the size";
}

TEST (SamplerViewMaths, SilhouettePositionsSpanABeatAndWrapOnlyInsideALoadedLoop)
{
    // A beat of 1000 samples over a 100-px pad, centred on the render position.
    EXPECT_EQ (levelPosition (5000.0, 1000.0, 0.0f, 100, false, 8000), 4500);
    EXPECT_EQ (levelPosition (5000.0, 1000.0, 50.0f, 100, false, 8000), 5000);
    EXPECT_EQ (levelPosition (5000.0, 1000.0, 100.0f, 100, false, 8000), 5500);

    // Before the start of a loop the silhouette continues from its end, and past the end from its start.
    EXPECT_EQ (levelPosition (100.0, 1000.0, 0.0f, 100, true, 8000), 7600);
    EXPECT_EQ (levelPosition (7900.0, 1000.0, 100.0f, 100, true, 8000), 400);
    EXPECT_EQ (levelPosition (100.0, 1000.0, 0.0f, 100, false, 8000), -400) << "a one-shot does not wrap";
    EXPECT_EQ (levelPosition (100.0, 1000.0, 0.0f, 100, true, 0), -400) << "a clip still loading does not wrap";
}

TEST (SamplerViewMaths, LevelsMapToHeightsOnASixtyDecibelScale)
{
    EXPECT_FLOAT_EQ (levelToHeight (1.0f), 1.0f);
    EXPECT_FLOAT_EQ (levelToHeight (2.0f), 1.0f);
    EXPECT_NEAR (levelToHeight (0.1f), 2.0f / 3.0f, 1e-5f);
    EXPECT_FLOAT_EQ (levelToHeight (0.001f), 0.0f);
    EXPECT_FLOAT_EQ (levelToHeight (0.0f), 0.0f);
    EXPECT_FLOAT_EQ (levelToHeight (-0.5f), 0.0f);
}

TEST (SamplerViewMaths, TheTransportLaysOutAroundTheLaunchButton)
{
    const auto full = layOutTransport (300, 180);
    EXPECT_TRUE (full.waveformShown);
    EXPECT_EQ (full.waveform, juce::Rectangle<int> (0, 0, 300, 100));
    EXPECT_EQ (full.toggle, juce::Rectangle<int> (225, 134, 75, 36));
    EXPECT_EQ (full.launch, juce::Rectangle<int> (0, 120, 60, 60));
    EXPECT_EQ (full.play, juce::Rectangle<int> (60, 134, 20, 20));
    EXPECT_EQ (full.stop, juce::Rectangle<int> (80, 134, 20, 20));
    EXPECT_EQ (full.record, juce::Rectangle<int> (60, 154, 20, 20));
    EXPECT_EQ (full.stack, juce::Rectangle<int> (80, 154, 20, 20));

    const auto narrow = layOutTransport (99, 90);
    EXPECT_FALSE (narrow.waveformShown);
    EXPECT_FALSE (narrow.toggleMoved) << "the toggle keeps its place";
    EXPECT_EQ (narrow.launch, juce::Rectangle<int> (0, 60, 30, 30));
    EXPECT_EQ (narrow.stack, juce::Rectangle<int> (50, 82, 20, 20));
}

TEST (SamplerViewMaths, TheLaunchButtonBlinksWhileChangingOrWaiting)
{
    for (int state = 0; state <= 8; ++state)
        EXPECT_EQ (launchBlinks (state), state == 7 || state == 8) << state;

    // With a play head: odd whole beats are lit.
    EXPECT_FALSE (blinkPhaseOn (true, 0.5, 0, 0));
    EXPECT_TRUE (blinkPhaseOn (true, 1.2, 0, 0));
    EXPECT_FALSE (blinkPhaseOn (true, 2.0, 0, 0));
    // Without one: odd 300 ms periods since the blink began, also across the counter's wrap.
    EXPECT_FALSE (blinkPhaseOn (false, 0.0, 1299, 1000));
    EXPECT_TRUE (blinkPhaseOn (false, 0.0, 1300, 1000));
    EXPECT_TRUE (blinkPhaseOn (false, 0.0, 200, 0xFFFFFFFFu - 199));
}

TEST (SamplerViewMaths, RecordAndStackLightWhileIdleAndPlayWhilePlaying)
{
    struct Case
    {
        bool playing, recording;
        int state;
        TransportLights lights;
    };
    const Case cases[] = {{false, false, 1, {false, true, true, true}},
                          {true, false, 3, {true, false, true, true}},
                          {true, true, 5, {true, false, false, true}},
                          {true, false, 6, {true, false, true, false}},
                          {false, false, 6, {false, true, true, true}}};
    for (const auto& c : cases)
    {
        const auto l = transportLights (c.playing, c.recording, c.state);
        EXPECT_EQ (l.play, c.lights.play) << c.state;
        EXPECT_EQ (l.stop, c.lights.stop) << c.state;
        EXPECT_EQ (l.record, c.lights.record) << c.state;
        EXPECT_EQ (l.stack, c.lights.stack) << c.state;
    }
}

TEST (SamplerViewMaths, ThePlayModeCaptionKeepsAboveThePictureOfALowToggle)
{
    struct Case
    {
        int w, h;
        juce::Rectangle<int> box;
    };
    const Case cases[] = {
        {75, 36, {2, 0, 71, 16}}, // the module at its own size: the picture starts at 12 + 4
        {75, 60, {2, 0, 71, 20}}, // tall: the band the plain toggle always had
        {75, 21, {2, 0, 71, 11}}, // the lowest toggle with a legible band
        {71, 18, {}},             // the main editor at 600 x 200: the picture alone
        {3, 2, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ (playModeCaptionBox (c.w, c.h), c.box) << c.w << " x " << c.h;
}
