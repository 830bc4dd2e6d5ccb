/*
 * Feeds an envelope follower's graph by hand, without audio: values go into the processor's level
 * and envelope rings, the graph pulls them into its history, and the tests read that back. Mouse
 * events go straight to the graph's handlers, with the result read from the threshold parameter.
 * The last test checks how the editor divides its area. A push has to be followed by pullHistory()
 * before the history is read.
 */
#include "effects/filter_modulation/EnvFollowerUI.h"
#include "effects/filter_modulation/EnvFollowerProcessor.h"
#include "tests/effects/filter_modulation/ModulationEditorTestSupport.h"
#include "tests/widgets/WidgetTestSupport.h"

namespace EnvFollowerUITests
{
using namespace gravik::test;
using juce::Rectangle;
using E = EnvFollowerProcessor;

class EnvFollowerUITest : public ModulationEditorTest
{
};

TEST_F (EnvFollowerUITest, HistoryTakesTheRingsOldestFirstAndStandsStillWhenTheyAreEmpty)
{
    EnvFollowerProcessor follower;
    EnvGraph graph (&follower, nullptr);
    graph.setSize (300, 150);

    for (int i = 0; i < 5; ++i)
    {
        // The rings get values on different scales, -30 and 0.6 for i = 3, so mixing them up would
        // fail the checks below.
        follower.levelRing.push (-10.0f * (float) i);
        follower.envelopeRing.push (0.2f * (float) i);
    }
    graph.pullHistory();
    EXPECT_EQ (graph.getLevelWriteIndex(), 5);
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ (graph.getLevels()[(size_t) i], -10.0f * (float) i);
        EXPECT_EQ (graph.getEnvelope()[(size_t) i], 0.2f * (float) i);
    }

    // auto makes a copy here, so the comparison after the second pull is against the old values.
    const auto levels = graph.getLevels();
    const auto before = render (graph);
    graph.pullHistory();
    EXPECT_EQ (graph.getLevels(), levels) << "empty rings leave the history";
    EXPECT_EQ (graph.getLevelWriteIndex(), 5);
    const auto after = render (graph);
    EXPECT_GT (countColours (after, 8), 2) << "the stored values are still drawn";

    // More than the history holds: the write index wraps.
    for (int i = 0; i < 400; ++i)
        follower.levelRing.push (-1.0f);
    graph.pullHistory();
    // 300 writes bring the index back to its start, (5 + 300) mod 300 = 5; writing all 400 would
    // leave it at 105.
    EXPECT_EQ (graph.getLevelWriteIndex(), 5) << "the newest 300 of 400 went once round";
    for (auto level : graph.getLevels())
        EXPECT_EQ (level, -1.0f);
}

TEST_F (EnvFollowerUITest, ThresholdIsMinus100WithoutAParameterAndClicksSetItFromTheTop)
{
    EnvFollowerProcessor follower;
    const auto before = describeProcessor (follower);
    EnvGraph own (&follower, nullptr);
    own.setSize (200, 100);
    EXPECT_EQ (own.thresholdFloor(), -100.0f);
    own.mouseDown (mouseAt (own, {50.0f, 10.0f}, {50.0f, 10.0f}));
    own.mouseDrag (mouseAt (own, {50.0f, 60.0f}, {50.0f, 10.0f}));
    own.mouseUp (mouseAt (own, {50.0f, 60.0f}, {50.0f, 10.0f}));
    EXPECT_EQ (describeProcessor (follower), before) << "without a threshold clicks do nothing";

    auto& threshold = follower.getParam (E::thresholdParam);
    EnvGraph bound (&follower, &threshold);
    bound.setSize (200, 100);
    bound.mouseDown (mouseAt (bound, {50.0f, 25.0f}, {50.0f, 25.0f}));
    // Height counts from the top: y = 25 of 100 gives 1 - 25 / 100 = 0.75.
    EXPECT_NEAR (threshold.getValue(), 0.75f, 1e-4f);
    bound.mouseDrag (mouseAt (bound, {50.0f, 140.0f}, {50.0f, 25.0f}));
    EXPECT_EQ (threshold.getValue(), 0.0f) << "below the graph: the lowest";
    bound.mouseUp (mouseAt (bound, {50.0f, 140.0f}, {50.0f, 25.0f}));

    threshold.setPlainValue (-40.0f);
    // The floor lies 15 below the threshold: -40 - 15 = -55 and -6 - 15 = -21.
    EXPECT_EQ (bound.thresholdFloor(), -55.0f);
    threshold.setPlainValue (-6.0f);
    EXPECT_EQ (bound.thresholdFloor(), -21.0f);
}

TEST_F (EnvFollowerUITest, EditorPutsTheGraphOverHalfAndOneKnobPerParameterBelow)
{
    EnvFollowerProcessor follower;
    EnvFollowerUI editor (follower);
    editor.setSize (400, 200);
    ASSERT_EQ (editor.getNumSliders(), E::numParams);
    EXPECT_EQ (editor.getGraph().getBounds(), Rectangle<int> (0, 0, 400, 100));
    EXPECT_EQ (editor.getSlider (0).getBounds(), Rectangle<int> (0, 100, 50, 100));
    // Each knob is 50 wide, so knob 7 starts at 7 * 50 = 350 and ends at the right edge.
    EXPECT_EQ (editor.getSlider (7).getBounds(), Rectangle<int> (350, 100, 50, 100));
    EXPECT_EQ (editor.getSlider (E::thresholdParam).getMidiParam(), &follower.getParam (E::thresholdParam));
}
} // namespace EnvFollowerUITests
