#include "effect_chain/PluginWindow.h"
#include "rack_ui/EffectMenu.h"
#include "rack_ui/EffectRowUI.h"
#include "tests/rack_ui/RackTestSupport.h"

namespace EffectRowTests
{
using namespace gravik::test;

class EffectRowFixture : public RackFixture
{
};
} // namespace EffectRowTests

using namespace EffectRowTests;

TEST_F (EffectRowFixture, ABuiltInEditorSizesTheRow)
{
    loadGain (*chain, 0, 6.0f);
    EffectRowUI row (*chain->getSlot (0));

    auto* editor = row.getInlineEditor();
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (row.getName(), "Gain");
    EXPECT_EQ (row.getComponentID(), "Effect0");
    EXPECT_TRUE (row.getAutomationButton().isVisible());
    EXPECT_TRUE (row.getPresetSelector().isVisible());
    EXPECT_EQ (row.getNumGenericSliders(), 0);
    // The row takes the editor's size with a margin; it may grow to twice the editor.
    EXPECT_EQ (row.getConstrainer().getMaximumWidth(), 2 * (row.getWidth() - 20));
    EXPECT_EQ (row.getConstrainer().getMaximumHeight(), 2 * (row.getHeight() - 20));
    renderToPng (row, "effect_row_builtin");

    // The automation editor slides out 250 pixels and back.
    const auto width = row.getWidth();
    row.getAutomationButton().setToggleState (true, juce::dontSendNotification);
    row.buttonClicked (&row.getAutomationButton());
    EXPECT_EQ (row.getWidth(), width + EffectRowUI::automationWidth);
    EXPECT_EQ (row.getAutomationEditor().getWidth(), EffectRowUI::automationWidth);
    renderToPng (row, "effect_row_automation");
    row.getAutomationButton().setToggleState (false, juce::dontSendNotification);
    row.buttonClicked (&row.getAutomationButton());
    EXPECT_EQ (row.getWidth(), width);

    // Another effect taking the slot's place (a preset, a state, a menu pick): the inline editor goes
    // before the effect it shows is deleted, and the new effect's editor comes in.
    juce::Component::SafePointer<juce::Component> editorShown (row.getInlineEditor());
    auto& leaving = PluginEffect::processorLeavingHook();
    const auto rowsHook = leaving;
    bool editorWasGone = false;
    leaving = [&] (juce::AudioProcessor& processor)
    {
        if (rowsHook)
            rowsHook (processor);
        editorWasGone = editorShown == nullptr;
    };
    auto* slot = chain->getExistingSlot (0);
    slot->setDescription (builtIn ("Limiter", LimiterProcessor::limiterTypeId), true);
    ASSERT_TRUE (
        pumpUntil ([&] { return slot->hasProcessor() && slot->getEffect().getProcessor()->getName() == "Limiter"; }));
    leaving = rowsHook;
    EXPECT_TRUE (editorWasGone);
    pumpMessages (20);
    ASSERT_NE (row.getInlineEditor(), nullptr);
    EXPECT_EQ (row.getName(), "Limiter");

    // The load button of a full slot empties it without a menu.
    row.buttonClicked (&row.getLoadButton());
    ASSERT_TRUE (pumpUntil ([&] { return !slot->hasProcessor(); }));
    pumpMessages (20);
    EXPECT_EQ (row.getInlineEditor(), nullptr);
    EXPECT_FALSE (row.getPresetSelector().isVisible());
    EXPECT_FALSE (row.getLoadButton().getToggleState());
    EXPECT_EQ (row.getName(), "Effect");
    renderToPng (row, "effect_row_empty");
}

TEST_F (EffectRowFixture, HostedPluginsShowGenericSliders)
{
    // Every built-in brings its own editor now, the convolution reverb last of them.
    loadBuiltIn (*chain, 0, builtIn ("Cavernix", CavernixProcessor::cavernixTypeId));
    EffectRowUI builtInRow (*chain->getSlot (0));
    EXPECT_NE (builtInRow.getInlineEditor(), nullptr);
    EXPECT_EQ (builtInRow.getNumGenericSliders(), 0);

    auto& hosted = loadHosted (*chain, 1, testGain);
    EffectRowUI hostedRow (*chain->getSlot (1));
    hostedRow.setSize (400, 200);
    EXPECT_EQ (hostedRow.getNumGenericSliders(), std::min ((int) hosted.getParameters().size(), 2 * 4));
    EXPECT_EQ (hostedRow.getGenericSlider (0).getBounds(), juce::Rectangle<int> (25, 35, 70, 60));
    EXPECT_TRUE (hostedRow.getViewButton().isVisible());
    renderToPng (hostedRow, "effect_row_hosted");

    // The view button opens the plug-in's window.
    ignoreXErrors();
    hostedRow.buttonClicked (&hostedRow.getViewButton());
    EXPECT_NE (PluginWindow::findWindowFor (hosted), nullptr);
    PluginWindow::closeWindowsFor (hosted);

    // A row too low for a slider hides them rather than dividing by zero.
    hostedRow.setSize (400, 50);
    for (int i = 0; i < hostedRow.getNumGenericSliders(); ++i)
        EXPECT_FALSE (hostedRow.getGenericSlider (i).isVisible());
}

TEST_F (EffectRowFixture, DeleteEmptiesTheSlotAndTheSortModeIsShared)
{
    loadGain (*chain, 0, 0.0f);
    EffectRowUI row (*chain->getSlot (0));
    EXPECT_FALSE (row.keyPressed (juce::KeyPress (juce::KeyPress::deleteKey), &row)); // not focused
    EXPECT_FALSE (
        row.keyPressed (juce::KeyPress (juce::KeyPress::deleteKey, juce::ModifierKeys::shiftModifier, 0), &row));

    row.emptySlot();
    ASSERT_TRUE (pumpUntil ([&] { return !chain->getExistingSlot (0)->hasProcessor(); }));

    // "Sort By" in one menu holds for every menu after it; other results go to the slot.
    EXPECT_EQ (EffectMenu::getSortMode(), 3);
    EffectMenu::handleResult (1002, nullptr);
    EXPECT_EQ (EffectMenu::getSortMode(), 2);
    EffectMenu::handleResult (1003, nullptr);

    const auto effects = KnownPlugins::getKnownEffects (ProcessorServices::getShared()->getKnownPluginList());
    const auto gainIndex = [&]
    {
        for (int i = 0; i < effects.size(); ++i)
            if (effects[i].name == "Gain")
                return i;
        return -1;
    }();
    ASSERT_GE (gainIndex, 0);
    EffectMenu::handleResult (PluginReferencer::menuIdBase + gainIndex, &row.getSlot());
    ASSERT_TRUE (pumpUntil ([&] { return chain->getExistingSlot (0)->hasProcessor(); }));
    EffectMenu::handleResult (PluginReferencer::menuIdBase + gainIndex, nullptr); // the slot went: ignored
}
