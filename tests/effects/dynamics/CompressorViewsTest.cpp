/*
 * Drives the compressor's editor and its two graphs with simulated mouse events and clicks, with a
 * real prepared compressor behind them. Data flows both ways: drags and clicks set parameters and
 * modes, while levels and history points left by the audio side are picked up when a graph is
 * rendered or updated. Where exact counts matter, points are pushed straight into the detector's
 * rings. Button actions and changes made outside the editor arrive through the message loop, so
 * those tests pump messages until the expected state shows.
 */
#include "effects/dynamics/CompressorProcessor.h"
#include "effects/dynamics/CompressorUI.h"
#include "effects/dynamics/DynamicsCurveGraph.h"
#include "effects/dynamics/HistoryGraph.h"
#include "tests/effects/dynamics/DynamicsTestSupport.h"
#include "tests/effects/filter_modulation/EditorTestSupport.h"
#include "tests/widgets/WidgetTestSupport.h"

namespace CompressorViewsTests
{
using namespace gravik::test;
using juce::Point;
using juce::Rectangle;

using C = CompressorProcessor;

/** Pushes values into a ring as the compressor's audio thread does. */
void pushPoints (SampleFifo& ring, int count, float value)
{
    for (int i = 0; i < count; ++i)
        ring.push (value);
}

/** Pushes the same count into the first channel's three history rings. */
void pushHistory (CompressorProcessor& compressor, int count, float inputDb, float gainDb)
{
    // The output value is input plus gain because all three are decibels. The rings get equal
    // counts since the history draws no more points than the shortest ring holds.
    auto& detector = compressor.getDetector();
    pushPoints (detector.getInputHistory (0), count, inputDb);
    pushPoints (detector.getGainHistory (0), count, gainDb);
    pushPoints (detector.getOutputHistory (0), count, inputDb + gainDb);
}

/** Clicks a button as the user does and waits for its action. */
void click (juce::Button& button, const std::function<bool()>& done)
{
    // triggerClick just posts a message, so the button's action has not run when it returns;
    // checking without pumping would read the old state.
    button.triggerClick();
    EXPECT_TRUE (pumpUntil (done)) << button.getButtonText();
}

int alphaAt (const juce::Image& image, Point<float> p)
{
    // Coordinates are cut to whole pixels and held inside the image, so a point on the right edge,
    // x = 200 in a width of 200, reads the last column.
    return image
        .getPixelAt (juce::jlimit (0, image.getWidth() - 1, (int) p.x),
                     juce::jlimit (0, image.getHeight() - 1, (int) p.y))
        .getAlpha();
}

class CompressorViewsTest : public EditorTest
{
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        compressor = std::make_unique<CompressorProcessor>();
        prepare (*compressor, rate, blockSize);
    }

    float plain (C::ParamIndex index) const { return compressor->getParam (index).getPlainValue(); }

    std::unique_ptr<CompressorProcessor> compressor;
};

