/*
 * Drives the rack's row components against an effect chain by calling their mouse, key, button and
 * drag handlers directly. An EffectsReferencer names the chain to show; a CollapsingRowUI built on
 * it holds a controls container and one effect row for each slot, and PadDetailsRow wraps such a
 * row. Input changes the chain and the rows catch up through the message loop, so tests pump
 * messages before they look at rebuilt rows. The checks cover the components, the saved state and,
 * for reordering, the sound.
 */
#include "rack_ui/CollapsingRowUI.h"
#include "rack_ui/ControlsContainer.h"
#include "rack_ui/EffectRowUI.h"
#include "rack_ui/PadDetailsRow.h"
#include "tests/rack_ui/RackTestSupport.h"

namespace CollapsingRowTests
{
using namespace gravik::test;

class CollapsingRowFixture : public RackFixture
{
protected:
    void TearDown() override
    {
        // This dereferences the chain, so it has to run before the base class tears down.
        RackOwnerViews::install (*chain, nullptr);
        RackFixture::TearDown();
    }

    /** The effect row of the slot among the row's rows. */
    static EffectRowUI* rowOf (CollapsingRowUI& row, PluginReferencer* slot)
    {
        // The list also holds the controls container, which the cast skips. Slots are compared by
        // address, and a slot without a row gives null, which callers must check.
        for (auto* r : row.getRows())
            if (auto* effectRow = dynamic_cast<EffectRowUI*> (r); effectRow != nullptr && &effectRow->getSlot() == slot)
                return effectRow;
        return nullptr;
    }

    /** A press on the row's own area, as the collapsing row hears it from its nested children. */
    static void pressOn (CollapsingRowUI& row, juce::Component& pressed)
    {
        row.mouseDown (mouseAt (pressed, {30.0f, 30.0f}, {30.0f, 30.0f}));
    }

    /** The name of the processor each slot of the saved chain holds, in slot order. */
    juce::StringArray savedOrder()
    {
        juce::ValueTree parent ("state");
        chain->saveChain (parent);
        // The list takes the live names first and the saved ones after them, so two slots give
        // four entries and a test sees at once whether state and chain agree. An empty live slot
        // shows as "-", a saved identifier that is not known as "?" and its text.
        juce::StringArray names;
        for (int i = 0; i < chain->getNumSlots(); ++i)
            names.add (chain->getSlotProcessor (i) != nullptr ? chain->getSlotProcessor (i)->getName() : "-");
        const auto tree = parent.getChildWithName ("effectsChain");
        for (int i = 0; i < chain->getNumSlots(); ++i)
        {
            const auto stored =
                tree.getChildWithName ("effect" + juce::String (i)).getProperty ("pluginName").toString();
            // The stored identifier is turned back into a plug-in name so that the saved half can
            // be compared with the live half.
            const auto known =
                KnownPlugins::findForStoredIdentifier (ProcessorServices::getShared()->getKnownPluginList(), stored);
            names.add (known.has_value() ? known->name : "?" + stored);
        }
        return names;
    }
};
} // namespace CollapsingRowTests

using namespace CollapsingRowTests;

TEST_F (CollapsingRowFixture, ControlsContainerListsModulesShowsOneAndGoesBack)
{
    RackOwnerViews::install (*chain, std::make_shared<NamedModules> (10));
    ControlsContainer container (chain.get());
    container.setSize (120, 150);

    ASSERT_EQ (container.getNumModuleButtons(), 10);
    // Ten modules need two columns of up to six buttons, so the container grows past the 120 it
    // was given: 20 + 2 * 70 + 20 = 180. Button 6 opens the second column at 20 + 70 = 90.
    EXPECT_EQ (container.getWidth(), 180);
    EXPECT_EQ (container.getModuleButton (5).getBounds(), juce::Rectangle<int> (20, 125, 70, 21));
    EXPECT_EQ (container.getModuleButton (6).getX(), 90);
    renderToPng (container, "controls_container_list");

    container.buttonClicked (&container.getModuleButton (3));
    ASSERT_NE (container.getContent(), nullptr);
    EXPECT_EQ (container.getName(), "Module 3");
    EXPECT_FALSE (container.getModuleButton (0).isVisible());
    renderToPng (container, "controls_container_module");

    // Delete returns to the list; a second one destroys a container that is not in a collapsing row.
    juce::Component parent;
    parent.addAndMakeVisible (container);
    const juce::KeyPress del (juce::KeyPress::deleteKey);
    // Only one delete is sent, because the container is a local variable and nothing but its scope
    // may destroy it.
    EXPECT_TRUE (container.keyPressed (del, &container));
    EXPECT_EQ (container.getContent(), nullptr);
    EXPECT_EQ (container.getName(), "Control");

    // The row layout restores a module by name, and an unknown name goes back to the list.
    chain->getUIState().setProperty ("controlName0", "Module 7", nullptr);
    chain->restoreRowLayout ({&container});
    EXPECT_EQ (container.getName(), "Module 7");
    // Module 7 is still showing here, so the empty content afterwards proves that the unknown name
    // removed it.
    chain->getUIState().setProperty ("controlName0", "Gone", nullptr);
    chain->restoreRowLayout ({&container});
    EXPECT_EQ (container.getContent(), nullptr);
    // The parent was declared later and is destroyed first, so the container is taken out while
    // both exist.
    parent.removeChildComponent (&container);
}

