/*
 * Builds the editors of the LFO-driven effects on real processors and checks two things: where
 * each editor puts its sliders, wave view and scope at its initial size, and which parameters a
 * click on the wave view changes. The layouts are compared as x, y, width and height within the
 * editor. The clicks are made by calling the mouse handlers directly, and the result is read from
 * the processor, not from the sliders.
 */
#include "effects/filter_modulation/ChorusProcessor.h"
#include "effects/filter_modulation/ChorusUI.h"
#include "effects/filter_modulation/FlangerProcessor.h"
#include "effects/filter_modulation/FlangerUI.h"
#include "effects/filter_modulation/LFOUI.h"
#include "effects/filter_modulation/TremoloProcessor.h"
#include "effects/filter_modulation/TremoloUI.h"
#include "effects/filter_modulation/VibratoProcessor.h"
#include "effects/filter_modulation/VibratoUI.h"
#include "effects/filter_modulation/WaveGenProcessor.h"
#include "tests/effects/filter_modulation/ModulationEditorTestSupport.h"
#include "tests/widgets/WidgetTestSupport.h"

namespace LfoEffectEditorsTests
{
using namespace gravik::test;
using juce::Rectangle;
using F = FlangerProcessor;
using V = VibratoProcessor;
using C = ChorusProcessor;

class LfoEffectEditorsTest : public ModulationEditorTest
{
};

TEST_F (LfoEffectEditorsTest, EditorsAtTheirSizesPlaceTheirPartsAsListed)
{
    // The processor is declared before its editor here and below, so the editor, which was given a
    // reference to it, is destroyed first.
    FlangerProcessor flanger;
    FlangerUI fl (flanger);
    ASSERT_EQ (fl.getBounds(), Rectangle<int> (400, 250));
    // The columns add up to the full width: 20 for Depth, 175 for the wave view, a gap of 10, 20
    // for Spread and 175 for the scope make 400. The rows do too: 20, a gap of 5, 205 and 20 make
    // 250.
    expectPlaced ({{"Warp", &fl.getSlider (F::warpParam), {20, 0, 175, 20}},
                   {"Mix", &fl.getSlider (F::mixParam), {225, 0, 175, 20}},
                   {"Depth", &fl.getSlider (F::depthParam), {0, 25, 20, 205}},
                   {"wave view", &fl.getWaveGraph(), {20, 25, 175, 205}},
                   {"Freq", &fl.getSlider (F::freqParam), {20, 230, 175, 20}},
                   {"Spread", &fl.getSlider (F::spreadParam), {205, 25, 20, 205}},
                   {"scope", &fl.getScope(), {225, 25, 175, 205}},
                   {"Feedback", &fl.getSlider (F::feedbackParam), {225, 230, 175, 20}}});
    EXPECT_TRUE (fl.getTooltip().startsWith ("Flanger\n"));

    VibratoProcessor vibrato;
    VibratoUI vi (vibrato);
    ASSERT_EQ (vi.getBounds(), Rectangle<int> (250, 150));
    expectPlaced ({{"Skew", &vi.getSlider (V::skewParam), {20, 0, 100, 20}},
                   {"Mix", &vi.getSlider (V::mixParam), {150, 0, 100, 20}},
                   {"Depth", &vi.getSlider (V::depthParam), {0, 25, 20, 105}},
                   {"wave view", &vi.getWaveGraph(), {20, 25, 100, 105}},
                   {"Freq", &vi.getSlider (V::freqParam), {20, 130, 100, 20}},
                   {"Spread", &vi.getSlider (V::spreadParam), {130, 25, 20, 105}},
                   {"scope", &vi.getScope(), {150, 25, 100, 105}},
                   {"Feedback", &vi.getSlider (V::feedbackParam), {150, 130, 100, 20}}});

    TremoloProcessor tremolo;
    TremoloUI tr (tremolo);
    ASSERT_EQ (tr.getBounds(), Rectangle<int> (250, 150));
    // There is no scope or Spread here, so the wave view and Freq stretch to 225 and end at x =
    // 245, while Skew and Mix keep the places they have in the vibrato editor.
    expectPlaced ({{"Skew", &tr.getSlider (TremoloUI::skewSlider), {20, 0, 100, 20}},
                   {"Mix", &tr.getSlider (TremoloUI::mixSlider), {150, 0, 100, 20}},
                   {"Depth", &tr.getSlider (TremoloUI::depthSlider), {0, 25, 20, 105}},
                   {"wave view", &tr.getWaveGraph(), {20, 25, 225, 105}},
                   {"Freq", &tr.getSlider (TremoloUI::freqSlider), {20, 130, 225, 20}}});
    // The sliders are looked up by the editor's own indices, so this ties the Depth slider to the
    // processor's parameter at index 1.
    EXPECT_EQ (tr.getSlider (TremoloUI::depthSlider).getMidiParam(), tremolo.getParamAt (1));
    EXPECT_TRUE (tr.getTooltip().startsWith ("Tremolo\n"));

    ChorusProcessor chorus;
    ChorusUI ch (chorus);
    ASSERT_EQ (ch.getBounds(), Rectangle<int> (250, 150));
    // Four columns share 250 pixels as whole numbers, 62 each, which leaves 2 pixels over at the
    // right. The sliders start at 71 although the wave view ends at 75, so the two overlap by 4
    // rows.
    expectPlaced ({{"wave view", &ch.getWaveGraph(), {0, 0, 250, 75}},
                   {"Mix", &ch.getSlider (C::mixParam), {0, 71, 62, 71}},
                   {"Freq", &ch.getSlider (C::freqParam), {62, 71, 62, 71}},
                   {"Delay", &ch.getSlider (C::delayParam), {124, 71, 62, 71}},
                   {"Depth", &ch.getSlider (C::depthParam), {186, 71, 62, 71}}});
    // The slider for this parameter exists and can be asked for, but it takes no place in the
    // layout.
    EXPECT_FALSE (ch.getSlider (C::stereoParam).isVisible());

    WaveGenProcessor lfo;
    LFOUI lf (lfo);
    ASSERT_EQ (lf.getBounds(), Rectangle<int> (300, 200));
    // A seventh of 300 is 42.86, cut to 42 for the width. The position is cut only after
    // multiplying: slider 6 starts at 6 * 42.86 = 257, not at 6 * 42 = 252.
    expectPlaced ({{"wave view", &lf.getWaveGraph(), {0, 5, 300, 100}},
                   {"Freq", &lf.getSlider (0), {0, 100, 42, 100}},
                   {"Pitch Offset", &lf.getSlider (6), {257, 100, 42, 100}}});
    EXPECT_TRUE (lf.getWaveGraph().getWaveSelector().isVisible());
}

TEST_F (LfoEffectEditorsTest, WaveViewPadsDriveTheParametersEachEffectNames)
{
    // The flanger's pad moves its own rate and depth; the vibrato's the LFO's own rate and amount, as
    // the vibrato's "Depth" is a delay swing, not the wave's height.
    FlangerProcessor flanger;
    FlangerUI fl (flanger);
    auto& flPad = fl.getWaveGraph();
    // The top left corner is the lowest rate and the greatest depth, as x runs to the right and y
    // upwards. Press and release alone must set both, with no drag between them.
    flPad.mouseDown (mouseAt (flPad, {0.0f, 0.0f}, {0.0f, 0.0f}));
    flPad.mouseUp (mouseAt (flPad, {0.0f, 0.0f}, {0.0f, 0.0f}));
    EXPECT_EQ (flanger.getParam (F::freqParam).getValue(), 0.0f);
    EXPECT_EQ (flanger.getParam (F::depthParam).getValue(), 1.0f);

    VibratoProcessor vibrato;
    VibratoUI vi (vibrato);
    // Kept from before the click, because a pad wired to Depth by mistake would show only as a
    // change in this value.
    const auto depthBefore = vibrato.getParam (V::depthParam).getValue();
    auto& viPad = vi.getWaveGraph();
    viPad.mouseDown (mouseAt (viPad, {0.0f, 0.0f}, {0.0f, 0.0f}));
    viPad.mouseUp (mouseAt (viPad, {0.0f, 0.0f}, {0.0f, 0.0f}));
    EXPECT_EQ (vibrato.getLfo().getParam (WaveGenProcessor::ampParam).getValue(), 1.0f);
    EXPECT_EQ (vibrato.getParam (V::depthParam).getValue(), depthBefore);
}
} // namespace LfoEffectEditorsTests