//==============================================================================
TEST_F (CompressorViewsTest, CurveDragSetsThresholdUpAndRatioAcrossClampedToTheirRanges)
{
    DynamicsCurveGraph graph (*compressor);
    graph.setSize (200, 100);

    struct Case
    {
        Point<float> at;
        float thresholdDb, ratio;
    };
    // On this 200 by 100 graph the threshold is -48 * y / 100 and the ratio x / 200, so (50, 75)
    // gives -36 dB and 0.25. The last two points lie outside the graph and must stop at the ends
    // of the ranges.
    for (const auto& c : {Case{{100.0f, 50.0f}, -24.0f, 0.5f}, Case{{50.0f, 75.0f}, -36.0f, 0.25f},
                          Case{{0.0f, 0.0f}, 0.0f, 0.0f}, Case{{200.0f, 100.0f}, -48.0f, 1.0f},
                          Case{{-50.0f, -30.0f}, 0.0f, 0.0f}, Case{{400.0f, 300.0f}, -48.0f, 1.0f}})
    {
        graph.mouseDown (mouseAt (graph, c.at, c.at));
        graph.mouseUp (mouseAt (graph, c.at, c.at));
        EXPECT_NEAR (plain (C::thresholdParam), c.thresholdDb, 0.01f) << c.at.toString();
        EXPECT_NEAR (plain (C::ratioParam), c.ratio, 0.001f) << c.at.toString();
    }

    // A drag carries on from the press: to the top right corner is the highest threshold and ratio.
    graph.mouseDown (mouseAt (graph, {10.0f, 90.0f}, {10.0f, 90.0f}));
    // The first point is where the mouse is now, the second where it was pressed. One pixel short
    // of the corner gives -48 * 1 / 100 = -0.48 dB and 199 / 200 = 0.995.
    graph.mouseDrag (mouseAt (graph, {199.0f, 1.0f}, {10.0f, 90.0f}));
    EXPECT_NEAR (plain (C::thresholdParam), -0.48f, 0.01f);
    EXPECT_NEAR (plain (C::ratioParam), 0.995f, 0.001f);
    graph.mouseUp (mouseAt (graph, {199.0f, 1.0f}, {10.0f, 90.0f}));
}

TEST_F (CompressorViewsTest, CurveTrailMarksTheOperatingPointAndFadesInSilence)
{
    DynamicsCurveGraph graph (*compressor);
    graph.setSize (200, 200);
    const auto& trail = graph.getTrail();
    ASSERT_EQ (trail.getWidth(), 200);

    // Silence puts the point at -100 dB, outside the picture: the background fades away.
    run (*compressor, signals::dc (blockSize, 2, 0.0f));
    // The fade advances as the graph is drawn, so the loop renders frames instead of waiting for
    // time to pass.
    for (int i = 0; i < 40; ++i)
        render (graph);
    EXPECT_LT (alphaAt (trail, {100.0f, 100.0f}), 8);

    run (*compressor, sineAtRmsDb (1000.0, rate, (int) rate, -12.0));
    render (graph);
    const auto dB = [] (float level) { return 20.0f * std::log10 (level); };
    // The spot is worked out from the levels the compressor reports, because its curve may have
    // moved the output away from the input. The checks on x below tie trailPoint to fixed figures.
    const auto point = DynamicsCurveGraph::trailPoint (dB (compressor->getDetectorInputLevel()),
                                                       dB (compressor->getOutputLevel()), 48.0f, 200, 200);
    EXPECT_GT (alphaAt (trail, point), 100) << point.toString();
    EXPECT_LT (alphaAt (trail, point + Point<float> (20.0f, 20.0f)), 8);
    // The view spans 48 dB over 200 pixels, so -12 dB lies at 200 * 36 / 48 = 150, and anything
    // from 142 to 151 is accepted.
    EXPECT_LT (point.x, 200.0f * 36.0f / 48.0f + 1.0f) << "-12 dB lies a quarter from the right";
    EXPECT_GT (point.x, 200.0f * 36.0f / 48.0f - 8.0f);

    run (*compressor, signals::dc (blockSize, 2, 0.0f));
    for (int i = 0; i < 40; ++i)
        render (graph);
    EXPECT_LT (alphaAt (trail, point), 8) << "the point fades once the signal stops";
}

// The trail picture takes the size of the view unless the view gets too small. The bar lengths at
// the end follow 5 + 90 * |dB| / 48 in a height of 100, so -24 dB gives 5 + 45 = 50, and readings
// outside the range stop at 5 and 95.
TEST_F (CompressorViewsTest, CurveGraphGeometryStaysInsideTheView)
{
    DynamicsCurveGraph graph (*compressor);
    graph.setSize (120, 90);
    EXPECT_EQ (graph.getTrail().getBounds(), Rectangle<int> (120, 90));

    graph.setSize (20, 50); // too small to follow
    // The picture keeps its last usable size here and follows again at 40 by 30.
    EXPECT_EQ (graph.getTrail().getBounds(), Rectangle<int> (120, 90));
    graph.setSize (40, 30);
    EXPECT_EQ (graph.getTrail().getBounds(), Rectangle<int> (40, 30));

    // The envelope bar hangs from the top: 5 pixels at 0 dB, down to 5 above the bottom at the
    // threshold's floor, and never longer or shorter whatever the envelope reads.
    for (auto [db, height] : {std::pair{0.0f, 5.0f}, {-48.0f, 95.0f}, {-24.0f, 50.0f}, {-100.0f, 95.0f}, {12.0f, 5.0f}})
        EXPECT_FLOAT_EQ (DynamicsCurveGraph::envelopeBarHeight (db, 48.0f, 100), height) << db;
}

