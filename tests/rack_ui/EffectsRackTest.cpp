/*
 * Drives the rack's components directly, without a window, and checks that what they show agrees
 * with the effect chain behind them. The fixture supplies a chain; a test puts effects into its
 * slots, builds a rack or a single panel on it, then resizes it or hands it made-up mouse and drag
 * events. Loading an effect and changing the host are checked only after the message loop has run.
 * The shapes follow from width over height, so the sizes used here choose the layout under test.
 */
#include "rack_ui/EffectsRack.h"
#include "plugin_base/AudioNode.h"
#include "rack_ui/AudioNodeUI.h"
#include "tests/rack_ui/RackTestSupport.h"

namespace EffectsRackTests
{
using namespace gravik::test;

// Adds nothing to its base: deriving gives these tests a suite name of their own, since GoogleTest
// takes it from the fixture class.
class EffectsRackFixture : public RackFixture
{
};
} // namespace EffectsRackTests

using namespace EffectsRackTests;

TEST_F (EffectsRackFixture, ARackBindsFourSlotsAndFollowsItsReferencer)
{
    ASSERT_EQ (chain->getNumSlots(), 1);
    EffectsRack rack (*chain);
    EXPECT_EQ (chain->getNumSlots(), 4); // slots 1 to 3 were added
    EXPECT_EQ (rack.getComponentID(), "Control5");
    for (int i = 0; i < EffectsRack::numPanels; ++i)
        EXPECT_EQ (rack.getPanel (i).getSlot(), chain->getExistingSlot (i));

    EffectsHost other;
    rack.getReferencer().setHost (&other);
    pumpMessages (20);
    EXPECT_EQ (rack.getPanel (3).getSlot(), other.getExistingSlot (3));
    // The second host was declared after the rack and so is destroyed first; going back to the
    // fixture's chain keeps the rack from ending the test bound to a dead host.
    rack.getReferencer().setHost (chain.get());
    pumpMessages (20);
    EXPECT_EQ (rack.getPanel (0).getSlot(), chain->getExistingSlot (0));
}

TEST_F (EffectsRackFixture, PanelsShowTheirSlotAndTakeDroppedEffects)
{
    fillRackChain();
    chain->getExistingSlot (2)->getEffect().getEnabledParam().setValueNotifying (0.0f, false, 0.0);
    // Asking for slot 4 makes a fifth, empty slot, one more than the rack has panels; the separate
    // panel below uses it.
    chain->getSlot (4);
    EffectsRack rack (*chain);

    rack.setSize (400, 300); // panels of 100 x 300: strips
    EXPECT_EQ (rack.getPanel (0).getSelector().getShownText(), "Gain");
    EXPECT_TRUE (rack.getPanel (0).getEnableButton().isEnabled());
    EXPECT_GT (rack.getPanel (0).getNumSliders(), 0);
    renderToPng (rack, "effects_rack_strips");

    rack.setSize (800, 200); // 200 x 200: XY pads
    EXPECT_TRUE (rack.getPanel (1).getPad().isVisible());
    renderToPng (rack, "effects_rack_pads");

    // At exactly half as wide as high nothing moves.
    auto& panel = rack.getPanel (0);
    // The bounds come from the 200 x 200 layout. 100 / 200 is exactly 0.5, which selects no
    // layout, so the children must keep them.
    const auto selectorBefore = panel.getSelector().getBounds();
    panel.setSize (100, 200);
    EXPECT_EQ (panel.getSelector().getBounds(), selectorBefore);

    // An empty slot's panel says so and disables its buttons.
    EffectPanel empty (chain->getSlot (4));
    empty.setSize (60, 300);
    EXPECT_EQ (empty.getSelector().getShownText(), "Effect");
    EXPECT_FALSE (empty.getEnableButton().isEnabled());
    EXPECT_FALSE (empty.getViewButton().isEnabled());

    // Only known identifiers are taken; a dropped effect loads without switching "enabled" on.
    EXPECT_FALSE (empty.isInterestedInDragSource (dragOf ("no such plug-in", nullptr, {})));
    const auto limiter = builtIn ("Limiter", LimiterProcessor::limiterTypeId);
    const auto drag = dragOf (limiter.createIdentifierString(), nullptr, {5, 5});
    ASSERT_TRUE (empty.isInterestedInDragSource (drag));
    auto& enabled = chain->getExistingSlot (4)->getEffect().getEnabledParam();
    // Read before the drop, so the later comparison holds whichever state the empty slot started
    // in.
    const auto enabledBefore = enabled.getValue();
    empty.itemDragEnter (drag);
    EXPECT_TRUE ((bool) empty.getProperties()["dragActive"]);
    empty.itemDropped (drag);
    EXPECT_FALSE ((bool) empty.getProperties()["dragActive"]);
    // The drop only starts the load. The slot must hold its processor before the panel can be
    // checked, and the extra pumping afterwards lets the panel catch up.
    ASSERT_TRUE (pumpUntil ([this] { return chain->getExistingSlot (4)->hasProcessor(); }));
    EXPECT_EQ (enabled.getValue(), enabledBefore);
    pumpMessages (20);
    EXPECT_EQ (empty.getSelector().getShownText(), "Limiter");
    EXPECT_TRUE (empty.getEnableButton().isEnabled());
}

