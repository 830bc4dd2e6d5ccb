/*
 * Tests the small views around the editor: tempo widget, load meter, busy overlay and crossfader
 * graph. The arithmetic behind each view is checked first through static functions or plain helper
 * objects, with tables of inputs and results. The views themselves are then driven with a replaced
 * clock, load source or busy state, and by calling update or rendering directly instead of waiting
 * for timers. Tempo tests share one play head through ProcessorServices, so a tempo set in the
 * widget is read back there, and the reverse.
 */
#include "core/CustomPlayHead.h"
#include "plugin_base/ProcessorServices.h"
#include "tests/plugin_base/TestProcessor.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/ViewRender.h"
#include "tests/widgets/WidgetTestSupport.h"
#include "widgets/CPU_Monitor.h"
#include "widgets/CrossfaderCurveGraph.h"
#include "widgets/MetronomeWidget.h"
#include "widgets/NotificationScreen.h"

#include <gtest/gtest.h>

#include <cmath>

namespace EditorChromeTests
{
using gravik::test::renderToPng;

/** A component that shows its children, so timers of views that run only while showing run. */
struct ShownHost : juce::Component
{
    explicit ShownHost (juce::Component& child, juce::Rectangle<int> bounds)
    {
        // Only the size of the given bounds counts: the host moves to (100, 100) and the child
        // fills it from its own origin.
        setBounds (bounds.withPosition (100, 100));
        child.setBounds (bounds.withZeroOrigin());
        addAndMakeVisible (child);
    }
};

// A missing tempo leaves the field unset, which differs from a tempo of 0: the beat display treats
// the two differently.
juce::AudioPlayHead::PositionInfo position (std::optional<double> bpm, double ppq)
{
    juce::AudioPlayHead::PositionInfo info;
    if (bpm.has_value())
        info.setBpm (*bpm);
    info.setPpqPosition (ppq);
    return info;
}

class EditorChrome : public gravik::test::WidgetTest
{
protected:
    CustomPlayHead& playHead() { return services->getPlayHead(); }
    // Holding the shared pointer keeps the services, and the play head that playHead() refers to,
    // alive for the whole test.
    std::shared_ptr<ProcessorServices> services = ProcessorServices::getShared();
};

//==============================================================================
TEST (TapTempo, PairsOfPressesGiveClampedTemposAndAStaleFirstPressExpires)
{
    struct Case
    {
        double intervalMs;
        float tempo;
    };
    // The tempo is 60000 / interval, held within 20 to 300: 500 ms gives 120, 100 ms gives 600 and
    // is cut to 300, 4000 ms gives 15 and is raised to 20. The 4000 ms pair completes because
    // press does not apply the time limit itself; only expire does.
    for (const auto& c : {Case{500.0, 120.0f}, Case{100.0, 300.0f}, Case{4000.0, 20.0f}, Case{1000.0, 60.0f}})
    {
        TapTempo taps;
        EXPECT_FALSE (taps.press (1000.0).has_value());
        const auto tempo = taps.press (1000.0 + c.intervalMs);
        ASSERT_TRUE (tempo.has_value());
        EXPECT_FLOAT_EQ (*tempo, c.tempo) << c.intervalMs;
        EXPECT_FALSE (taps.isPending()) << "a third press starts a new pair";
    }

    // Presses 4 s apart never complete: the first is forgotten at the tick after 2 s.
    TapTempo taps;
    // The limit is exclusive: a press at 0 is still pending at exactly 2000 ms and gone at 2001.
    // The press at 4000 therefore starts a new pair and returns no tempo.
    taps.press (0.0);
    EXPECT_FALSE (taps.expire (2000.0));
    EXPECT_TRUE (taps.expire (2001.0));
    EXPECT_FALSE (taps.press (4000.0).has_value());
    EXPECT_TRUE (taps.isPending());
}

TEST (TapTempo, TypedTextIsReadAsANumberAndClamped)
{
    // Text without a number ends at the lower limit of 20, just as a negative tempo does, so the
    // result is always a usable tempo.
    EXPECT_FLOAT_EQ (TapTempo::tempoFromText ("90.7"), 90.7f);
    EXPECT_FLOAT_EQ (TapTempo::tempoFromText ("abc"), 20.0f);
    EXPECT_FLOAT_EQ (TapTempo::tempoFromText ("999"), 300.0f);
    EXPECT_FLOAT_EQ (TapTempo::tempoFromText ("-5"), 20.0f);
}

TEST (MetronomeDisplay, LightsOneCellMorePerBeatOfTheBar)
{
    struct Case
    {
        std::optional<double> bpm;
        double ppq;
        int numerator, lit;
    };
    // The lit count is the whole beats into the bar plus one: 6.5 in a bar of 4 leaves 2.5, so 3
    // cells. Before the song start the results match rounding towards zero: -0.5 gives 0 + 1 = 1
    // and -1.5 gives -1 + 1 = 0. A tempo of 0 lights nothing, while an unknown tempo still shows
    // the beat.
    for (const auto& c :
         {Case{120.0, 6.5, 4, 3}, Case{120.0, 7.0, 6, 2}, Case{120.0, 0.0, 4, 1}, Case{120.0, 3.9, 4, 4},
          Case{0.0, 6.5, 4, 0}, Case{std::nullopt, 6.5, 4, 3}, Case{120.0, -1.5, 4, 0}, Case{120.0, -0.5, 4, 1}})
        EXPECT_EQ (MetronomeDisplay::litCells (position (c.bpm, c.ppq), c.numerator), c.lit)
            << c.ppq << "/" << c.numerator;
}

TEST_F (EditorChrome, TheTempoWidgetWritesTapsAndTypedTemposToTheSharedPlayHeadAndFollowsIt)
{
    MetronomeWidget widget;
    ShownHost host (widget, {0, 0, 130, 18});
    double nowMs = 10000.0;
    // The widget reads nowMs through this function, so the test sets the time between taps
    // exactly, however long the message loop takes.
    widget.setClockForTesting ([&] { return nowMs; });

    // triggerClick only posts the click, so the loop must be pumped until the widget has handled
    // it. Moving nowMs before that would change the time of the first tap.
    widget.getTapButton().triggerClick();
    ASSERT_TRUE (gravik::test::pumpUntil ([&] { return widget.isTapPending(); }));
    EXPECT_EQ (widget.getTapButton().findColour (juce::TextButton::buttonColourId), juce::Colour (0xffffd700));
    nowMs += 500.0;
    widget.getTapButton().triggerClick();
    ASSERT_TRUE (gravik::test::pumpUntil ([&] { return !widget.isTapPending(); }));
    EXPECT_DOUBLE_EQ (*playHead().getPositionInfo().getBpm(), 120.0);

    // The synchronous notification means the play head already has the tempo when setText returns.
    // The play head keeps 90.7, while the field drops the fraction at the next update.
    widget.getTempoField().setText ("90.7", juce::sendNotificationSync);
    EXPECT_FLOAT_EQ ((float) *playHead().getPositionInfo().getBpm(), 90.7f);
    widget.update();
    EXPECT_EQ (widget.getTempoField().getText(), "90");

    // A pending tap goes back to the plain colours when it expires.
    widget.getTapButton().triggerClick();
    ASSERT_TRUE (gravik::test::pumpUntil ([&] { return widget.isTapPending(); }));
    nowMs += 2500.0;
    widget.update();
    EXPECT_FALSE (widget.isTapPending());
    EXPECT_NE (widget.getTapButton().findColour (juce::TextButton::buttonColourId), juce::Colour (0xffffd700));

    playHead().setBpm (128.0f);
    widget.update();
    EXPECT_EQ (widget.getTempoField().getText(), "128");
    renderToPng (widget, "tempo_widget");
}

//==============================================================================
TEST (CPU_Monitor, RisesAtOnceAndFallsFivePercentOfTheGapPerPaint)
{
    // A higher load is taken over at once; a lower one closes 5% of the gap, so with a load of 0
    // the shown value goes 0.8, 0.8 * 0.95 = 0.76, 0.76 * 0.95 = 0.722.
    auto shown = CPU_Monitor::smooth (0.0f, 0.8f);
    EXPECT_FLOAT_EQ (shown, 0.8f);
    shown = CPU_Monitor::smooth (shown, 0.0f);
    EXPECT_FLOAT_EQ (shown, 0.76f);
    shown = CPU_Monitor::smooth (shown, 0.0f);
    EXPECT_FLOAT_EQ (shown, 0.722f);
    EXPECT_FLOAT_EQ (CPU_Monitor::smooth (0.5f, std::nanf ("")), 0.5f) << "NaN leaves the shown load";
}

TEST (CPU_Monitor, BarColourBlendsTowardsRedByTheCurrentLoadWithTheShownLoadAsAlpha)
{
    // With both loads at 0.6 the alpha is 0.6 * 255 = 153 and the share of red is (0.6 - 0.5) * 2
    // = 0.2. Alpha is set to 255 before comparing so that only the blend is tested.
    const auto at60 = CPU_Monitor::barColour (0.6f, 0.6f);
    EXPECT_EQ (at60.getAlpha(), 153);
    EXPECT_EQ (at60.withAlpha ((juce::uint8) 255),
               juce::Colour (0xff008000).interpolatedWith (juce::Colour (0xffff0000), 0.2f));

    // The first argument holds the bar at green here: at 0.4 even a second argument of 0.9 adds no
    // red.
    EXPECT_EQ (CPU_Monitor::barColour (0.4f, 0.9f).withAlpha ((juce::uint8) 255), juce::Colour (0xff008000))
        << "green while the shown load is at most a half";
    // A load above 1 is limited, so 1.5 still gives plain opaque red.
    EXPECT_EQ (CPU_Monitor::barColour (1.0f, 1.5f), juce::Colour (0xffff0000));
    EXPECT_EQ (CPU_Monitor::barColour (0.0f, 0.0f).getAlpha(), 0);

    // Setting the last argument lowers the brightness from 0.4 to 0.12, three tenths of it.
    const auto text = CPU_Monitor::textColour (at60, 0.6f, false);
    EXPECT_NEAR (text.getBrightness(), 0.4f, 0.01f);
    EXPECT_NEAR (CPU_Monitor::textColour (at60, 0.6f, true).getBrightness(), 0.12f, 0.01f);
}

TEST_F (EditorChrome, TheLoadMeterDrawsItsLoadAndOnlyItsBackgroundOnceItsProcessorHasGone)
{
    auto processor = std::make_unique<gravik::test::TestProcessor>();
    CPU_Monitor meter (processor.get());
    float load = 0.8f;
    meter.setLoadSourceForTesting ([&] { return load; });
    // The shown load moves when the meter paints, so it has to be rendered before getShownLoad can
    // return 0.8.
    renderToPng (meter, "load_meter_80");
    EXPECT_FLOAT_EQ (meter.getShownLoad(), 0.8f);

    CPU_Monitor orphan (processor.get());
    // The processor is destroyed while the meters that were given its pointer still exist.
    // Painting must notice this and draw no bar, which leaves a single colour in the picture and
    // the shown load at its initial 0.
    processor.reset();
    const auto image = gravik::test::render (orphan);
    EXPECT_EQ (gravik::test::countColours (image), 1) << "background only";
    EXPECT_FLOAT_EQ (orphan.getShownLoad(), 0.0f);
}

//==============================================================================
TEST (NotificationScreen, BoxMessageAndDownloadBarFollowTheOverlaysSizeAndState)
{
    // The box is half the overlay each way and centred: 300 x 150 gives 150 x 75 at x 75 and y
    // 37.5, rounded to 38. Large overlays stop at 210 x 90.
    EXPECT_EQ (NotificationScreen::boxFor (300, 150), juce::Rectangle<int> (75, 38, 150, 75));
    EXPECT_EQ (NotificationScreen::boxFor (1000, 700).getWidth(), 210);
    EXPECT_EQ (NotificationScreen::boxFor (1000, 700).getHeight(), 90);

    // The fill starts at 18 pixels and grows by 98 up to 116, so 50% gives 18 + 49 = 67.
    EXPECT_EQ (NotificationScreen::downloadFillWidth (50), 67);
    EXPECT_EQ (NotificationScreen::downloadFillWidth (0), 18);
    EXPECT_EQ (NotificationScreen::downloadFillWidth (100), 116);

    // The flags are added without clearing the earlier ones, which shows the precedence:
    // downloading over uploading over loading over the status text. The second argument is the
    // number of dots, and an idle state gives no text and no dots.
    NotificationScreen::BusyState state;
    EXPECT_EQ (NotificationScreen::messageFor (state, 2), "");
    state.statusText = "Scanning";
    EXPECT_EQ (NotificationScreen::messageFor (state, 2), "Scanning ..");
    state.loading = true;
    EXPECT_EQ (NotificationScreen::messageFor (state, 0), " Loading ");
    state.uploading = true;
    EXPECT_EQ (NotificationScreen::messageFor (state, 1), " Uploading .");
    state.downloading = true;
    EXPECT_EQ (NotificationScreen::messageFor (state, 3), " Downloading ...");
}

TEST_F (EditorChrome, TheOverlayShowsWhileBusyWithMovingDotsHidesWhenIdleAndTakesItsParentsSize)
{
    auto processor = std::make_unique<gravik::test::TestProcessor>();
    ProcessorStatus status;
    juce::Component parent;
    parent.setSize (300, 150);
    NotificationScreen overlay (processor.get(), &status);
    parent.addChildComponent (overlay);

    overlay.update();
    EXPECT_FALSE (overlay.isVisible()) << "an idle processor";
    EXPECT_EQ (overlay.getPhase(), 0) << "the dots stand still while hidden";

    // Each update while busy moves the dots one phase on, so the two calls below give 1 and then
    // 2.
    status.set ("Scanning presets", 40);
    overlay.update();
    EXPECT_TRUE (overlay.isVisible());
    EXPECT_EQ (overlay.getBounds(), parent.getLocalBounds());
    EXPECT_EQ (overlay.getPhase(), 1);
    overlay.update();
    EXPECT_EQ (overlay.getPhase(), 2);
    renderToPng (overlay, "busy_overlay_status");

    status.clear();
    overlay.update();
    EXPECT_FALSE (overlay.isVisible());

    overlay.setSourceForTesting (
        []
        {
            NotificationScreen::BusyState state;
            state.downloading = true;
            state.downloadPercent = 50;
            return state;
        });
    overlay.update();
    // No update follows the resize: the overlay takes its parent's new size straight away, not at
    // its next tick.
    parent.setSize (600, 300);
    EXPECT_EQ (overlay.getBounds(), parent.getLocalBounds());
    renderToPng (overlay, "busy_overlay_download");
}

TEST (ProcessorStatus, TextWrittenOnAnotherThreadIsReadWhole)
{
    ProcessorStatus status;
    std::atomic<bool> stop{false};
    std::thread writer (
        [&]
        {
            // The index goes in as the progress and soon passes 100, so the reader's check also
            // proves that the value is limited. Two texts of different length make a half-written
            // one show up.
            for (int i = 0; !stop.load(); ++i)
                status.set (i % 2 == 0 ? juce::String ("Exporting packs") : juce::String ("Refreshing every preset"),
                            i);
        });

    for (int i = 0; i < 20000; ++i)
    {
        const auto reading = status.read();
        // Empty text is allowed because the reader may come before the first write. A fatal
        // assertion would return here with the thread still joinable, and destroying such a
        // std::thread ends the program.
        EXPECT_TRUE (reading.text.isEmpty() || reading.text == "Exporting packs"
                     || reading.text == "Refreshing every preset");
        EXPECT_LE (reading.progress, 100);
    }
    stop = true;
    writer.join();
}

//==============================================================================
TEST (CrossfaderCurveGraph, DragsMapDistanceToCurveAndOffset)
{
    struct Case
    {
        juce::Point<int> down, now;
        std::optional<float> curve;
        float offset;
    };
    // Vertical distance / 50 gives the curve, up to 6, and horizontal distance / 500 the offset,
    // up to 1; direction does not matter. From (50, 50) to (0, 20) that is 30 / 50 = 0.6 and 50 /
    // 500 = 0.1. Vertical moves of 10 and 19 pixels give no curve at all, so the caller keeps its
    // old one.
    for (const auto& c : {Case{{50, 50}, {150, 60}, std::nullopt, 0.2f}, Case{{50, 50}, {50, 150}, 2.0f, 0.0f},
                          Case{{50, 50}, {0, 20}, 0.6f, 0.1f}, Case{{0, 0}, {900, 500}, 6.0f, 1.0f},
                          Case{{10, 40}, {10, 21}, std::nullopt, 0.0f}})
    {
        const auto change = CrossfaderCurveGraph::mapDrag (c.down, c.now);
        EXPECT_EQ (change.curve.has_value(), c.curve.has_value()) << c.now.toString();
        if (c.curve.has_value() && change.curve.has_value())
            EXPECT_FLOAT_EQ (*change.curve, *c.curve);
        EXPECT_FLOAT_EQ (change.offset, c.offset) << c.now.toString();
    }
}

TEST (CrossfaderCurveGraph, CurvesTouchTheTopOnlyAtTheirOwnEndsAndGoFlatAtFullOffset)
{
    const float w = 145.0f, h = 40.0f;
    // y grows downwards and is shifted by one pixel, so 1 is the top and h + 1 the bottom. Side 1
    // starts at the top on the left and side 2 mirrors it. The last argument is an exponent:
    // halfway with 2 gives 0.5 * 0.5 * 40 + 1 = 11.
    EXPECT_FLOAT_EQ (CrossfaderCurveGraph::curveY (1, 0.0f, w, h, 0.0f, 1.0f), 1.0f);
    EXPECT_FLOAT_EQ (CrossfaderCurveGraph::curveY (1, w, w, h, 0.0f, 1.0f), h + 1.0f);
    EXPECT_FLOAT_EQ (CrossfaderCurveGraph::curveY (2, w, w, h, 0.0f, 1.0f), 1.0f);
    EXPECT_FLOAT_EQ (CrossfaderCurveGraph::curveY (2, 0.0f, w, h, 0.0f, 1.0f), h + 1.0f);
    EXPECT_FLOAT_EQ (CrossfaderCurveGraph::curveY (1, w / 2, w, h, 0.0f, 2.0f), h * 0.25f + 1.0f);

    // The offset is in the same units as the width here. From one full width upwards both curves
    // stay at the top for every x, and a larger offset must not push them beyond it.
    for (float x = 0.0f; x <= w; x += 2.0f)
    {
        EXPECT_FLOAT_EQ (CrossfaderCurveGraph::curveY (1, x, w, h, w, 1.0f), 1.0f);
        EXPECT_FLOAT_EQ (CrossfaderCurveGraph::curveY (2, x, w, h, w * 1.5f, 1.0f), 1.0f);
    }
}

TEST_F (EditorChrome, DraggingTheGraphSetsTheLawAndInvertingSwapsColoursAndMirrorsTheHighlight)
{
    auto crossfade = gravik::test::makeParam ("Crossfade");
    auto curve = gravik::test::makeParam ("CrossfadeCurve", 0.0f, 6.0f);
    auto offset = gravik::test::makeParam ("CrossfadeOffset");
    crossfade->setPlainValue (0.25f);
    curve->setPlainValue (1.0f);

    CrossfaderCurveGraph graph (crossfade.get(), curve.get(), offset.get());
    graph.setSize (145, 40);
    renderToPng (graph, "crossfader_curve_graph");

    // The second point is where the button went down: 30 pixels vertically give 30 / 50 = 0.6 and
    // 50 horizontally give 50 / 500 = 0.1.
    graph.mouseDrag (gravik::test::mouseAt (graph, {60.0f, 35.0f}, {10.0f, 5.0f}));
    EXPECT_NEAR (curve->getPlainValue(), 0.6f, 1.0e-4f);
    EXPECT_NEAR (offset->getPlainValue(), 0.1f, 1.0e-4f);
    graph.mouseDrag (gravik::test::mouseAt (graph, {10.0f, 15.0f}, {10.0f, 5.0f}));
    EXPECT_NEAR (curve->getPlainValue(), 0.6f, 1.0e-4f) << "a drag within 20 pixels keeps the curve";
    EXPECT_NEAR (offset->getPlainValue(), 0.0f, 1.0e-4f) << "a purely vertical drag sets the offset to 0";

    const auto accent = graph.findColour (Palette::accentColourId);
    const auto plain = CrossfaderCurveGraph::sideColours (accent, false);
    const auto swapped = CrossfaderCurveGraph::sideColours (accent, true);
    EXPECT_EQ (plain.first, swapped.second);
    EXPECT_EQ (plain.second, swapped.first);
    EXPECT_NE (plain.first, plain.second);

    EXPECT_FLOAT_EQ (graph.getHighlightPosition(), 0.25f);
    // Inverting mirrors the highlight to 1 - 0.25 = 0.75.
    crossfade->setInverted (true);
    EXPECT_FLOAT_EQ (graph.getHighlightPosition(), 0.75f);
    renderToPng (graph, "crossfader_curve_graph_inverted");

    // A parameter that goes before the graph leaves it drawing defaults, not calling into it.
    crossfade.reset();
    // With the parameter destroyed the highlight falls back to the middle.
    EXPECT_FLOAT_EQ (graph.getHighlightPosition(), 0.5f);
    gravik::test::render (graph);
}
} // namespace EditorChromeTests