TEST_F (CollapsingRowFixture, ModuleListDrawsAllItsCaptionsAtOneSizeThatFitsEach)
{
    // A deck's list: a long and a short name side by side came out at very different sizes.
    auto modules = std::make_shared<NamedModules> (0);
    // The names are filled in before the install, so the container finds all six when it is built.
    modules->names = {"Deck Control", "Slicer", "Loop Roll", "Effects Rack", "Cues", "Scratching"};
    RackOwnerViews::install (*chain, modules);
    ControlsContainer container (chain.get());

    for (const auto& size : {juce::Point<int> (120, 150), juce::Point<int> (120, 200)})
    {
        container.setSize (size.x, size.y);
        SCOPED_TRACE (size.toString());

        const auto fontOf = [&] (int i)
        {
            auto& button = container.getModuleButton (i);
            return sheet.getTextButtonFont (button, button.getHeight());
        };

        for (int i = 0; i < container.getNumModuleButtons(); ++i)
        {
            auto& button = container.getModuleButton (i);
            // Comparing each height with the first button's makes them all equal. The longest
            // caption therefore limits the size of the others.
            EXPECT_FLOAT_EQ (fontOf (i).getHeight(), fontOf (0).getHeight()) << button.getButtonText();
            // The caption must leave 8 pixels of the width free and its font may take 70% of the
            // height: a button of 70 by 21 allows 62 pixels of text at a height of up to 14.7.
            EXPECT_LE (fontOf (i).getStringWidthFloat (button.getButtonText()), (float) button.getWidth() - 8.0f)
                << button.getButtonText() << " fits on one line";
            EXPECT_LE (fontOf (i).getHeight(), (float) button.getHeight() * 0.7f);
        }
    }

    renderToPng (container, "controls_container_deck_names");
}

TEST_F (CollapsingRowFixture, AContainerWithoutAChainOrModulesShowsOnlyItsCard)
{
    ControlsContainer container (nullptr);
    EXPECT_EQ (container.getNumModuleButtons(), 0);
    // With no modules to choose from, neither the load button nor a name may create content or
    // touch the null chain.
    container.buttonClicked (&container.getLoadButton());
    EXPECT_EQ (container.getContent(), nullptr);
    container.selectControl ("anything");
    EXPECT_EQ (container.getContent(), nullptr);
}

