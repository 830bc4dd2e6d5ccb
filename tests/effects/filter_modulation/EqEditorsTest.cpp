#include "effects/filter_modulation/DynAutoFilterUI.h"
#include "effects/filter_modulation/FilterDesignMenus.h"
#include "effects/filter_modulation/GraphicEQUI.h"
#include "effects/filter_modulation/MultiBandEQ_UI.h"
#include "effects/filter_modulation/ParaEQControls.h"
#include "look/StyleSheet.h"
#include "parameters/MidiParam.h"
#include "tests/effects/filter_modulation/EffectTestSupport.h"
#include "tests/support/IgnoreXErrors.h"
#include "tests/support/ViewRender.h"
#include "tests/widgets/WidgetTestSupport.h"

#include <cmath>

namespace EqEditorsTests
{

using namespace juce;
using namespace gravik::test;

/** The y of a curve's first point (its lowest frequency). */
float lowEndY (const Path& path)
{
    Path::Iterator it (path);
    return it.next() ? it.y1 : std::nanf ("");
}

/** Editors shown in a window on the test display (so their timers run), with the style sheet. */
class EqEditorsTest : public EffectTest
{
protected:
    void SetUp() override
    {
        EffectTest::SetUp();
        LookAndFeel::setDefaultLookAndFeel (&sheet);
        ignoreXErrors();
    }