//==============================================================================
TEST_F (CompressorViewsTest, HistoryDrawsOnlyWhenTenPointsWaitAndTheSmallestCountOfTheRings)
{
    HistoryGraph history (*compressor);
    history.setSize (300, 120);

    // The rings start with 500 points each; a 300-wide history keeps the newest 300.
    EXPECT_EQ (history.update(), 300);
    // 300 points fill the history exactly, so the write index has gone once round and stands at 0
    // again.
    EXPECT_EQ (history.getWriteIndex(), 0);

    pushHistory (*compressor, 9, -20.0f, -3.0f);
    // Copies of a juce::Image share their pixels, so without createCopy the earlier picture would
    // change along with the present one and the comparison would prove nothing.
    const auto before = history.getPicture().createCopy();
    // Nine points are too few to draw, and they must stay in the rings: one more push brings the
    // count to ten, and the next update draws all ten.
    EXPECT_EQ (history.update(), 0);
    EXPECT_EQ (history.getWriteIndex(), 0);
    EXPECT_EQ (countColours (before, 64), countColours (history.getPicture(), 64));

    pushHistory (*compressor, 1, -20.0f, -3.0f);
    EXPECT_EQ (history.update(), 10);
    EXPECT_EQ (history.getWriteIndex(), 10);
    // Ten points written from index 0 fill slots 0 to 9, so the newest is in slot 9 while the
    // write index already stands at 10.
    EXPECT_FLOAT_EQ (history.getInputAt (9), -20.0f);
    EXPECT_FLOAT_EQ (history.getGainAt (9), -3.0f);

    // Rings that deliver different counts: only the smallest count is drawn.
    auto& detector = compressor->getDetector();
    pushPoints (detector.getInputHistory (0), 30, -10.0f);
    pushPoints (detector.getGainHistory (0), 20, -6.0f);
    pushPoints (detector.getOutputHistory (0), 25, -16.0f);
    // 30, 20 and 25 points wait, so for 20 of them input, gain and output are all known. The write
    // index moves from 10 to 30.
    EXPECT_EQ (history.update(), 20);
    EXPECT_EQ (history.getWriteIndex(), 30);
}

TEST_F (CompressorViewsTest, ShrinkingTheHistoryKeepsItsWriteIndexInsideItsRings)
{
    HistoryGraph history (*compressor);
    history.setSize (400, 120);
    // This update takes the prefilled points out of the way: the newest 400 fill the history and
    // leave the index at 0, so the 350 pushed next bring it to 350.
    history.update();
    pushHistory (*compressor, 350, -30.0f, 0.0f);
    history.update();
    ASSERT_EQ (history.getWriteIndex(), 350);

    // Slot 350 does not exist in a history of 100, so carrying on from the old index would write
    // past the end.
    history.setSize (100, 120);
    EXPECT_EQ (history.getHistoryLength(), 100);
    EXPECT_LT (history.getWriteIndex(), 100);

    pushHistory (*compressor, 150, -8.0f, -2.0f);
    // Of the 150 points waiting 100 fit, and the update reports the number drawn, not the number
    // pushed.
    EXPECT_EQ (history.update(), 100);
    EXPECT_LT (history.getWriteIndex(), 100);
    // The newest point is one slot behind the write index. Adding 99 instead of taking 1 away
    // keeps the sum from going negative: index 0 gives slot 99, index 50 gives slot 49.
    const auto newest = (history.getWriteIndex() + 99) % 100;
    EXPECT_FLOAT_EQ (history.getInputAt (newest), -8.0f);
    EXPECT_FLOAT_EQ (history.getGainAt (newest), -2.0f);

    history.setSize (20, 120); // too narrow: nothing changes
    EXPECT_EQ (history.getHistoryLength(), 100);
}