TEST_F (CollapsingRowFixture, PanelsCollapseAndExpandOnlyInsideACollapsingRow)
{
    chain->getSlot (1);
    // The row takes the referencer by reference, so the counted pointer is declared first and
    // outlives it.
    juce::ReferenceCountedObjectPtr<EffectsReferencer> referencer (new EffectsReferencer (*chain));
    CollapsingRowUI row (*referencer);
    row.setSize (800, 150);
    auto* effectRow = rowOf (row, chain->getExistingSlot (0));
    ASSERT_NE (effectRow, nullptr);
    EXPECT_EQ (effectRow->getWidth(), 20); // a new row starts collapsed
    renderToPng (*effectRow, "effect_row_collapsed");

    // A click on a collapsed row expands it to its remembered width.
    effectRow->mouseUp (mouseAt (*effectRow, {10.0f, 60.0f}, {10.0f, 60.0f}));
    // Both conditions are needed: a row that has not begun to move is not animating either, so the
    // width shows that the expansion is complete.
    ASSERT_TRUE (pumpUntil ([&] { return !effectRow->isAnimating() && effectRow->getWidth() == 250; }));
    // The controls container is row 0, so the first slot's effect row saves its width under index
    // 1.
    EXPECT_EQ (chain->getUIState().getProperty ("width1"), juce::var (250)); // each step saved

    // Elsewhere than the left strip, or after a drag, nothing; the left strip collapses it.
    effectRow->mouseUp (mouseAt (*effectRow, {100.0f, 60.0f}, {100.0f, 60.0f}));
    // This one ends in the left strip, but its two points are 30 pixels apart, which makes it a
    // drag and not a click.
    effectRow->mouseUp (mouseAt (*effectRow, {10.0f, 60.0f}, {40.0f, 60.0f}));
    EXPECT_FALSE (effectRow->isAnimating());
    effectRow->mouseUp (mouseAt (*effectRow, {10.0f, 60.0f}, {10.0f, 60.0f}));
    ASSERT_TRUE (pumpUntil ([&] { return !effectRow->isAnimating() && effectRow->getWidth() == 20; }));

    // Outside a collapsing row a click never collapses.
    DynamicControl loose ("loose");
    // The same click at x = 10 collapsed the row above; here there is no collapsing row as parent,
    // so the width stays 400.
    loose.mouseUp (mouseAt (loose, {10.0f, 50.0f}, {10.0f, 50.0f}));
    EXPECT_FALSE (loose.isAnimating());
    EXPECT_EQ (loose.getWidth(), 400);
    // Shrinking to 40 by 40 hides the resize corner but must not replace the remembered width, or
    // a later expansion would open at 40.
    loose.setSize (40, 40);
    EXPECT_FALSE (loose.getResizeCorner().isVisible());
    EXPECT_EQ (loose.getRememberedWidth(), 400);
}

TEST_F (CollapsingRowFixture, RowsFollowTheChainAndTheAddButtonAppendsASlot)
{
    juce::ReferenceCountedObjectPtr<EffectsReferencer> referencer (new EffectsReferencer (*chain));
    CollapsingRowUI row (*referencer);
    row.setSize (400, 150);
    ASSERT_EQ (row.getRows().size(), 2); // the controls container and one effect row

    row.buttonClicked (&row.getAddButton());
    EXPECT_EQ (chain->getNumSlots(), 2);
    // The chain has its new slot at once, while the row adds its component when the message loop
    // runs.
    pumpMessages (20);
    EXPECT_EQ (row.getRows().size(), 3);
    EXPECT_NE (rowOf (row, chain->getExistingSlot (1)), nullptr);

    // A change message of the same chain and slot count keeps the row components.
    auto* before = row.getRows()[1];
    // The synchronous form calls the listeners before it returns, so no pumping is needed before
    // the pointers are compared.
    chain->sendSynchronousChangeMessage();
    EXPECT_EQ (row.getRows()[1], before);

    // Another chain rebuilds.
    EffectsHost other;
    referencer->setHost (&other);
    pumpMessages (20);
    EXPECT_EQ (row.getChain(), &other);
    EXPECT_EQ (row.getRows().size(), 2);
    // The other host is destroyed before the row and the referencer, so both are led back to the
    // fixture's chain first.
    referencer->setHost (chain.get());
    pumpMessages (20);
}

TEST_F (CollapsingRowFixture, DraggingAnEffectRowReordersTheChainInStateAndSound)
{
    // A gain ahead of a limiter raises the signal that is then limited, while a gain behind it
    // raises the limited signal. The order can therefore be heard in the output level.
    loadGain (*chain, 0, 18.0f);
    loadBuiltIn (*chain, 1, builtIn ("Limiter", LimiterProcessor::limiterTypeId));
    const auto gainFirst = runSine (40).first;
    EXPECT_EQ (savedOrder(), juce::StringArray ({"Gain", "Limiter", "Gain", "Limiter"}));

    juce::ReferenceCountedObjectPtr<EffectsReferencer> referencer (new EffectsReferencer (*chain));
    CollapsingRowUI row (*referencer);
    row.setSize (600, 150);
    auto* gainRow = rowOf (row, chain->getExistingSlot (0));
    auto* limiterRow = rowOf (row, chain->getExistingSlot (1));
    ASSERT_TRUE (gainRow != nullptr && limiterRow != nullptr);

    // A drag that is not an effect row, or not yet past the gain row's right edge, changes nothing.
    pressOn (row, *limiterRow);
    row.itemDragMove (dragOf ("component", row.getRows()[0], {gainRow->getRight(), 50}));
    // The edge itself counts: with the gain row's right edge at 200, a drag at 201 changes nothing
    // and the one at 200 below swaps the rows.
    row.itemDragMove (dragOf ("component", limiterRow, {gainRow->getRight() + 1, 50}));
    EXPECT_EQ (chain->getSlotProcessor (0)->getName(), "Gain");

    row.itemDragMove (dragOf ("component", limiterRow, {gainRow->getRight(), 50}));
    // Both halves of the list have turned round, so the saved state follows the drag as well as
    // the live chain.
    EXPECT_EQ (savedOrder(), juce::StringArray ({"Limiter", "Gain", "Limiter", "Gain"}));
    EXPECT_LT (limiterRow->getX(), gainRow->getX());

    const auto limiterFirst = runSine (40).first;
    const auto before = gainFirst.getRMSLevel (0, 0, blockSize), after = limiterFirst.getRMSLevel (0, 0, blockSize);
    // The levels must differ by more than a tenth of the louder one: 0.50 against 0.54 would fail,
    // as 0.04 is less than 0.054.
    EXPECT_GT (std::abs (before - after), 0.1f * std::max (before, after)) << before << " " << after;
}

