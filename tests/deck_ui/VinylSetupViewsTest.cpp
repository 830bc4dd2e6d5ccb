/*
 * Tests the views used to set up a deck's timecode input: the layout with its meter and filter
 * controls, the speed graph and the debug trace. Geometry and shapes are checked through functions
 * that take plain numbers, so most of them need no deck. The fixture plays a generated timecode
 * signal through the deck so that the views have decoded speeds to draw. The last test deletes the
 * deck under living views, then paints and clicks them.
 */
#include "deck_ui/TT_FreqGraph.h"
#include "deck_ui/TurntableDebugView.h"
#include "deck_ui/VinylInAudioLevel.h"
#include "deck_ui/VinylSetupLayout.h"
#include "tests/deck_ui/DeckViewFixture.h"
#include "tests/support/ViewRender.h"
#include "tests/turntable/TimecodeSignalGenerator.h"

using namespace gravik::test;

namespace VinylSetupViewsTests
{
TEST (VinylSetupGeometry, ChildrenAtTheSizeThePanelGivesIt)
{
    // The vinyl control panel gives the layout 492 x 245.
    const auto g = VinylSetupLayout::layout (492, 245);
    EXPECT_EQ (g.inputMeter, juce::Rectangle<int> (246, 10, 30, 175));
    EXPECT_EQ (g.gain, juce::Rectangle<int> (280, 0, 50, 58));
    EXPECT_EQ (g.cutoff, juce::Rectangle<int> (280, 60, 50, 58));
    // The square takes 492 - 342 = 150 pixels, and the graph below it ends at 150 + 65 = 215,
    // which is 245 - 30.
    EXPECT_EQ (g.platter, juce::Rectangle<int> (342, 0, 150, 150)) << "a square on the right edge";
    EXPECT_EQ (g.speedGraph, juce::Rectangle<int> (342, 150, 150, 65)) << "down to 30 pixels above the bottom";
    // The bottom row: q = a quarter of the platter.
    EXPECT_EQ (g.noiseFilter, juce::Rectangle<int> (16, 215, 74, 20));
    EXPECT_EQ (g.sharpness, juce::Rectangle<int> (91, 195, 55, 50));
    // A quarter of 150 is 37.5, used as 37: the button is two quarters wide, 74, so freq starts at
    // 342 + 74 = 416 and bandwidth at 453.
    EXPECT_EQ (g.controlFilter, juce::Rectangle<int> (342, 215, 74, 20));
    EXPECT_EQ (g.freq, juce::Rectangle<int> (416, 195, 37, 50));
    EXPECT_EQ (g.bandwidth, juce::Rectangle<int> (453, 195, 37, 50));

    // Too small a layout never gives a negative size.
    const auto tiny = VinylSetupLayout::layout (100, 40);
    EXPECT_GE (tiny.speedGraph.getHeight(), 0);
}

TEST (VinylMeterScale, TheGateLineFollowsCutoff)
{
    struct Case
    {
        // y grows downwards and is linear in decibels over the meter's 80 dB: -20 dB gives 20 / 80
        // * 200 = 50. Values outside -80 to 0 stop at the edges.
        float cutoffDb, y;
    };
    const Case cases[] = {
        {-80.0f, 200.0f},                                      // the bottom
        {-20.0f, 50.0f},                                       // a quarter from the top
        {0.0f, 0.0f},     {-40.0f, 100.0f}, {-120.0f, 200.0f}, // clamped inside the meter
        {12.0f, 0.0f},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (VinylInAudioLevel::gateLineY (c.cutoffDb, 200), c.y) << c.cutoffDb;
}

TEST (SpeedHistoryGraph, ForwardPlayIsABandAboveTheMiddle)
{
    EXPECT_TRUE (TT_FreqGraph::shapeFor ({}).path.isEmpty()) << "nothing is drawn without a history";

    // A deck playing at normal speed: the band lies at -1, inside an area that always spans -1.5..1.5.
    const auto steady = TT_FreqGraph::shapeFor (std::vector<float> (100, 1.0f));
    // One unit of width lies between neighbouring values, so 100 values span 99. Speeds are
    // negated, because y grows downwards and forward play should lie on top.
    EXPECT_EQ (steady.area, juce::Rectangle<float> (0.0f, -1.5f, 99.0f, 3.0f));
    EXPECT_FLOAT_EQ (steady.path.getBounds().getY(), -1.0f);
    EXPECT_FLOAT_EQ (steady.path.getBounds().getBottom(), 0.0f) << "closed back along zero";
    const auto shown = juce::RectanglePlacement (juce::RectanglePlacement::stretchToFit)
                           .getTransformToFit (steady.area, {0.0f, 0.0f, 150.0f, 60.0f});
    auto bandTop = -1.0f, x = 0.0f;
    shown.transformPoint (x, bandTop);
    // The stretch maps 3 units to 60 pixels, and -1 lies 0.5 below the top edge at -1.5: 0.5 / 3 *
    // 60 = 10.
    EXPECT_FLOAT_EQ (bandTop, 10.0f) << "a sixth of the height: above the middle line";

    // A fast scratch widens the area; a non-finite value draws as standing.
    const auto scratch = TT_FreqGraph::shapeFor ({0.0f, 3.0f, -2.0f, std::numeric_limits<float>::quiet_NaN()});
    // Speed 3 moves the top to -3 and speed -2 the bottom to 2, a height of 5. The NaN is taken as
    // 0 and leaves the area finite.
    EXPECT_EQ (scratch.area, juce::Rectangle<float> (0.0f, -3.0f, 3.0f, 5.0f));
}

TEST (DebugTrace, RebuiltOnlyWhenTheValuesMove)
{
    // No deck is needed, as the values are passed straight to rebuildTrace.
    TurntableDebugView view (nullptr);
    EXPECT_FALSE (view.rebuildTrace ({}));
    EXPECT_FALSE (view.rebuildTrace (std::vector<float> (50, 1.0f))) << "a flat input keeps the last trace";
    EXPECT_TRUE (view.getTrace().isEmpty());

    EXPECT_TRUE (view.rebuildTrace ({0.5f, 0.6f, 0.55f}));
    EXPECT_EQ (view.getTraceArea(), juce::Rectangle<float> (0.0f, -1.0f, 2.0f, 2.0f)) << "always spans -1..1";
    // These values spread by only 0.05, where the 0.1 before was enough for a rebuild. The width
    // of 2 below still belongs to the three earlier values.
    EXPECT_FALSE (view.rebuildTrace ({0.5f, 0.55f}));
    EXPECT_EQ (view.getTrace().getBounds().getWidth(), 2.0f) << "the old trace stays";

    EXPECT_TRUE (view.rebuildTrace ({-2.0f, 0.0f, 1.5f, 0.0f}));
    // The area runs from the lowest value, -2, to the highest, 1.5. Unlike in the speed graph the
    // sign is kept, so the top edge is the minimum.
    EXPECT_EQ (view.getTraceArea(), juce::Rectangle<float> (0.0f, -2.0f, 3.0f, 3.5f));

    EXPECT_EQ (view.getBounds(), juce::Rectangle<int> (10, 10, 700, 300));
    EXPECT_TRUE (view.isAlwaysOnTop());
    EXPECT_TRUE (view.isOpaque());
}

/** A deck whose timecode input decodes a record on the block's first pair. */
class VinylSetupViews : public DeckViewFixture
{
protected:
    // Feeds the deck block by block, as a host would, until the given time is covered. Whole
    // blocks are run, so the last one may go past the end.
    void playRecord (const TimecodeSignalGenerator::Profile& speed, double seconds)
    {
        auto& input = deck->getVinylAdaptor();
        input.setVinylType (2);
        input.setEnabled (true);
        input.setChannel (0);

        // The carrier must be that of the vinyl type set above, 2, for the decoder to recognise
        // the signal.
        TimecodeSignalGenerator record (sampleRate(), TimecodeSignalGenerator::carrierFor (2));
        record.setSpeed (speed);
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        for (int done = 0; done < (int) (seconds * sampleRate()); done += blockSize)
        {
            // The same buffer serves each round, so what the last block left in it is removed
            // before the record is written.
            buffer.clear();
            record.render (buffer, 0, blockSize, 0);
            runInto (buffer, midi);
        }
        dispatch();
    }
};

TEST_F (VinylSetupViews, TheLayoutTunesItsDecksTimecodeInput)
{
    VinylSetupLayout layout (*deck);
    layout.setSize (492, 245);
    auto& input = deck->getVinylAdaptor();

    EXPECT_EQ (layout.getNoiseFilterButton().getToggleState(), input.getUseNoiseFilter());
    EXPECT_EQ (layout.getControlFilterButton().getToggleState(), input.getUseControlFilter());
    layout.getNoiseFilterButton().triggerClick();
    layout.getControlFilterButton().triggerClick();
    // Both clicks are only posted until here. One click each must end at off, so both filters are
    // expected to be on in a new deck.
    dispatch();
    EXPECT_FALSE (input.getUseNoiseFilter());
    EXPECT_FALSE (input.getUseControlFilter());

    EXPECT_EQ (layout.getInputMeter().getName(), "In");
    EXPECT_EQ (layout.getInputMeter().getDbRange(), juce::Range<float> (-80.0f, 0.0f));
    ASSERT_NE (layout.getInputMeter().getSlider(), nullptr) << "the meter carries the strip's Volume";
    EXPECT_EQ (layout.getGainSlider().getName(), "Gain");
    // Both start at the opposite of the expected answer, so a call that left them untouched would
    // fail.
    bool self = true, children = false;
    layout.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self) << "clicks go through to the panel below";
    EXPECT_TRUE (children);
}

TEST_F (VinylSetupViews, ViewsRenderWhileARecordPlays)
{
    playTrack();
    // Each pair is a time in seconds and a speed; the negative speeds play the record backwards,
    // as a scratch does.
    playRecord ({{0.0, 1.0}, {0.5, 1.0}, {0.8, -0.6}, {1.1, 0.3}, {1.3, 1.0}, {1.4, -0.5}, {1.5, 0.8}}, 1.5);
    // Asserted first, since views drawn without decoded speeds would show nothing of the record.
    ASSERT_GT (deck->getVinylAdaptor().getDecodedTrace().size(), 100) << "the record was decoded";

    VinylSetupLayout layout (*deck);
    layout.setSize (492, 245);
    renderToPng (layout, "vinyl_setup_layout");

    TT_FreqGraph graph (deck);
    graph.setSize (150, 65);
    renderToPng (graph, "speed_history_graph");

    TurntableDebugView debug (deck);
    renderToPng (debug, "turntable_debug_view");
    EXPECT_FALSE (debug.getTrace().isEmpty()) << "the decoded speeds are traced";
}

TEST_F (VinylSetupViews, ViewsTurnInertWhenTheirDeckGoes)
{
    auto doomed = std::make_unique<Turntable> (nullptr);
    doomed->prepare (sampleRate(), blockSize);
    auto layout = std::make_unique<VinylSetupLayout> (*doomed);
    layout->setSize (492, 245);
    TT_FreqGraph graph (doomed.get());
    graph.setSize (150, 65);
    TurntableDebugView debug (doomed.get());

    // From here on the three views outlive their deck, and their destructors also run without it.
    doomed.reset();

    // Painting after the deck went reads nothing of it (the sanitizer would catch a read).
    juce::Image image (juce::Image::ARGB, 492, 245, true);
    juce::Graphics g (image);
    layout->paintEntireComponent (g, true);
    graph.paintEntireComponent (g, true);
    debug.paintEntireComponent (g, true);
    // The click reaches the button's handler in dispatch, when there is no timecode input left to
    // switch.
    layout->getNoiseFilterButton().triggerClick();
    dispatch();
    layout.reset();
}
} // namespace VinylSetupViewsTests