TEST_F (CompressorViewsTest, HistoryDragSetsTheThresholdAndTheZoomSetsTheRate)
{
    HistoryGraph history (*compressor);
    history.setSize (300, 100);

    // The height of 100 pixels spans 48 dB, so y = 25 means -12 dB. The second drag ends below the
    // graph at y = 180 and stops at -48.
    history.mouseDrag (mouseAt (history, {10.0f, 25.0f}, {10.0f, 50.0f}));
    EXPECT_NEAR (plain (C::thresholdParam), -12.0f, 0.01f);
    history.mouseDrag (mouseAt (history, {10.0f, 180.0f}, {10.0f, 50.0f}));
    EXPECT_NEAR (plain (C::thresholdParam), -48.0f, 0.01f);

    auto& zoom = history.getZoomButton();
    // The button is 22 pixels wide and keeps 3 from the right edge: 300 - 3 - 22 = 275.
    ASSERT_EQ (zoom.getBounds(), Rectangle<int> (275, 3, 22, 22));
    const Point<float> press (11.0f, 11.0f);

    struct Case
    {
        Point<float> offset;
        float rate;
    };
    // A pixel to the right or up adds 10 points per second: 30 to the right give 200 + 300 = 500,
    // while 5 left and 5 down give 200 - 50 - 50 = 100. The last two drags go far beyond the range
    // and stop at 100 and 2000.
    for (const auto& c : {Case{{30.0f, 0.0f}, 500.0f}, Case{{0.0f, -20.0f}, 400.0f}, Case{{-5.0f, 5.0f}, 100.0f},
                          Case{{-500.0f, 0.0f}, 100.0f}, Case{{500.0f, -500.0f}, 2000.0f}})
    {
        // The drag counts from the rate it finds at the press, so the rate goes back to 200 first;
        // otherwise the result of one case would shift the next.
        compressor->getDetector().setHistoryRate (200.0f);
        zoom.mouseDown (mouseAt (zoom, press, press));
        zoom.mouseDrag (mouseAt (zoom, press + c.offset, press));
        EXPECT_FLOAT_EQ (compressor->getDetector().getHistoryRate(), c.rate) << c.offset.toString();
    }
}