TEST_F (EffectsRackFixture, TheXYPadDrivesTheSlotsFirstTwoProxies)
{
    loadGain (*chain, 0, 0.0f);
    EffectPanel panel (chain->getSlot (0));
    panel.setSize (200, 200);
    auto& pad = panel.getPad();
    ASSERT_TRUE (pad.isVisible());

    const auto w = (float) pad.getWidth(), h = (float) pad.getHeight();
    pad.mouseDown (mouseAt (pad, {w * 0.25f, h * 0.25f}, {w * 0.25f, h * 0.25f}));
    // Ends outside the pad, right of and above it: x is limited to 1, and y, which grows upwards,
    // also ends at 1.
    pad.mouseDrag (mouseAt (pad, {w * 2.0f, -10.0f}, {w * 0.25f, h * 0.25f}));
    pad.mouseUp (mouseAt (pad, {w * 2.0f, -10.0f}, {w * 0.25f, h * 0.25f}));
    EXPECT_FLOAT_EQ (chain->getExistingSlot (0)->getProxy (0)->getValue(), 1.0f);
    EXPECT_FLOAT_EQ (chain->getExistingSlot (0)->getProxy (1)->getValue(), 1.0f);

    // x is 25 / 100 = 0.25; y counts from the bottom, so 1 - 75 / 100 = 0.25.
    const auto values = XY_EffectPad::valuesAt ({25.0f, 75.0f}, {0, 0, 100, 100});
    EXPECT_FLOAT_EQ (values.x, 0.25f);
    EXPECT_FLOAT_EQ (values.y, 0.25f);
    // An area without size gives zero for both values instead of dividing by its width or height.
    EXPECT_EQ (XY_EffectPad::valuesAt ({-5.0f, 500.0f}, {0, 0, 0, 0}), juce::Point<float> (0.0f, 0.0f));
}

TEST_F (EffectsRackFixture, MixingModuleIsAlwaysAHundredWide)
{
    AudioNode node;
    AudioNodeUI module (node, "Sampler 1");
    EXPECT_FALSE (module.getSoloButton().isVisible()); // solo off

    // The width given only steers the layout: 200 yields an 80-pixel meter from x 5 to 85, with
    // the pan knob at 86, while the module itself ends up 100 wide.
    module.setSize (200, 150);
    EXPECT_EQ (module.getWidth(), 100);
    EXPECT_EQ (module.getHeight(), 150);
    EXPECT_EQ (module.getMeter().getWidth(), 80);
    EXPECT_EQ (module.getPanKnob().getBounds(), juce::Rectangle<int> (86, 25, 12, 12));
    EXPECT_TRUE (module.getLabel().isVisible());
    renderToPng (module, "mixing_module");

    module.setSize (60, 150);
    EXPECT_EQ (module.getWidth(), 100);
    EXPECT_FALSE (module.getLabel().isVisible());
    // The compact form drops the label and spreads the meter over the module's width less 2 pixels
    // a side: 100 - 4 = 96.
    EXPECT_EQ (module.getMeter().getBounds(), juce::Rectangle<int> (2, 30, 96, 100));

    // Given far more than it can use, its meter still leaves room for the knob column.
    module.setSize (400, 150);
    EXPECT_LE (module.getMeter().getRight(), 85);
    EXPECT_GT (module.getPanKnob().getWidth(), 0);
}