    void TearDown() override
    {
        window.removeFromDesktop();
        window.removeAllChildren();
        LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    void show (Component& editor)
    {
        window.setSize (editor.getWidth(), editor.getHeight());
        window.addAndMakeVisible (editor);
        window.addToDesktop (0);
        window.setVisible (true);
    }

    /** Pink-ish noise with a tone through the prepared processor, as a test signal while a view looks. */
    void play (InternalPlugin& processor)
    {
        auto input = signals::noise (8192, 2, 0.2f);
        const auto tone = signals::sine (880.0, 44100.0, 8192, 2, 0.4f);
        for (int channel = 0; channel < 2; ++channel)
            input.addFrom (channel, 0, tone, channel, 0, 8192);
        run (processor, input, {512});
    }

    /** Lets a spectrum view brighten as it would over a few frames of live audio. */
    static void tick (FFTGraphView& view)
    {
        for (int i = 0; i < 6; ++i)
            view.timerCallback();
    }

    StyleSheet sheet;
    Component window;
};

TEST_F (EqEditorsTest, OpeningAnEditorChangesNoParameterNorDesign)
{
    std::vector<std::unique_ptr<InternalPlugin>> effects;
    effects.push_back (std::make_unique<DynFilterProcessor>());
    effects.push_back (std::make_unique<ParametricEQProcessor>());
    effects.push_back (std::make_unique<GraphicEQProcessor>());
    effects.push_back (std::make_unique<MultiBandEQProcessor>());
    effects.push_back (std::make_unique<FFTProcessor>());

    auto& dynamic = dynamic_cast<DynFilterProcessor&> (*effects[0]);
    ASSERT_TRUE (dynamic.setFilterType (5, 2)); // elliptic high pass

    for (auto& effect : effects)
    {
        SCOPED_TRACE (effect->getName());
        for (int i = 0; i < effect->getNumParams(); ++i)
            effect->getParamAt (i)->setValueNotifying (std::fmod (0.23f + 0.29f * (float) i, 1.0f), false, 0.0);
        pumpMessages (20);

        std::vector<float> before;
        for (int i = 0; i < effect->getNumParams(); ++i)
            before.push_back (effect->getParamAt (i)->getPlainValue());

        std::unique_ptr<AudioProcessorEditor> editor (effect->createEditor());
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (dynamic_cast<GenericAudioProcessorEditor*> (editor.get()), nullptr);
        show (*editor);
        pumpMessages (150);

        for (int i = 0; i < effect->getNumParams(); ++i)
            EXPECT_EQ (effect->getParamAt (i)->getPlainValue(), before[(size_t) i]) << i;
        window.removeFromDesktop();
    }

    EXPECT_EQ (dynamic.getFamily(), 5);
    EXPECT_EQ (dynamic.getType(), 2);
}

//==============================================================================
// Dynamic filter editor

TEST (EqEditorMenus, FamilyChangeKeepsTheRememberedTypeOnlyWhereTheFamilyOffersIt)
{
    using namespace FilterDesignMenus;
    EXPECT_EQ (familyItems().size(), 8u);
    EXPECT_EQ (familyItems().front().text, "RBJ Biquad");
    EXPECT_EQ (familyItems().back().text, "Custom");

    struct Case
    {
        int family, remembered, expected;
    };
    for (const auto& c : {Case{2, 3, 1}, // Butterworth has no band pass 1
                          Case{1, 3, 3}, // RBJ does
                          Case{4, 8, 8}, // Chebyshev II band shelf
                          Case{5, 6, 1}, // elliptic has no shelves
                          Case{8, 2, 2}, // custom one-pole
                          Case{8, 4, 1}})
        EXPECT_EQ (typeAfterFamilyChange (c.family, c.remembered), c.expected) << c.family << " " << c.remembered;

    EXPECT_EQ (typeItems (1).size(), 9u);
    EXPECT_EQ (typeItems (3).size(), 7u);
    EXPECT_EQ (typeItems (6).size(), 4u);
    EXPECT_TRUE (typeItems (9).empty());
}

TEST (EqEditorGeometry, DynamicFilterDisplayMapsCurveAndPresses)
{
    // The curve's axis: 10 Hz at the left, the last column just under 10 kHz.
    EXPECT_DOUBLE_EQ (DynFilterDisplay::columnFrequency (0, 287), 10.0);
    EXPECT_LT (DynFilterDisplay::columnFrequency (286, 287), 10000.0);
    EXPECT_GT (DynFilterDisplay::columnFrequency (286, 287), 9000.0);

    // Magnitude 0 four pixels above the bottom; the largest (scale 1 / span) four below the top.
    EXPECT_EQ (DynFilterDisplay::toPixels ({0.0f, 0.0f}, 0.5f, 300, 200), Point<float> (4.0f, 196.0f));
    EXPECT_EQ (DynFilterDisplay::toPixels ({1.0f, 2.0f}, 0.5f, 300, 200), Point<float> (296.0f, 4.0f));
    EXPECT_FLOAT_EQ (DynFilterDisplay::scaleForSpan (2.0f), 0.5f);
    EXPECT_FLOAT_EQ (DynFilterDisplay::scaleForSpan (0.01f), 50.0f);

    // Presses beyond the edges clamp: above the top is the maximum, left of it the minimum.
    EXPECT_EQ (DynFilterDisplay::valuesAt ({-10.0f, -20.0f}, 200, 100), Point<float> (0.0f, 1.0f));
    EXPECT_EQ (DynFilterDisplay::valuesAt ({150.0f, 75.0f}, 200, 100), Point<float> (0.75f, 0.25f));
    EXPECT_EQ (DynFilterDisplay::valuesAt ({500.0f, 500.0f}, 200, 100), Point<float> (1.0f, 0.0f));

    // The dot's parameters: the last "Fc" and the last width or gain; none without both.
    EXPECT_EQ (DynAutoFilterUI::dotParameters ({"Mix", "Fc", "none", "Q"}), std::make_pair (1, 3));
    EXPECT_EQ (DynAutoFilterUI::dotParameters ({"Mix", "Fc", "Gain", "BW"}), std::make_pair (1, 3));
    EXPECT_EQ (DynAutoFilterUI::dotParameters ({"Mix", "Fc", "Stop", "none"}), std::make_pair (1, -1));
}

TEST_F (EqEditorsTest, OpeningTheDynamicFilterEditorKeepsItsDesignAndShowsIt)
{
    DynFilterProcessor filter;
    ASSERT_TRUE (filter.setFilterType (3, 4)); // Chebyshev I band pass
    filter.getParam (DynFilterProcessor::freqParam).setValueNotifying (0.4f, false, 0.0);
    filter.applyParametersToDesign();
    const auto before = filter.getDesignParams();
    const auto designName = filter.getDesignName();

    DynAutoFilterUI editor (filter);
    show (editor);
    pumpMessages (100);

    EXPECT_EQ (filter.getFamily(), 3);
    EXPECT_EQ (filter.getType(), 4);
    EXPECT_EQ (filter.getDesignName(), designName);
    const auto after = filter.getDesignParams();
    for (int i = 0; i < Dsp::maxParameters; ++i)
        EXPECT_EQ (after[i], before[i]) << i;
    EXPECT_FLOAT_EQ (filter.getParam (DynFilterProcessor::freqParam).getNormalisedValue(), 0.4f);

    EXPECT_EQ (editor.getFamilyBox().getSelectedId(), 3);
    EXPECT_EQ (editor.getTypeBox().getSelectedId(), 4);
    EXPECT_EQ (editor.getTypeBox().getNumItems(), 7);
    EXPECT_EQ (editor.getBounds(), Rectangle<int> (0, 0, 400, 200));
}

TEST_F (EqEditorsTest, DynamicFilterMenusInstallDesignsAndRememberTheType)
{
    DynFilterProcessor filter;
    DynAutoFilterUI editor (filter);
    show (editor);

    const auto names = [&editor]
    {
        StringArray shown;
        for (int i = 0; i < editor.getNumSliders(); ++i)
            if (editor.getSlider (i).isVisible())
                shown.add (editor.getSlider (i).getName());
        return shown;
    };

    editor.getTypeBox().setSelectedId (1, sendNotificationSync); // RBJ low pass
    EXPECT_EQ (filter.getFamily(), 1);
    EXPECT_EQ (filter.getType(), 1);
    EXPECT_EQ (names(), StringArray ({"Mix", "Fc", "none", "Q"}));
    EXPECT_EQ (editor.getDisplay().getXParam(), filter.getParamAt (1));
    EXPECT_EQ (editor.getDisplay().getYParam(), filter.getParamAt (3));

    editor.getTypeBox().setSelectedId (3, sendNotificationSync); // band pass 1
    EXPECT_EQ (filter.getType(), 3);

    // Butterworth has no band pass 1: low pass; back on RBJ the remembered type is now low pass.
    editor.getFamilyBox().setSelectedId (2, sendNotificationSync);
    EXPECT_EQ (editor.getTypeBox().getSelectedId(), 1);
    EXPECT_EQ (filter.getFamily(), 2);
    EXPECT_EQ (filter.getType(), 1);
    editor.getFamilyBox().setSelectedId (1, sendNotificationSync);
    EXPECT_EQ (editor.getTypeBox().getSelectedId(), 1);
    EXPECT_EQ (filter.getFamily(), 1);
    EXPECT_EQ (filter.getType(), 1);

    // Chebyshev II low pass has neither width nor gain: the dot keeps the pair it had.
    const auto* keptY = editor.getDisplay().getYParam();
    editor.getFamilyBox().setSelectedId (4, sendNotificationSync);
    EXPECT_EQ (filter.getFamily(), 4);
    EXPECT_FALSE (names().contains ("Q") || names().contains ("BW") || names().contains ("Gain"));
    EXPECT_EQ (editor.getDisplay().getYParam(), keptY);
}

TEST_F (EqEditorsTest, DraggingTheDynamicFilterDotSetsFrequencyAndWidth)
{
    DynFilterProcessor filter;
    DynAutoFilterUI editor (filter);
    show (editor);
    editor.getTypeBox().setSelectedId (1, sendNotificationSync); // low pass: Fc and Q
    auto& display = editor.getDisplay();
    auto& freq = filter.getParam (DynFilterProcessor::freqParam);
    auto& res = filter.getParam (DynFilterProcessor::resParam);

    display.mouseDown (mouseAt (display, {(float) display.getWidth() * 0.5f, (float) display.getHeight() * 0.25f},
                                {(float) display.getWidth() * 0.5f, (float) display.getHeight() * 0.25f}));
    EXPECT_NEAR (freq.getNormalisedValue(), 0.5f, 0.01f);
    EXPECT_NEAR (res.getNormalisedValue(), 0.75f, 0.01f);

    display.mouseDrag (mouseAt (display, {-30.0f, -40.0f}, {10.0f, 10.0f}));
    EXPECT_FLOAT_EQ (freq.getNormalisedValue(), 0.0f);
    EXPECT_FLOAT_EQ (res.getNormalisedValue(), 1.0f);
}

TEST_F (EqEditorsTest, DynamicFilterCurveFollowsTheDesignAndAZeroWidthDrawsNone)
{
    DynFilterProcessor filter;
    prepare (filter);
    DynAutoFilterUI editor (filter);
    show (editor);
    editor.getTypeBox().setSelectedId (1, sendNotificationSync);
    auto& display = editor.getDisplay();

    display.updateResponsePath();
    const auto bounds = display.getPath().getBounds();
    EXPECT_FLOAT_EQ (bounds.getY(), 0.0f); // magnitude 0 is always in the box
    EXPECT_GT (bounds.getBottom(), 0.9f);  // a low pass passes at unity
    EXPECT_FLOAT_EQ (display.getVerticalScale(), 1.0f / bounds.getHeight());

    display.setSize (0, 200);
    display.updateResponsePath();
    EXPECT_TRUE (display.getPath().isEmpty() || display.getPath().getBounds().getWidth() == 0.0f);
    EXPECT_FLOAT_EQ (display.getVerticalScale(), 50.0f);
}

TEST_F (EqEditorsTest, DynamicFilterEditorRendersWithSignal)
{
    DynFilterProcessor filter;
    prepare (filter);
    DynAutoFilterUI editor (filter);
    show (editor);
    editor.getTypeBox().setSelectedId (4, sendNotificationSync); // band pass 2
    play (filter);
    tick (editor.getDisplay().getSpectrumView());
    editor.getDisplay().updateResponsePath();
    EXPECT_EQ (editor.getBounds(), Rectangle<int> (0, 0, 400, 200));
    renderToPng (editor, "dynamic_filter_editor");
}

//==============================================================================
// Parametric EQ editor

TEST (EqEditorGeometry, ParametricEqLayoutGridAndHandleHits)
{
    const auto layout = ParaEQControls::layoutFor (300, 200);
    EXPECT_EQ (layout.selector, Rectangle<int> (0, 10, 25, 180));
    EXPECT_EQ (layout.graph, Rectangle<int> (100, 10, 200, 185));
    EXPECT_EQ (layout.sliders[0], Rectangle<int> (35, 20, 35, 51));
    EXPECT_EQ (layout.sliders[1], Rectangle<int> (35, 78, 35, 51));
    EXPECT_EQ (layout.sliders[2], Rectangle<int> (35, 136, 35, 51));

    const auto grid = ParaFreqGraph::gridFrequencies();
    ASSERT_EQ (grid.size(), 29u);
    EXPECT_EQ (grid.front(), 10.0);
    EXPECT_EQ (grid[9], 100.0);
    EXPECT_EQ (grid[26], 9000.0);
    EXPECT_EQ (grid.back(), 20000.0);

    // +20 dB at the top, -20 at the bottom, 0 in the middle; nothing (or not a number) far below.
    EXPECT_FLOAT_EQ (ParaFreqGraph::levelToY (10.0, 200), 0.0f);
    EXPECT_FLOAT_EQ (ParaFreqGraph::levelToY (1.0, 200), 100.0f);
    EXPECT_FLOAT_EQ (ParaFreqGraph::levelToY (0.1, 200), 200.0f);
    EXPECT_FLOAT_EQ (ParaFreqGraph::levelToY (0.0, 200), 600.0f);
    EXPECT_FLOAT_EQ (ParaFreqGraph::levelToY (std::nan (""), 200), 600.0f);

    // Within 0.05 across and 0.1 up; a later handle that also matches wins.
    const std::vector<Point<float>> handles{{0.1f, 0.5f}, {0.3f, 0.5f}, {0.33f, 0.55f}, {0.8f, 0.5f}};
    struct Case
    {
        Point<float> press;
        int band;
    };
    for (const auto& c :
         {Case{{0.12f, 0.45f}, 0}, Case{{0.149f, 0.5f}, 0}, Case{{0.151f, 0.5f}, -1}, Case{{0.1f, 0.61f}, -1},
          Case{{0.31f, 0.5f}, 2}, Case{{0.27f, 0.45f}, 1}, Case{{0.8f, 0.41f}, 3}})
        EXPECT_EQ (ParaFreqGraph::bandAt (c.press, handles), c.band) << c.press.toString();
}

TEST_F (EqEditorsTest, ParametricEqHandlesSelectWithTheSelectorAndDragBands)
{
    ParametricEQProcessor eq;
    ParaEQControls editor (eq);
    show (editor);
    auto& graph = editor.getGraph();
    const auto w = (float) graph.getWidth(), h = (float) graph.getHeight();

    // Band 3's handle: its frequency across, its gain up.
    auto& freq3 = *eq.getParamAt (6);
    auto& gain3 = *eq.getParamAt (7);
    const Point<float> handle{freq3.getNormalisedValue() * w, (1.0f - gain3.getNormalisedValue()) * h};

    graph.mouseDown (mouseAt (graph, handle + Point<float> (0.04f * w, 0.05f * h), handle));
    pumpUntil ([&editor] { return editor.getSelector().selectedIndex == 2; });
    EXPECT_EQ (graph.getSelectedBand(), 2);
    EXPECT_EQ (editor.getSelector().selectedIndex, 2);

    // Dragging to the top edge gives the band the top of its gain range; the curve stays in view.
    graph.mouseDrag (mouseAt (graph, {w * 0.6f, -5.0f}, handle));
    EXPECT_FLOAT_EQ (gain3.getPlainValue(), 24.0f);
    EXPECT_NEAR (freq3.getNormalisedValue(), 0.6f, 0.01f);
    EXPECT_FLOAT_EQ (eq.getBand (2).getParam (DynFilterProcessor::gainParam).getPlainValue(), 24.0f);

    // The knobs stay on band 2 whatever is selected.
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ (editor.getSlider (k).getMidiParam(), eq.getParamAt (3 + k));

    // A press away from every handle selects none.
    graph.mouseDown (mouseAt (graph, {w * 0.99f, h * 0.99f}, {w * 0.99f, h * 0.99f}));
    pumpUntil ([&editor] { return editor.getSelector().selectedIndex == -1; });
    EXPECT_EQ (graph.getSelectedBand(), -1);
    EXPECT_EQ (editor.getSelector().selectedIndex, -1);

    // The selector selects for the graph, never rebinding the knobs.
    editor.getSelector().selectedIndex = 0;
    editor.getSelector().sendSynchronousChangeMessage();
    EXPECT_EQ (graph.getSelectedBand(), 0);
    EXPECT_EQ (editor.getSlider (0).getMidiParam(), eq.getParamAt (3));
}

TEST_F (EqEditorsTest, ParametricEqCurveFollowsTheEnabledBands)
{
    ParametricEQProcessor eq;
    prepare (eq);
    ParaEQControls editor (eq);
    show (editor);
    auto& graph = editor.getGraph();

    // Flat bands: the curve runs along 0 dB, the middle.
    const auto middle = (float) graph.getHeight() * 0.5f;
    graph.updateResponsePath();
    EXPECT_NEAR (lowEndY (graph.getPath()), middle, 1.0f);

    // Band 1's low shelf up lifts the left end; switched off, it is ignored again.
    eq.getParamAt (1)->setPlainValue (12.0f);
    eq.getBand (0).applyParametersToDesign();
    graph.updateResponsePath();
    EXPECT_LT (lowEndY (graph.getPath()), middle - 10.0f);

    eq.getBand (0).getEnabledParam().setPlainValue (0.0f);
    graph.updateResponsePath();
    EXPECT_NEAR (lowEndY (graph.getPath()), middle, 1.0f);
}

TEST_F (EqEditorsTest, ParametricEqEditorRendersWithSignal)
{
    ParametricEQProcessor eq;
    prepare (eq);
    eq.getParamAt (1)->setPlainValue (6.0f);
    eq.getParamAt (7)->setPlainValue (-9.0f);
    eq.getParamAt (10)->setPlainValue (4.0f);
    for (int b = 0; b < ParametricEQProcessor::numBands; ++b)
        eq.getBand (b).applyParametersToDesign();

    ParaEQControls editor (eq);
    show (editor);
    play (eq);
    tick (editor.getGraph().getSpectrumView());
    editor.getGraph().updateResponsePath();
    EXPECT_EQ (editor.getBounds(), Rectangle<int> (0, 0, 300, 200));
    renderToPng (editor, "parametric_eq_editor");

    eq.getEnabledParam().setPlainValue (0.0f);
    renderToPng (editor, "parametric_eq_editor_off");
}

//==============================================================================
// Graphic EQ editor

TEST (EqEditorGeometry, GraphicEqPressMapsToBandAndGain)
{
    struct Case
    {
        float x;
        int band;
    };
    for (const auto& c : {Case{4.0f, 0}, Case{0.0f, 0}, Case{-20.0f, 0}, Case{450.0f, 30}, Case{445.9f, 30},
                          Case{4.0f + 442.0f / 31.0f * 10.5f, 10}})
        EXPECT_EQ (GraphicEQUI::bandAt (c.x, 450, 31), c.band) << c.x;

    EXPECT_FLOAT_EQ (GraphicEQUI::valueAt (0.0f, 150), 1.0f);
    EXPECT_FLOAT_EQ (GraphicEQUI::valueAt (141.0f, 150), 1.0f - 141.0f / 150.0f);
    EXPECT_FLOAT_EQ (GraphicEQUI::valueAt (-5.0f, 150), 1.0f);
    EXPECT_FLOAT_EQ (GraphicEQUI::valueAt (200.0f, 150), 0.0f);

    const auto first = GraphicEQUI::barBounds (0, 31, 450, 150);
    const auto last = GraphicEQUI::barBounds (30, 31, 450, 150);
    EXPECT_EQ (first, Rectangle<int> (4, 4, 14, 142));
    EXPECT_LE (last.getRight(), 446);
}

TEST_F (EqEditorsTest, DrawingAcrossTheGraphicEqBarsSetsTheirBands)
{
    GraphicEQProcessor eq;
    const auto q = eq.getParamAt (GraphicEQProcessor::qParam)->getPlainValue();
    GraphicEQUI editor (eq);
    show (editor);
    ASSERT_EQ (editor.getNumSliders(), 33);

    // "Mix" and "Q" have no place; the spectrum shows the current frame only.
    EXPECT_TRUE (editor.getSlider (0).getBounds().isEmpty());
    EXPECT_TRUE (editor.getSlider (1).getBounds().isEmpty());
    EXPECT_FALSE (editor.getSlider (0).isVisible() || editor.getSlider (1).isVisible());
    EXPECT_FLOAT_EQ (editor.getSpectrumView().fade, 0.0f);

    // A press on a bar's top row sets its band to the top of the range; lower rows set less.
    auto& bar = editor.getSlider (GraphicEQProcessor::firstBandParam + 7);
    editor.mouseDown (mouseAt (bar, {3.0f, 0.0f}, {3.0f, 0.0f}));
    EXPECT_FLOAT_EQ (eq.getBandParam (7).getPlainValue(), 20.0f);

    // A drag from there across three bars at one height paints each band it crosses.
    const auto y = 100.0f;
    for (int k = 8; k <= 10; ++k)
    {
        auto& next = editor.getSlider (GraphicEQProcessor::firstBandParam + k);
        editor.mouseDrag (mouseAt (next, {2.0f, y}, {3.0f, 0.0f}));
        EXPECT_NEAR (eq.getBandParam (k).getNormalisedValue(), 1.0f - y / 150.0f, 1.0e-4f) << k;
    }
    EXPECT_FLOAT_EQ (eq.getBandParam (7).getPlainValue(), 20.0f);
    EXPECT_EQ (eq.getParamAt (GraphicEQProcessor::qParam)->getPlainValue(), q);
}

TEST_F (EqEditorsTest, GraphicEqEditorRendersWithSignal)
{
    GraphicEQProcessor eq;
    prepare (eq);
    for (int k = 0; k < GraphicEQProcessor::bandCount; ++k)
        eq.getBandParam (k).setPlainValue (-30.0f + 40.0f * std::sin ((float) k / 5.0f) * 0.5f);

    GraphicEQUI editor (eq);
    show (editor);
    play (eq);
    tick (editor.getSpectrumView());
    EXPECT_EQ (editor.getBounds(), Rectangle<int> (0, 0, 450, 150));
    renderToPng (editor, "graphic_eq_editor");
}

//==============================================================================
// Multiband EQ editor

TEST (EqEditorGeometry, MultibandEqCurveAndLayout)
{
    // No values yet: only the two fixed points, nothing to stroke.
    EXPECT_TRUE (MultiBandEQ_UI::curveInPixels ({}, 450, 150).isEmpty());

    // Louder bands draw higher; the box spans at least 0..1 and fills the top half inside 10 pixels.
    std::vector<float> curve (64, 1.0f);
    for (int i = 48; i < 64; ++i)
        curve[(size_t) i] = 0.0001f; // "Hi" far down
    const auto path = MultiBandEQ_UI::curveInPixels (curve, 450, 150);
    const auto box = path.getBounds();
    EXPECT_FLOAT_EQ (box.getX(), 10.0f);
    EXPECT_FLOAT_EQ (box.getRight(), 440.0f);
    EXPECT_FLOAT_EQ (box.getY(), 10.0f);
    EXPECT_FLOAT_EQ (box.getBottom(), 75.0f);
    EXPECT_GT (path.getPointAlongPath (path.getLength() * 0.99f).y, path.getPointAlongPath (0.0f).y);

    // The spectrum over the top 60 %, four equal sliders below; they scale with the editor.
    for (const auto [w, h] : {std::pair{450, 150}, {900, 300}})
    {
        EXPECT_EQ (MultiBandEQ_UI::boundsOf (0, w, h), Rectangle<int> (0, 0, w, h * 3 / 5));
        for (int i = 1; i <= 4; ++i)
        {
            const auto b = MultiBandEQ_UI::boundsOf (i, w, h);
            EXPECT_NEAR (b.getX(), (i - 1) * w / 4, 1);
            EXPECT_EQ (b.getY(), h * 3 / 5);
            EXPECT_EQ (b.getBottom(), h);
        }
    }
}

TEST_F (EqEditorsTest, MultibandEqEditorBindsItsSlidersAndRendersWithSignal)
{
    MultiBandEQProcessor eq;
    MultiBandEQ_UI editor (eq);
    EXPECT_EQ (editor.getLowSlider().getMidiParam(), &eq.getParam (MultiBandEQProcessor::lowParam));
    EXPECT_EQ (editor.getMidSlider().getMidiParam(), &eq.getParam (MultiBandEQProcessor::midParam));
    EXPECT_EQ (editor.getMidHiSlider().getMidiParam(), &eq.getParam (MultiBandEQProcessor::midHiParam));
    EXPECT_EQ (editor.getHiSlider().getMidiParam(), &eq.getParam (MultiBandEQProcessor::hiParam));
    EXPECT_EQ (editor.getName(), "Three Band EQ");

    prepare (eq);
    eq.getParam (MultiBandEQProcessor::hiParam).setPlainValue (-80.0f);
    eq.getParam (MultiBandEQProcessor::midParam).setPlainValue (4.0f);
    show (editor);
    play (eq);
    tick (editor.getSpectrumView());

    // "Hi" far down lowers the right end of the curve the editor draws.
    EXPECT_LT (eq.getCurvePoint (MultiBandEQProcessor::curvePoints - 1), eq.getCurvePoint (0));
    EXPECT_EQ (editor.getBounds(), Rectangle<int> (0, 0, 450, 150));
    renderToPng (editor, "multiband_eq_editor");
}

} // namespace EqEditorsTests
