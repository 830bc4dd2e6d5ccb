/*
 * Opens the processor's editor and checks where its parts stand and how it follows the mode
 * parameter. Layout is tested at one fixed size, on a fresh processor. The mode test sets the
 * processor up first, opens the editor on it, and compares descriptions of the processor to show
 * that opening writes nothing back. Colours and graph shapes change through the message loop, so
 * those checks pump messages until the change appears.
 */
#include "effects/filter_modulation/WarpulseUI.h"
#include "effects/filter_modulation/WarpulseProcessor.h"
#include "tests/effects/filter_modulation/ModulationEditorTestSupport.h"

namespace WarpulseUITests
{
using namespace gravik::test;
using juce::Rectangle;
using W = WarpulseProcessor;

class WarpulseUITest : public ModulationEditorTest
{
};

TEST_F (WarpulseUITest, LayoutAt400By250PutsFollowerModulationFilterAndMixAsListed)
{
    WarpulseProcessor warpulse;
    WarpulseUI editor (warpulse);
    // The rectangles below hold only for this size, so another size ends the test at once.
    ASSERT_EQ (editor.getBounds(), Rectangle<int> (400, 250));

    // The columns are 4 pixels apart: the follower ends at 148, the knobs run from 152 to 218, the
    // filter from 222 to 381, and the mix slider fills 385 to 400.
    std::vector<PlacedPart> parts{{"envelope graph", &editor.getEnvelopeGraph(), {15, 0, 133, 166}},
                                  {"Threshold", &editor.getSlider (W::thresholdParam), {0, 0, 15, 166}},
                                  {"mode button", &editor.getModeButton(), {0, 170, 148, 15}},
                                  {"shape graph", &editor.getShapeGraph(), {0, 185, 148, 50}},
                                  {"A", &editor.getSlider (W::attackParam), {0, 235, 37, 15}},
                                  {"R", &editor.getSlider (W::releaseParam), {111, 235, 37, 15}},
                                  {"Res", &editor.getSlider (W::resParam), {222, 0, 15, 151}},
                                  {"chart", &editor.getChart(), {237, 0, 144, 151}},
                                  {"Base", &editor.getSlider (W::baseParam), {237, 151, 144, 15}},
                                  {"wave view", &editor.getWaveGraph(), {237, 170, 144, 50}},
                                  {"LFO Freq", &editor.getSlider (W::lfoFreqParam), {237, 220, 144, 15}},
                                  {"Amp", &editor.getSlider (W::lfoAmpParam), {222, 170, 15, 50}},
                                  {"Skew", &editor.getSlider (W::skewParam), {237, 235, 72, 15}},
                                  {"Phase", &editor.getSlider (W::phaseParam), {309, 235, 72, 15}},
                                  {"mix", &editor.getSlider (W::mixParam), {385, 0, 15, 250}}};
    // Relies on the five modulation parameters having consecutive indices from mixModParam on. At
    // 50 pixels each they fill the height of 250 exactly.
    for (int i = 0; i < 5; ++i)
        parts.push_back ({"modulation knob", &editor.getSlider (W::mixModParam + i), {152, 50 * i, 66, 50}});
    expectPlaced (parts);

    for (int i = W::mixModParam; i <= W::lfoAmpModParam; ++i)
        EXPECT_TRUE (editor.getSlider (i).isForceRotary()) << i;
    // These parameters have sliders that can be fetched by index, but the sliders must stay
    // hidden.
    for (auto hidden : {W::modeParam, W::attackSlopeParam, W::releaseSlopeParam})
        EXPECT_FALSE (editor.getSlider (hidden).isVisible()) << hidden;
    // The captions are matched by offset from attackParam, so attack, decay, sustain and release
    // must stay consecutive and in that order.
    const juce::StringArray captions{"A", "D", "S", "R"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (editor.getSlider (W::attackParam + i).getName(), captions[i]);
}

TEST_F (WarpulseUITest, OpeningOnTriggerModeShowsTheButtonOnAndChangesNothing)
{
    WarpulseProcessor warpulse;
    warpulse.getParam (W::modeParam).setValueNotifying (1.0f, true, 0.0);
    warpulse.getFilter().setFilterType (0, 2);
    settle (warpulse);
    // Taken after settling and before the editor exists, so a difference found later can only come
    // from opening the editor.
    const auto before = describeProcessor (warpulse);

    WarpulseUI editor (warpulse);
    // Gives callbacks that the editor posted or timed a chance to run, since a late write to the
    // processor would count as a change too.
    pumpMessages (100);
    EXPECT_EQ (describeProcessor (warpulse), before);
    EXPECT_EQ (warpulse.getParam (W::modeParam).getName (32), "Trigger Mode");
    EXPECT_TRUE (editor.getModeButton().getMidiParam()->getPlainValue() != 0.0f);
    EXPECT_EQ (editor.getModeButton().findColour (juce::TextButton::buttonColourId), juce::Colour (0xff008000));
    // The picker's index is one below the filter's type here: type 2 appears as entry 1.
    EXPECT_EQ (editor.getChart().getTypePicker().getSelectedIndex(), 1) << "the chart shows the filter's high pass";
    EXPECT_TRUE (editor.getShapeGraph().currentFractions()[2] > 0.0f) << "trigger mode: the shape has a sustain";

    // Back to track mode, by the host: blue, and the shape loses its decay and sustain.
    warpulse.getParam (W::modeParam).setValueNotifying (0.0f, true, 0.0);
    // The button is recoloured some time after the parameter changes, so the test waits for the
    // colour. It stops if the colour never comes.
    ASSERT_TRUE (pumpUntil (
        [&]
        { return editor.getModeButton().findColour (juce::TextButton::buttonColourId) == juce::Colour (0xff0000ff); }));
    EXPECT_TRUE (pumpUntil ([&] { return editor.getShapeGraph().currentFractions()[2] == 0.0f; }));
}
} // namespace WarpulseUITests