//==============================================================================
TEST_F (CompressorViewsTest, EditorLayoutIsFullCompactOrNoneBySize)
{
    using Kind = CompressorUI::Layout::Kind;

    // The rectangles pin the layout down to the pixel, and some depend on one another: the
    // automatic release button starts at 221 + 90 = 311, right under the release knob, and shares
    // its centre at x = 435.5. Moving the knob alone would part them.
    const auto full = CompressorUI::layoutFor (600, 500);
    ASSERT_EQ (full.kind, Kind::full);
    EXPECT_EQ (full.inputMeter, Rectangle<int> (10, 4, 40, 166));
    EXPECT_EQ (full.compress, Rectangle<int> (0, 224, 56, 15));
    EXPECT_EQ (full.up, Rectangle<int> (28, 258, 28, 15));
    EXPECT_EQ (full.history, Rectangle<int> (60, 0, 480, 331));
    EXPECT_EQ (full.threshold, Rectangle<int> (121, 221, 85, 90));
    EXPECT_EQ (full.release, Rectangle<int> (393, 221, 85, 90));
    EXPECT_EQ (full.autoRelease, Rectangle<int> (401, 311, 69, 17));
    EXPECT_EQ (full.stereoMode, Rectangle<int> (0, 403, 100, 15));
    EXPECT_EQ (full.sideS, Rectangle<int> (66, 437, 33, 15));
    EXPECT_EQ (full.eqChart, Rectangle<int> (119, 350, 177, 135));
    EXPECT_EQ (full.curve, Rectangle<int> (317, 350, 177, 135));
    EXPECT_EQ (full.soft, Rectangle<int> (498, 350, 34, 20));
    EXPECT_EQ (full.readGr, Rectangle<int> (498, 460, 102, 15));

    // The compact knobs are 45 by 50, so the column after x = 24 starts at 69 and the second row
    // at 50. The output meter takes the last 20 pixels of the width, from 230 on.
    const auto compact = CompressorUI::layoutFor (250, 100);
    ASSERT_EQ (compact.kind, Kind::compact);
    EXPECT_EQ (compact.threshold, Rectangle<int> (24, 0, 45, 50));
    EXPECT_EQ (compact.release, Rectangle<int> (69, 50, 45, 50));
    EXPECT_EQ (compact.outputMeter, Rectangle<int> (230, 0, 20, 100));
    EXPECT_TRUE (compact.curve.isEmpty());

    // 400 by 100 gets neither the full nor the compact layout; instead the result names 250 as the
    // width to shrink to. A width of 149 or a height of 99 gets no layout at all.
    EXPECT_EQ (CompressorUI::layoutFor (400, 100).kind, Kind::narrow);
    EXPECT_EQ (CompressorUI::layoutFor (400, 100).narrowedWidth, 250);
    EXPECT_EQ (CompressorUI::layoutFor (149, 500).kind, Kind::none);
    EXPECT_EQ (CompressorUI::layoutFor (600, 99).kind, Kind::none);

    // An editor given 400 x 100 narrows itself and shows the compact layout.
    CompressorUI editor (*compressor);
    // The editor changes its own size in answer to this call, so the bounds read next are the
    // narrowed ones, not those asked for.
    editor.setSize (400, 100);
    EXPECT_EQ (editor.getBounds(), Rectangle<int> (250, 100));
    EXPECT_EQ (editor.getHistoryView().getBounds(), compact.history);
    EXPECT_TRUE (editor.getCurveView().getBounds().isEmpty());
    renderToPng (editor, "compressor editor compact");
}

TEST_F (CompressorViewsTest, ModeButtonsPickTheFourModesKeepingTheOtherPairsChoice)
{
    CompressorUI editor (*compressor);
    ASSERT_EQ (compressor->getCompressorMode(), GainComputer::compressDownward);
    EXPECT_TRUE (editor.getCompressButton().getToggleState());
    EXPECT_TRUE (editor.getDownButton().getToggleState());

    struct Step
    {
        juce::Button* button;
        int mode;
    };
    // The order of the steps matters, since a click changes one half of the mode and starts from
    // what the last step left: Up turns compress downward into compress upward, Expand makes that
    // expand upward, and Down makes it expand downward.
    for (const auto& s : {Step{&editor.getUpButton(), GainComputer::compressUpward},
                          Step{&editor.getExpandButton(), GainComputer::expandUpward},
                          Step{&editor.getDownButton(), GainComputer::expandDownward},
                          Step{&editor.getCompressButton(), GainComputer::compressDownward},
                          Step{&editor.getCompressButton(), GainComputer::compressDownward}})
    {
        click (*s.button, [&] { return compressor->getCompressorMode() == s.mode; });
        // This comparison rests on the numbering of the modes, with the two compress modes ahead
        // of the two expand modes.
        const bool compress = s.mode <= GainComputer::compressUpward;
        const bool upward = s.mode == GainComputer::compressUpward || s.mode == GainComputer::expandUpward;
        EXPECT_EQ (editor.getCompressButton().getToggleState(), compress) << s.mode;
        EXPECT_EQ (editor.getExpandButton().getToggleState(), !compress) << s.mode;
        EXPECT_EQ (editor.getUpButton().getToggleState(), upward) << s.mode;
        EXPECT_EQ (editor.getDownButton().getToggleState(), !upward) << s.mode;
    }
}

