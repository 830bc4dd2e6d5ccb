/*
 * Tests the ring modulator's editor against a live processor: where its parts lie, how the scope
 * works as a two-way pad, how the section buttons follow and set the switches, and how the scope's
 * picture moves and fades. Input is simulated with mouse events and clicks, and the result is read
 * from the processor's parameters or from the state of the widgets. Changes that travel over the
 * message thread have to be pumped through before they can be checked.
 */
#include "effects/filter_modulation/RingModUI.h"
#include "effects/filter_modulation/RingModProcessor.h"
#include "tests/effects/filter_modulation/ModulationEditorTestSupport.h"
#include "tests/widgets/WidgetTestSupport.h"

namespace RingModUITests
{
using namespace gravik::test;
using juce::Rectangle;
using R = RingModProcessor;

class RingModUITest : public ModulationEditorTest
{
};

TEST_F (RingModUITest, LayoutAt620By400PlacesScopeCarrierAndTheThreeSectionColumns)
{
    RingModProcessor ringMod;
    RingModUI editor (ringMod);
    // The rectangles below hold for this size only, so a different size ends the test here.
    ASSERT_EQ (editor.getBounds(), Rectangle<int> (620, 400));

    // The widths add up: 13 for Mix, 413 for the scope and 194 for the right side make 620.
    // Section columns start at 430 and lie 63 apart; their sliders start at 172 and lie 76 apart,
    // so the third row begins at 324 and ends on the lower edge at 400.
    expectPlaced ({{"Mix", &editor.getSlider (R::mixParam), {0, 0, 13, 387}},
                   {"scope", &editor.getScope(), {13, 0, 413, 387}},
                   {"Freq", &editor.getSlider (R::freqParam), {13, 387, 413, 13}},
                   {"wave view", &editor.getWaveGraph(), {426, 0, 194, 100}},
                   {"Skew", &editor.getSlider (R::skewParam), {426, 100, 97, 20}},
                   {"Phase", &editor.getSlider (R::phaseParam), {523, 100, 97, 20}},
                   {"Tone", &editor.getSlider (R::toneParam), {426, 124, 97, 20}},
                   {"Tone Depth", &editor.getSlider (R::toneDepthParam), {523, 124, 97, 20}},
                   {"Flanger", &editor.getSectionButton (RingModUI::flangerSection), {430, 152, 63, 20}},
                   {"Chorus", &editor.getSectionButton (RingModUI::chorusSection), {493, 152, 63, 20}},
                   {"Filter", &editor.getSectionButton (RingModUI::filterSection), {556, 152, 63, 20}},
                   {"Flanger Mix", &editor.getSlider (R::flangerMixParam), {430, 172, 63, 76}},
                   {"Chorus Freq", &editor.getSlider (R::chorusFreqParam), {493, 248, 63, 76}},
                   {"Filter Res", &editor.getSlider (R::filterResParam), {556, 324, 63, 76}}});
    for (auto hidden : {R::enabledParam, R::flangerEnableParam, R::chorusEnableParam, R::filterEnableParam})
        EXPECT_FALSE (editor.getSlider (hidden).isVisible()) << hidden << ": the buttons stand for the switches";

    // The column already names the section, so a caption leaves it out: the parameter "Flanger
    // Feedback" is shown as "Feedback".
    const std::vector<std::pair<int, const char*>> captions{{R::flangerFeedbackParam, "Feedback"},
                                                            {R::chorusDepthParam, "Depth"},
                                                            {R::filterResParam, "Res"},
                                                            {R::filterMixParam, "Mix"}};
    for (auto [index, caption] : captions)
        EXPECT_EQ (editor.getSlider (index).getName(), caption);
}

TEST_F (RingModUITest, ScopePadTopLeftGivesTheLowestFreqAndFullMix)
{
    RingModProcessor ringMod;
    RingModUI editor (ringMod);
    auto& scope = editor.getScope();
    // The horizontal position sets Freq from left to right and the vertical one sets Mix from
    // bottom to top, so this corner is the low end of one and the high end of the other.
    scope.mouseDown (mouseAt (scope, {0.0f, 0.0f}, {0.0f, 0.0f}));
    scope.mouseUp (mouseAt (scope, {0.0f, 0.0f}, {0.0f, 0.0f}));
    EXPECT_EQ (ringMod.getParam (R::freqParam).getValue(), 0.0f);
    EXPECT_EQ (ringMod.getParam (R::mixParam).getValue(), 1.0f);

    // The drag starts a quarter across and three quarters down, but only its end counts: 206.5 of
    // 413 gives 0.5 for Freq, and the lower edge at 387 gives 0 for Mix.
    scope.mouseDown (mouseAt (scope, {103.25f, 290.25f}, {103.25f, 290.25f}));
    scope.mouseDrag (mouseAt (scope, {206.5f, 387.0f}, {103.25f, 290.25f}));
    scope.mouseUp (mouseAt (scope, {206.5f, 387.0f}, {103.25f, 290.25f}));
    EXPECT_NEAR (ringMod.getParam (R::freqParam).getValue(), 0.5f, 1e-4f);
    EXPECT_EQ (ringMod.getParam (R::mixParam).getValue(), 0.0f);

    // Without pad parameters the scope takes no clicks.
    CircleScope bare (&ringMod);
    bare.setSize (100, 100);
    // A description of the whole processor is compared, so a write to an unexpected parameter
    // would show up too.
    const auto before = describeProcessor (ringMod);
    bare.mouseDown (mouseAt (bare, {10.0f, 10.0f}, {10.0f, 10.0f}));
    EXPECT_EQ (describeProcessor (ringMod), before);
}

TEST_F (RingModUITest, SectionButtonsFollowTheSwitchesAndGreyOnlyTheirOwnColumn)
{
    RingModProcessor ringMod;
    // Taken before the editor exists, so that writes made while it is built are caught, and after
    // pumping also those that arrive late.
    const auto before = describeProcessor (ringMod);
    RingModUI editor (ringMod);
    pumpMessages (100);
    EXPECT_EQ (describeProcessor (ringMod), before) << "opening changes nothing";
    for (int s = 0; s < RingModUI::numSections; ++s)
        EXPECT_FALSE (editor.getSectionButton (s).getToggleState());
    EXPECT_FALSE (editor.getSlider (R::chorusMixParam).isEnabled());

    // A click on "Chorus" sets its switch (stored as "Chorus Feedback") and wakes its column only.
    editor.getSectionButton (RingModUI::chorusSection).triggerClick();
    // The switch and the column's sliders follow on the message thread, one after the other.
    ASSERT_TRUE (pumpUntil (
        [&]
        {
            // triggerClick only posts the click, so nothing has changed when it returns. Waiting
            // for both conditions avoids checking the sliders between the two updates.
            return ringMod.getParam (R::chorusEnableParam).getPlainValue() == 1.0f
                   && editor.getSlider (R::chorusDepthParam).isEnabled();
        }));
    // The loop relies on the chorus Mix, Freq and Depth indices following one another; the chorus
    // switch comes before them and has no visible slider.
    for (int i = R::chorusMixParam; i <= R::chorusDepthParam; ++i)
        EXPECT_TRUE (editor.getSlider (i).isEnabled()) << i;
    for (auto other : {R::flangerMixParam, R::flangerFeedbackParam, R::filterMixParam, R::filterResParam})
        EXPECT_FALSE (editor.getSlider (other).isEnabled()) << other;
    EXPECT_EQ (ringMod.getParam (R::flangerEnableParam).getPlainValue(), 0.0f);
    EXPECT_EQ (ringMod.getParam (R::filterEnableParam).getPlainValue(), 0.0f);

    // A preset with the filter on presses "Filter" without a click of its own.
    RingModProcessor preset;
    // The preset's chorus is still off while the edited processor has it on from the click above,
    // so loading must both press "Filter" and release "Chorus".
    preset.getParam (R::filterEnableParam).setPlainValue (1.0f);
    preset.getCarrier().getGenerator().setWaveType (WaveGenerator::square);
    ringMod.applyStateTree (preset.createStateTree (false), false);
    settle (ringMod);
    ASSERT_TRUE (pumpUntil (
        [&]
        {
            // The button, the slider and the wave selector may each catch up at a different
            // moment, so the wait covers all three.
            return editor.getSectionButton (RingModUI::filterSection).getToggleState()
                   && editor.getSlider (R::filterFreqParam).isEnabled()
                   && editor.getWaveGraph().getWaveSelector().getSelectedIndex() == (int) WaveGenerator::square;
        }));
    EXPECT_TRUE (editor.getSlider (R::filterFreqParam).isEnabled());
    EXPECT_FALSE (editor.getSectionButton (RingModUI::chorusSection).getToggleState());
    EXPECT_EQ (editor.getWaveGraph().getWaveSelector().getSelectedIndex(), (int) WaveGenerator::square);
}

TEST_F (RingModUITest, ScopeDriftsOnlyOnTheFirstBeatWhilePlayingAndStaysInItsRanges)
{
    // One row of the table for driftsNow: a stopped transport drifts on any beat given here, a
    // playing one on beat 1 but not on beat 2.
    struct Case
    {
        bool playing;
        int beat;
        bool drifts;
    };
    for (const auto& c : std::vector<Case>{{false, 3, true}, {false, 1, true}, {true, 1, true}, {true, 2, false}})
        EXPECT_EQ (CircleScope::driftsNow (c.playing, c.beat), c.drifts) << c.playing << " beat " << c.beat;

    // A long walk with extreme pad values never leaves the ranges.
    CircleScope::Motion motion;
    // The fixed seed makes the walk the same in each run, so a failure can be repeated.
    juce::Random random (3);
    for (int frame = 0; frame < 20000; ++frame)
    {
        // The pad value jumps between its two ends from frame to frame, the hardest push against
        // the limits. They are asserted after each frame, because a value could leave its range
        // and come back before the end.
        motion.drift (random, frame % 2 == 0 ? 0.0f : 1.0f);
        motion.turnAngle (random);
        ASSERT_TRUE (motion.fade >= 0.6f && motion.fade <= 0.9f);
        ASSERT_TRUE (motion.hueDrift >= -0.025f && motion.hueDrift <= 0.025f);
        ASSERT_TRUE (motion.saturation >= 0.0f && motion.saturation <= 1.0f);
        ASSERT_TRUE (motion.zoom >= -0.02f && motion.zoom <= 0.1f);
        ASSERT_TRUE (motion.rotation >= -0.04f && motion.rotation <= 0.04f);
        ASSERT_TRUE (std::abs (motion.angleStep) <= 0.005f);
    }
}

TEST_F (RingModUITest, ScopeDrawsNoNewStrokeFromFewerThanTenSamplesButKeepsFading)
{
    RingModProcessor ringMod;
    CircleScope scope (&ringMod);
    scope.setSize (300, 300);

    // A constant value would not do as a signal, so the samples are overwritten with a sine of
    // peak 0.9, about 21 samples per cycle and between nine and ten cycles in all.
    std::vector<float> loud (200, 0.9f);
    for (size_t i = 0; i < loud.size(); ++i)
        loud[i] = 0.9f * std::sin ((float) i * 0.3f);
    // Pushing straight into the FIFO sets the exact number of waiting samples, which a run of the
    // processor would thin out by 16.
    ringMod.getScopeFifo().push (loud.data(), (int) loud.size());
    EXPECT_TRUE (scope.updateTrail());
    auto alphaSum = [&scope]
    {
        // Reading one pixel in three along both axes is enough here, as only the trend of the
        // total opacity matters and not its exact value.
        double sum = 0.0;
        const auto& trail = scope.getTrail();
        for (int y = 0; y < trail.getHeight(); y += 3)
            for (int x = 0; x < trail.getWidth(); x += 3)
                sum += trail.getPixelAt (x, y).getAlpha();
        return sum;
    };
    const auto drawn = alphaSum();
    // Without a visible stroke the later check for a fainter trail could not succeed.
    ASSERT_GT (drawn, 0.0);

    // Nine is the largest count that still falls short of the ten samples needed for a stroke.
    ringMod.getScopeFifo().push (loud.data(), 9);
    EXPECT_FALSE (scope.updateTrail());
    EXPECT_EQ (ringMod.getScopeFifo().getNumReady(), 0) << "the few samples are taken and dropped";
    EXPECT_LT (alphaSum(), drawn) << "the trail fades on";
}
} // namespace RingModUITests
