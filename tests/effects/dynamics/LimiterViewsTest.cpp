/*
 * Checks the limiter's editor and its graph: when the graph repaints, where the knobs sit, and how
 * levels travel from the processor's rings into the picture. Rendering is not a passive look: it
 * takes new levels out of the rings and into the graph's own record, so the number and order of
 * render calls matter. Clicks, timers and window paints arrive through the message loop, which a
 * test must pump before it checks their outcome.
 */
#include "effects/dynamics/LimiterGraph.h"
#include "effects/dynamics/LimiterProcessor.h"
#include "effects/dynamics/LimiterUI.h"
#include "look/Palette.h"
#include "tests/effects/filter_modulation/EditorTestSupport.h"
#include "tests/support/IgnoreXErrors.h"
#include "tests/widgets/WidgetTestSupport.h"

namespace LimiterViewsTests
{
using namespace gravik::test;
using juce::Rectangle;

/** A limiter graph that counts its paints. */
struct CountingGraph : LimiterGraph
{
    using LimiterGraph::LimiterGraph;

    void paint (juce::Graphics& g) override
    {
        ++paints;
        LimiterGraph::paint (g);
    }

    int paints = 0;
};

bool samePixels (const juce::Image& a, const juce::Image& b)
{
    // Sizes are compared first, so that the loops read only pixels both images have.
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

class LimiterViewsTest : public EditorTest
{
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        limiter = std::make_unique<LimiterProcessor>();
        prepare (*limiter, rate, blockSize);
    }

    std::unique_ptr<LimiterProcessor> limiter;
};

TEST_F (LimiterViewsTest, GraphRepaintsOnlyWhileTheTransportPlays)
{
    ignoreXErrors();
    juce::Component window;
    window.setSize (300, 200);
    // Declared after the window, so it is destroyed first, while its parent still exists.
    CountingGraph graph (*limiter);
    graph.setBounds (window.getLocalBounds());
    window.addAndMakeVisible (graph);
    window.addToDesktop (0);
    window.setVisible (true);

    ASSERT_TRUE (pumpUntil ([&] { return graph.paints > 0 && graph.isTimerRunning(); }));
    EXPECT_TRUE (pumpUntil ([&, start = graph.paints] { return graph.paints > start + 2; }))
        << "it follows the audio while the transport plays";

    setTransport (false);
    // Three intervals let repaints already under way finish before the count is taken; the ten
    // that follow give the timer ample chance to cause another.
    pumpMessages (3 * LimiterGraph::intervalMs);
    const auto stopped = graph.paints;
    pumpMessages (10 * LimiterGraph::intervalMs);
    EXPECT_EQ (graph.paints, stopped) << "a stopped transport leaves the picture as it is";

    setTransport (true);
    EXPECT_TRUE (pumpUntil ([&] { return graph.paints > stopped; }));
}

TEST_F (LimiterViewsTest, KnobsSitInThreeStageRowsWithTheGainsWhereTheSignalEntersAndLeaves)
{
    LimiterUI editor (*limiter);
    ASSERT_EQ (editor.getBounds(), Rectangle<int> (650, 350));
    auto& controls = editor.getControls();
    EXPECT_EQ (controls.getBounds(), Rectangle<int> (433, 10, 206, 340));
    EXPECT_EQ (editor.getGraph().getBounds(), Rectangle<int> (20, 10, 620, 330));

    struct Case
    {
        int parameter;
        Rectangle<int> bounds;
        int stage;
    };
    // Bounds are relative to the controls panel and match a grid of four by three cells, 206 / 4 =
    // 51.5 by 340 / 3 = 113.3 pixels, with fractions dropped: 10 + 3 x 51.5 = 164.5 gives 164. The
    // last number is the row and colour, in the order comp, exp, gate, which differs from the
    // order of processing.
    for (const auto& c : {Case{LimiterProcessor::compThresholdParam, {10, 25, 40, 50}, 0},
                          Case{LimiterProcessor::expAttackParam, {113, 138, 40, 50}, 1},
                          Case{LimiterProcessor::gateReleaseParam, {164, 251, 40, 50}, 2}})
    {
        auto& knob = controls.getSlider (c.parameter);
        EXPECT_EQ (knob.getBounds(), c.bounds) << c.parameter;
        EXPECT_TRUE (knob.isForceRotary());
        EXPECT_LE (knob.getName().length(), 7) << "a caption that fits under the knob";
        EXPECT_EQ (knob.findColour (Palette::controlColourId), LimiterGraph::stageColour (c.stage)) << c.parameter;
    }

    auto& pre = controls.getSlider (LimiterProcessor::pregainParam);
    auto& post = controls.getSlider (LimiterProcessor::postGainParam);
    EXPECT_EQ (pre.getParentComponent(), &editor);
    EXPECT_TRUE (pre.isVisible());
    EXPECT_LE (pre.getRight(), editor.getGraph().getX());
    EXPECT_LE (post.getRight(), controls.getX());
    EXPECT_GT (post.getHeight(), 200);
}

TEST_F (LimiterViewsTest, TrailRedrawsTheSameFrameUntilNewLevelsArrive)
{
    LimiterGraph graph (*limiter);
    graph.setSize (300, 200);
    render (graph); // takes the rings' first points

    const auto first = render (graph);
    EXPECT_TRUE (samePixels (first, render (graph))) << "nothing new: no drift, no new points";

    // Levels are pushed straight into the rings without running audio, so the picture changes
    // because of them alone.
    for (auto* ring : LimiterGraph::ringsInTrailOrder (*limiter))
        for (int i = 0; i < 40; ++i)
            ring->push (-6.0f);
    EXPECT_FALSE (samePixels (first, render (graph)));
    EXPECT_EQ (LimiterGraph::cumulativeDrift (0), juce::Point<float> (1.0f, 1.0f));
}

TEST_F (LimiterViewsTest, BandViewKeepsTheNewestThreeHundredLevelsOfEachRing)
{
    LimiterGraph graph (*limiter);
    graph.setSize (300, 200);
    graph.getViewButton().triggerClick();
    // The click is delivered as a message, so the view has not switched yet when triggerClick
    // returns.
    ASSERT_TRUE (pumpUntil ([&] { return graph.isBandView(); }));
    render (graph);

    auto& compInput = *LimiterGraph::ringsInBandOrder (*limiter)[0];
    // The levels run from 0 down to -44.9. With 300 places the first 150 are overwritten, which
    // leaves -15.0 (k = 150) to -44.9 (k = 449).
    for (int k = 0; k < 450; ++k)
        compInput.push (-0.1f * (float) k);
    render (graph);

    // The write index marks the place to be filled next, which in a full history holds the oldest
    // level. The newest lies one place before it, reached as + 299 modulo 300 so that index 0
    // wraps to 299.
    const auto index = graph.getWriteIndex (0);
    EXPECT_FLOAT_EQ (graph.getHistoryValue (0, (index + 299) % 300), -44.9f) << "the newest";
    EXPECT_FLOAT_EQ (graph.getHistoryValue (0, index), -15.0f) << "the oldest kept";
    EXPECT_EQ (compInput.getNumReady(), 0);
}

TEST_F (LimiterViewsTest, EditorRendersWhileABeatIsLimited)
{
    limiter->getParam (LimiterProcessor::pregainParam).setPlainValue (8.0f);
    limiter->getParam (LimiterProcessor::compThresholdParam).setPlainValue (-20.0f);
    limiter->getParam (LimiterProcessor::gateThresholdParam).setPlainValue (-40.0f);
    limiter->getParam (LimiterProcessor::expThresholdParam).setPlainValue (-30.0f);

    LimiterUI editor (*limiter);
    // Each piece is 40 ms of audio, so levels reach the graph in small portions, as in a view
    // drawn 25 times a second.
    const auto piece = (int) (rate * 0.04);
    playInPieces (*limiter, clubBeat (rate, 3.0), piece, [&] { render (editor); });
    pumpMessages (1200);
    renderToPng (editor, "limiter editor");

    editor.getGraph().getViewButton().triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return editor.getGraph().isBandView(); }));
    playInPieces (*limiter, clubBeat (rate, 2.0), piece, [&] { render (editor); });
    renderToPng (editor, "limiter editor bands");
}

} // namespace LimiterViewsTests