TEST_F (CollapsingRowFixture, ADroppedKnownPluginLoadsIntoTheFirstEmptySlot)
{
    loadGain (*chain, 0, 0.0f);
    juce::ReferenceCountedObjectPtr<EffectsReferencer> referencer (new EffectsReferencer (*chain));
    CollapsingRowUI row (*referencer);
    row.setSize (400, 150);

    // A component drag without a source and an unknown identifier are both ignored. The pumping
    // gives a wrongly started load time to show up as a second slot.
    row.itemDropped (dragOf ("component", nullptr, {10, 10}));
    row.itemDropped (dragOf ("no such plug-in", nullptr, {10, 10}));
    pumpMessages (20);
    EXPECT_EQ (chain->getNumSlots(), 1);

    const auto limiter = builtIn ("Limiter", LimiterProcessor::limiterTypeId);
    row.itemDropped (dragOf (limiter.createIdentifierString(), nullptr, {10, 10}));
    ASSERT_TRUE (pumpUntil ([this] { return chain->getSlotProcessor (1) != nullptr; }));
    EXPECT_EQ (chain->getSlotProcessor (1)->getName(), "Limiter");
    // The row is waited for separately, because it appears only after the chain has taken the
    // plug-in.
    ASSERT_TRUE (pumpUntil ([&] { return rowOf (row, chain->getExistingSlot (1)) != nullptr; }));
}

TEST_F (CollapsingRowFixture, DetailsRowFollowsTheFocusUnlessLocked)
{
    fillRackChain();
    juce::ReferenceCountedObjectPtr<EffectsReferencer> focused (new EffectsReferencer (*chain));
    // The name is set before the details row is built, since its component ID contains the name
    // with the spaces removed.
    focused->setName ("focused item");
    PadDetailsRow details (*focused);
    details.setSize (1400, 260);
    EXPECT_EQ (details.getComponentID(), "Control8PadDetailsRowfocuseditem");
    EXPECT_EQ (details.getCollapsingRow().getChain(), chain.get());

    // Only rows still at the collapsed width of 20 are opened, so that the picture shows their
    // contents.
    for (auto* row : details.getCollapsingRow().getRows())
        if (auto* effectRow = dynamic_cast<EffectRowUI*> (row); effectRow != nullptr && effectRow->getWidth() == 20)
            effectRow->setSize (effectRow->getRememberedWidth(), effectRow->getHeight());
    pumpMessages (50);
    renderToPng (details, "details_row_rack");

    const auto& limits = details.getConstrainer();
    EXPECT_EQ (limits.getMinimumWidth(), 400);
    EXPECT_EQ (limits.getMinimumHeight(), 120);
    EXPECT_EQ (limits.getMaximumWidth(), 2000);
    EXPECT_EQ (limits.getMaximumHeight(), 300);
    EXPECT_TRUE (details.keyPressed (juce::KeyPress (juce::KeyPress::deleteKey), &details));

    EffectsHost other;
    // The synchronous notification puts the lock in force before the focus moves on the next line.
    details.getLockButton().setToggleState (true, juce::sendNotificationSync);
    focused->setHost (&other);
    pumpMessages (20);
    EXPECT_EQ (details.getCollapsingRow().getChain(), chain.get());

    details.getLockButton().setToggleState (false, juce::sendNotificationSync);
    // The referencer already points at the other host from the locked step. It is set again after
    // unlocking, and only then is the details row expected to follow.
    focused->setHost (&other);
    pumpMessages (20);
    EXPECT_EQ (details.getCollapsingRow().getChain(), &other);
    // The other host goes out of scope before the details row, so the focus returns to the
    // fixture's chain first.
    focused->setHost (chain.get());
    pumpMessages (20);
}