TEST_F (CompressorViewsTest, StereoModeShowsTheRoutingAndTheRowsPickTheDetector)
{
    CompressorUI editor (*compressor);
    auto& link = editor.getSlider (C::stereoLinkParam);
    // The bytes are UTF-8 and need fromUTF8, because juce::String's plain char constructor expects
    // ASCII.
    const auto bullet = juce::String::fromUTF8 ("\xe2\x80\xa2");
    EXPECT_EQ (editor.getStereoModeButton().getButtonText(), "Left " + bullet + " Right");
    EXPECT_FALSE (editor.getRoutingButton (0, 0).isVisible());
    EXPECT_TRUE (link.isVisible());

    // The routing grid and the stereo link take turns: one is hidden while the other shows. Row 0
    // of the grid is the mid signal and row 1 the side; column 0 stands for the mid detector and
    // column 1 for the side detector.
    click (editor.getStereoModeButton(), [&] { return compressor->isMidSideMode(); });
    EXPECT_EQ (editor.getStereoModeButton().getButtonText(), "Mid " + bullet + " Side");
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 2; ++column)
            EXPECT_TRUE (editor.getRoutingButton (row, column).isVisible());
    EXPECT_FALSE (link.isVisible());
    EXPECT_TRUE (editor.getRoutingButton (0, 0).getToggleState()) << "mid compressed by the mid detector";
    EXPECT_FALSE (editor.getRoutingButton (1, 0).getToggleState()) << "side left alone";

    // The lit mid "M" off: the mid signal is no longer compressed; "S" then takes the side detector.
    click (editor.getRoutingButton (0, 0), [&] { return compressor->getMidRouting() == C::unchanged; });
    EXPECT_FALSE (editor.getRoutingButton (0, 0).getToggleState());
    // A click on an unlit button picks its detector, while a click on the lit one, as just above,
    // sets the row to unchanged.
    click (editor.getRoutingButton (0, 1), [&] { return compressor->getMidRouting() == C::sideDetector; });
    click (editor.getRoutingButton (1, 0), [&] { return compressor->getSideRouting() == C::midDetector; });
    EXPECT_TRUE (editor.getRoutingButton (1, 0).getToggleState());
    EXPECT_FALSE (editor.getRoutingButton (1, 1).getToggleState());

    click (editor.getStereoModeButton(), [&] { return !compressor->isMidSideMode(); });
    EXPECT_FALSE (editor.getRoutingButton (0, 1).isVisible());
    EXPECT_TRUE (link.isVisible());
}

TEST_F (CompressorViewsTest, ShaperAuditionAndInputControlsReachTheCompressor)
{
    CompressorUI editor (*compressor);
    auto& softClip = compressor->getParam (C::softClipParam);
    ASSERT_FALSE (softClip.isFlagSet());
    ASSERT_EQ (softClip.getPlainValue(), 0.0f);

    // The amount starts at 0, where the flag alone would change nothing to hear, so the first
    // click has to raise the amount as well as set the flag.
    click (editor.getShaperButton (0), [&] { return softClip.isFlagSet(); });
    EXPECT_FLOAT_EQ (softClip.getPlainValue(), 100.0f) << "switched on at its full amount";
    click (editor.getShaperButton (0), [&] { return !softClip.isFlagSet(); });
    EXPECT_FLOAT_EQ (softClip.getPlainValue(), 100.0f) << "switched off, the amount stays";
    EXPECT_FALSE (compressor->getParam (C::saturationParam).isFlagSet());

    click (editor.getAuditionButton(), [&] { return compressor->isListening(); });

    // The synchronous notification runs the selector's handler inside this call, so the parameter
    // can be read on the next line without pumping messages.
    editor.getInputSelector().setSelectedItemIndex (1, juce::sendNotificationSync);
    EXPECT_EQ (plain (C::sidechainParam), 1.0f);
    editor.getInputSelector().setSelectedItemIndex (0, juce::sendNotificationSync);
    EXPECT_EQ (plain (C::sidechainParam), 0.0f);
}

