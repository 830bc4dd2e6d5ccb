/*
 * Checks the envelope editor from its arithmetic up to its pictures. Static functions are tested
 * with plain numbers first: how stage times become segment widths, and which segment lies under an
 * x. The fixture's generator and parameters then drive real graphs and controls, through mouse
 * events that change parameters and through samples that move the generator from stage to stage.
 * Tests that advance the generator set the sample rate to 48000 first, because their sample counts
 * stand for milliseconds at that rate.
 */
#include "effects/filter_modulation/ADSR_ControlUI.h"
#include "tests/effects/filter_modulation/ModulationEditorTestSupport.h"
#include "tests/widgets/WidgetTestSupport.h"

namespace EnvelopeEditorTests
{
using namespace gravik::test;
using juce::Rectangle;
using G = ADSR_GenGraph;

/** An envelope generator with its own parameters: attack 100, decay 300, release 600 ms. */
class EnvelopeEditorTest : public ModulationEditorTest
{
protected:
    void SetUp() override
    {
        ModulationEditorTest::SetUp();
        parameters.getAttack().setPlainValue (100.0f);
        parameters.getDecay().setPlainValue (300.0f);
        parameters.getRelease().setPlainValue (600.0f);
        parameters.getSustain().setPlainValue (-6.0f);
    }

    /** Moves the generator on in 10 ms blocks until it reaches the stage. */
    void runUntil (int stage)
    {
        // 480 samples are 10 ms at 48000 Hz, so this gives up after 1000 blocks, or 10 s, instead
        // of hanging. It reports nothing when it gives up; a caller that depends on the stage has
        // to check it.
        for (int i = 0; i < 1000 && generator.getStage() != stage; ++i)
            generator.advance (480);
    }

