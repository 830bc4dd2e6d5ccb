/*
 * Checks the filter's editor in its normal and compact layouts, and the link between its two
 * pickers and the processor. The layout tests compare component bounds and names with fixed pixel
 * values. The picker test goes both ways: processor state must show in the editor without being
 * altered by it, and a pick must reach the processor. Changes that travel through the message loop
 * are waited for with pumpUntil.
 */
#include "effects/filter_modulation/AutoFilterUI.h"
#include "effects/filter_modulation/AutoFilterProcessor.h"
#include "tests/effects/filter_modulation/ModulationEditorTestSupport.h"

namespace AutoFilterUITests
{
using namespace gravik::test;
using juce::Rectangle;
using A = AutoFilterProcessor;

class AutoFilterUITest : public ModulationEditorTest
{
};

TEST_F (AutoFilterUITest, NormalLayoutPlacesChartLfoColumnAndBarsAsListed)
{
    AutoFilterProcessor filter;
    AutoFilterUI editor (filter);
    // No size has been set at this point, so 500 by 312 is what the editor gives itself.
    ASSERT_EQ (editor.getBounds(), Rectangle<int> (500, 312));
    EXPECT_EQ (editor.getName(), "tt filter control");

    // The rectangles fit together: the 15-pixel Res bar and the 313-pixel chart end at 328, and
    // the right column runs from 332 to 500. Warp and Phase share 153 pixels as two whole halves
    // of 76, which leaves one pixel free at 499.
    expectPlaced ({{"chart", &editor.getChart(), {15, 0, 313, 297}},
                   {"Freq", &editor.getSlider (A::freqParam), {15, 297, 313, 15}},
                   {"Res", &editor.getSlider (A::resParam), {0, 0, 15, 297}},
                   {"wave view", &editor.getWaveGraph(), {347, 0, 153, 104}},
                   {"LFO %", &editor.getSlider (A::lfoAmpParam), {332, 0, 15, 104}},
                   {"LFO Freq", &editor.getSlider (A::lfoFreqParam), {347, 104, 153, 15}},
                   {"Warp", &editor.getSlider (A::lfoWarpParam), {347, 119, 76, 15}},
                   {"Phase", &editor.getSlider (A::lfoPhaseParam), {423, 119, 76, 15}},
                   {"Mix", &editor.getSlider (A::mixParam), {332, 297, 168, 15}}});
    EXPECT_FALSE (editor.getSlider (A::enabledParam).isVisible()) << "no place, no knob in the corner";

    // Names cut to ten characters.
    const juce::StringArray names{"Enabled", "Mix", "Freq", "Res", "LFO Freq", "LFO %", "Warp", "Phase"};
    // Sliders are looked up by parameter index, so the names above must stay in the processor's
    // parameter order.
    for (int i = 0; i < A::numParams; ++i)
        EXPECT_EQ (editor.getSlider (i).getName(), names[i]);
}

TEST_F (AutoFilterUITest, CompactLayoutStacksChartOverWaveViewAndShortensTheLfoNames)
{
    AutoFilterProcessor filter;
    AutoFilterUI editor (filter);
    editor.setCompact (true);
    editor.setSize (240, 200);

    // layoutFor needs no editor and is given the same size and mode as the live one, whose
    // component bounds are checked after it. The rows end at 136, 187 and 200, and the two lower
    // bars take 113 pixels each of the 227.
    const auto l = AutoFilterUI::layoutFor (240, 200, true);
    EXPECT_EQ (l.chart, Rectangle<int> (13, 0, 227, 136));
    EXPECT_EQ (editor.getWaveGraph().getBounds(), Rectangle<int> (13, 150, 227, 37));
    EXPECT_EQ (editor.getSlider (A::lfoFreqParam).getBounds(), Rectangle<int> (13, 187, 113, 13));
    EXPECT_EQ (editor.getSlider (A::lfoWarpParam).getBounds(), Rectangle<int> (126, 187, 113, 13));
    EXPECT_EQ (editor.getSlider (A::lfoFreqParam).getName(), "Freq");
    EXPECT_EQ (editor.getSlider (A::lfoAmpParam).getName(), "%");
    for (auto hidden : {A::mixParam, A::lfoPhaseParam, A::enabledParam})
        EXPECT_FALSE (editor.getSlider (hidden).isVisible()) << hidden;

    // Leaving compact mode has to put the full name back, or the shortened one would stay.
    editor.setCompact (false);
    EXPECT_EQ (editor.getSlider (A::lfoFreqParam).getName(), "LFO Freq");
}

TEST_F (AutoFilterUITest, PickersFollowTheFilterAndOpeningChangesNothing)
{
    AutoFilterProcessor filter;
    filter.setFilterType (0, 6);
    filter.getLfo().getGenerator().setWaveType (WaveGenerator::square);
    settle (filter);
    // The snapshot is taken after settle, so that late effects of the setup above are not blamed
    // on the editor.
    const auto before = describeProcessor (filter);

    AutoFilterUI editor (filter);
    // Gives callbacks posted while the editor was built time to run; a write to the filter that
    // came late would otherwise be missed.
    pumpMessages (100);
    EXPECT_EQ (describeProcessor (filter), before);
    // Type 6 sits at picker position 5, and the selected index counts from 0, which gives 4.
    EXPECT_EQ (editor.getChart().getTypePicker().getSelectedIndex(), 4) << "low shelf is the fifth icon";
    EXPECT_EQ (editor.getWaveGraph().getWaveSelector().getSelectedIndex(), (int) WaveGenerator::square);

    // The third icon is band pass at 0 dB peak (type 4); the pickers never give types 3 or 9.
    editor.getChart().getTypePicker().setSelectedIndex (2);
    ASSERT_TRUE (pumpUntil ([&] { return filter.getFilterType() == 4; }));

    // A state load that changes the kind reaches the picker through the filter's change message.
    AutoFilterProcessor other;
    // Type 2 is index 1, while the picker stands at index 2 after the pick above, so it has to
    // move for the wait to succeed.
    other.setFilterType (0, 2);
    filter.applyStateTree (other.createStateTree (false), false);
    settle (filter);
    EXPECT_TRUE (pumpUntil ([&] { return editor.getChart().getTypePicker().getSelectedIndex() == 1; }));
}
} // namespace AutoFilterUITests