TEST_F (CompressorViewsTest, AutomaticReleaseAndTheEqualiserSwitchGreyOutTheirControls)
{
    CompressorUI editor (*compressor);
    auto& release = editor.getSlider (C::releaseParam);
    auto& freq = editor.getSlider (C::filterFreqParam);
    auto& res = editor.getSlider (C::filterResParam);
    ASSERT_TRUE (release.isEnabled());
    ASSERT_TRUE (freq.isEnabled());

    // Changed by the host, not the editor: the compressor's change message brings the editor along.
    compressor->getParam (C::autoReleaseParam).setValueNotifying (1.0f, true, 0.0);
    compressor->getParam (C::filterEnabledParam).setValueNotifying (0.0f, true, 0.0);
    // The knobs grey out when the change message is delivered, so the test waits for all three.
    // Attack must stay enabled, as automatic release replaces the release time alone.
    EXPECT_TRUE (pumpUntil ([&] { return !release.isEnabled() && !freq.isEnabled() && !res.isEnabled(); }));
    EXPECT_TRUE (editor.getSlider (C::attackParam).isEnabled());

    compressor->getParam (C::autoReleaseParam).setValueNotifying (0.0f, true, 0.0);
    EXPECT_TRUE (pumpUntil ([&] { return release.isEnabled(); }));
    // Bringing the release knob back must not wake the filter's knobs, whose own switch is still
    // off.
    EXPECT_FALSE (freq.isEnabled());
}

TEST_F (CompressorViewsTest, ReadOutsShowDecibelsWithSilenceAtMinusHundred)
{
    // The levels are linear: 0.5 is 20 * log10 (0.5) = -6.02 dB. 1e-7 would be -140 dB and is held
    // at -100, and the same text covers 0 and -1, which have no usable logarithm.
    for (auto [level, text] : {std::pair{0.0f, "-100.0"},
                               {-1.0f, "-100.0"},
                               {1.0f, "0.0"},
                               {0.5f, "-6.0"},
                               {1.0e-7f, "-100.0"},
                               {2.0f, "6.0"}})
        EXPECT_EQ (CompressorUI::RMSLabel::levelText (level), juce::String (text)) << level;
}

//==============================================================================
TEST_F (CompressorViewsTest, EditorRendersWhileABeatIsCompressed)
{
    setPlainCurve (*compressor, -30.0f, 0.7f, 0.4f);
    compressor->getParam (C::attackParam).setPlainValue (5.0f);
    compressor->getParam (C::releaseParam).setPlainValue (120.0f);
    compressor->getParam (C::postGainParam).setPlainValue (6.0f);
    compressor->getParam (C::filterEnabledParam).setPlainValue (1.0f);
    // At 400 points per second a 40 ms piece is worth 16 points, more than the ten the history
    // waits for; at 200 it would be 8, and some frames would draw nothing new.
    compressor->getDetector().setHistoryRate (400.0f);

    CompressorUI editor (*compressor);
    ASSERT_EQ (editor.getBounds(), Rectangle<int> (600, 500));

    // The graphs draw what the audio thread left between frames, as every 40 ms in the program.
    playInPieces (*compressor, clubBeat (rate, 4.0), (int) (rate * 0.04), [&] { render (editor); });
    pumpMessages (1200); // the knobs' value labels go back to the names
    renderToPng (editor, "compressor editor");

    // Without this check the picture could be written from a compressor that did nothing, and the
    // test would still pass.
    EXPECT_GT (compressor->getGainReductionDb (0), 0.5f) << "the beat is being compressed";

    compressor->setMidSideMode (true);
    compressor->setCompressorMode (GainComputer::expandDownward);
    // The editor is brought up to date directly, so the second picture does not depend on a change
    // message having been delivered.
    editor.updateFromProcessor();
    playInPieces (*compressor, clubBeat (rate, 1.0, 0.3f), (int) (rate * 0.04), [&] { render (editor); });
    renderToPng (editor, "compressor editor mid side expanding");
}

} // namespace CompressorViewsTests