    // Must stay declared before the parameters: members are initialised in this order, and the
    // parameters are built from the generator.
    ADSR_Generator generator;
    ADSR_Parameters parameters{generator};
};

TEST_F (EnvelopeEditorTest, SegmentsShareTheWidthByTheirTimesWithTheSustainAFifthOnlyWhenTheDecayRuns)
{
    struct Case
    {
        float a, d, r;
        bool trigger;
        std::array<float, 4> expected;
    };
    // With the decay running, the sustain takes 0.2 and the times share the other 0.8: of 1000 ms
    // in all, the attack gets 0.8 * 100 / 1000 = 0.08. Without it, attack and release share the
    // whole width: 100 / 400 = 0.25.
    const std::vector<Case> cases{
        {100.0f, 300.0f, 600.0f, true, {0.08f, 0.24f, 0.2f, 0.48f}},
        {100.0f, 300.0f, 300.0f, false, {0.25f, 0.0f, 0.0f, 0.75f}}, // the decay's time counts for nothing
        {0.0f, 0.0f, 0.0f, true, {0.0f, 0.0f, 0.0f, 0.0f}},          // nothing to draw, no division by 0
        {0.0f, 0.0f, 0.0f, false, {0.0f, 0.0f, 0.0f, 0.0f}},
    };
    for (const auto& c : cases)
    {
        const auto f = G::segmentFractions (c.a, c.d, c.r, c.trigger);
        for (size_t i = 0; i < 4; ++i)
            EXPECT_NEAR (f[i], c.expected[i], 1e-6f) << c.a << " " << c.d << " " << c.r << " segment " << i;
    }

    // Hovering: the first segment whose end lies at or right of x; beyond them all it stays.
    const auto f = G::segmentFractions (100.0f, 300.0f, 600.0f, true);
    // At a width of 100 the segments end at 8, 32, 52 and 100, numbered from 1, so x = 8 still
    // belongs to the attack and 9 to the decay.
    for (auto [x, expected] : std::vector<std::pair<float, int>>{
             {0.0f, 1}, {8.0f, 1}, {9.0f, 2}, {32.0f, 2}, {40.0f, 3}, {50.0f, 3}, {53.0f, 4}, {100.0f, 4}})
        EXPECT_EQ (G::segmentAt (x, 100.0f, f, 0), expected) << x;
    // The last argument is the segment to keep when x lies past the end, hence 3 in and 3 out.
    EXPECT_EQ (G::segmentAt (101.0f, 100.0f, f, 3), 3);
    const auto off = G::segmentFractions (100.0f, 300.0f, 300.0f, false);
    // Decay and sustain have no width here and end at 25 with the attack, so x = 26 skips both.
    EXPECT_EQ (G::segmentAt (26.0f, 100.0f, off, 0), 4) << "without a decay the release follows the attack";
}

TEST_F (EnvelopeEditorTest, DraggingAHundredPixelsCoversASlopeWhileTheSustainRunsTheOtherWay)
{
    ADSR_GenGraph graph (&generator, ADSR_Controls::of (parameters));
    graph.setSize (100, 100);

    struct Case
    {
        float x;
        MidiParam* parameter;
        float dy, expected;
    };
    // The slopes have to start at this value by default, as the first drag of each slope counts
    // from it.
    const auto straight = 0.5f;
    // The fixture's sustain must leave a quarter of the range below it, or the 25 pixel drag would
    // clamp and miss its expected value.
    const auto sustain = parameters.getSustain().getValue();
    // The fixture's times give the same segments as above, ending at 8, 32, 52 and 100, so each x
    // picks the parameter beside it. One pixel is a hundredth of the range: 30 down turns 0.5 into
    // 0.8.
    const std::vector<Case> cases{
        {4.0f, &parameters.getAttackSlope(), 30.0f, straight + 0.3f},
        {20.0f, &parameters.getDecaySlope(), -20.0f, straight - 0.2f},
        {45.0f, &parameters.getSustain(), 25.0f, sustain - 0.25f}, // down lowers the sustain
        {80.0f, &parameters.getReleaseSlope(), 100.0f, 1.0f},      // a whole range, clamped
        {81.0f, &parameters.getReleaseSlope(), -300.0f, 0.0f},
    };
    for (const auto& c : cases)
    {
        graph.mouseMove (mouseAt (graph, {c.x, 50.0f}, {c.x, 50.0f}));
        graph.mouseDown (mouseAt (graph, {c.x, 50.0f}, {c.x, 50.0f}));
        graph.mouseDrag (mouseAt (graph, {c.x, 50.0f + c.dy}, {c.x, 50.0f}));
        graph.mouseUp (mouseAt (graph, {c.x, 50.0f + c.dy}, {c.x, 50.0f}));
        EXPECT_NEAR (c.parameter->getValue(), c.expected, 0.011f) << c.parameter->getName (32) << " at " << c.x;
        // Puts the value back so that no case inherits another's drag. The follower check below
        // needs this too: the decay slope would otherwise still be near 0.3.
        c.parameter->setValueNotifying (c.parameter == &parameters.getSustain() ? sustain : straight, true, 0.0);
    }

    // A generator without a decay slope of its own (the follower's) leaves the decay alone.
    ADSR_Controls noDecaySlope = ADSR_Controls::of (parameters);
    noDecaySlope.decaySlope = nullptr;
    ADSR_GenGraph follower (&generator, noDecaySlope);
    follower.setSize (100, 100);
    follower.mouseDown (mouseAt (follower, {20.0f, 50.0f}, {20.0f, 50.0f}));
    // 40 pixels would move a connected slope by 0.4, far enough to notice.
    follower.mouseDrag (mouseAt (follower, {20.0f, 90.0f}, {20.0f, 50.0f}));
    EXPECT_EQ (parameters.getDecaySlope().getValue(), straight);
}

TEST_F (EnvelopeEditorTest, TheGlowFollowsTheRunningStageButRestsInTheSustain)
{
    ADSR_GenGraph graph (&generator, ADSR_Controls::of (parameters));
    generator.setSampleRate (48000);
    EXPECT_EQ (graph.stageProgress(), 0.0f) << "idle";

    generator.trigger (true);
    generator.advance (2400); // 50 of 100 ms
    EXPECT_NEAR (graph.stageProgress(), 0.5f, 0.05f);

    runUntil (ADSR_Generator::sustain);
    // Needed because runUntil() may stop short of the stage, and a progress of 0 would then prove
    // nothing about the sustain.
    ASSERT_EQ (generator.getStage(), ADSR_Generator::sustain);
    EXPECT_EQ (graph.stageProgress(), 0.0f);

    generator.startRelease (true);
    // 10 ms of a 600 ms release is a small step, so the two readings are compared with each other
    // and not with fixed values.
    generator.advance (480);
    const auto early = graph.stageProgress();
    generator.advance (480);
    EXPECT_GT (early, 0.0f);
    EXPECT_GT (graph.stageProgress(), early) << "the glow moves along the release";
}

TEST_F (EnvelopeEditorTest, ControlSplitsGraphAndBarsByHeightAndGreysDecayAndSustainWithoutTheDecay)
{
    struct Case
    {
        int w, h;
        Rectangle<int> graph, attack, release;
    };
    // The graph gets 120 of 200 pixels (60 %) in the tall control but 88 of 110 (80 %) in the low
    // one. The bars start 4 pixels below it and stop 4 above the bottom: 124 + 72 = 196.
    for (const auto& c : std::vector<Case>{{150, 200, {0, 0, 150, 120}, {0, 124, 34, 72}, {115, 124, 34, 72}},
                                           {212, 110, {0, 0, 212, 88}, {0, 92, 50, 14}, {162, 92, 50, 14}}})
    {
        const auto l = ADSR_ControlUI::layoutFor (c.w, c.h);
        EXPECT_EQ (l.graph, c.graph) << c.h;
        EXPECT_EQ (l.sliders[0], c.attack) << c.h;
        EXPECT_EQ (l.sliders[3], c.release) << c.h;
    }

    ADSR_ControlUI control (&generator, ADSR_Controls::of (parameters));
    ASSERT_EQ (control.getBounds(), Rectangle<int> (150, 200));
    EXPECT_EQ (control.getName(), "Envelope");
    EXPECT_TRUE (control.getSlider (1).isEnabled());

    generator.setTriggerMode (false);
    // The control picks up the mode while messages are pumped, so this waits. Decay is checked
    // straight after sustain, which requires both to change in the same update.
    ASSERT_TRUE (pumpUntil ([&] { return !control.getSlider (2).isEnabled(); }));
    EXPECT_FALSE (control.getSlider (1).isEnabled());
    EXPECT_TRUE (control.getSlider (0).isEnabled());
    EXPECT_TRUE (control.getSlider (3).isEnabled());

    generator.setTriggerMode (true);
    EXPECT_TRUE (pumpUntil ([&] { return control.getSlider (1).isEnabled() && control.getSlider (2).isEnabled(); }));
}

TEST_F (EnvelopeEditorTest, RendersWithAStageRunningAndOnlyTheBackgroundWithoutAGenerator)
{
    ADSR_ControlUI control (&generator, ADSR_Controls::of (parameters));
    generator.setSampleRate (48000);
    generator.trigger (true);
    runUntil (ADSR_Generator::decay);
    // 7200 samples are 150 ms of the 300 ms decay.
    generator.advance (7200); // halfway down the decay
    pumpMessages (100);
    const auto picture = renderToPng (control, "envelope editor");
    EXPECT_GT (countColours (picture, 64), 16);

    // Trigger mode off: attack and release only.
    generator.setTriggerMode (false);
    generator.startRelease (true);
    // 100 ms into the 600 ms release, so that stage is still running when the picture is taken.
    generator.advance (4800);
    pumpMessages (100);
    renderToPng (control, "envelope editor without decay");

    ADSR_GenGraph empty (nullptr, {});
    empty.setSize (150, 120);
    EXPECT_EQ (countColours (render (empty), 4), 1) << "no generator: the background only";
}
} // namespace EnvelopeEditorTests
