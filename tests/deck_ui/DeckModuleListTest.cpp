/*
 * Checks the deck's module list and the rack rows under its waveform. With the deck's views
 * installed, its chain offers the deck modules: a module is made by index, carries the name at
 * that index in the shared name list, and is found again by that name when a row layout is
 * restored. The list joins the waveform, with its pads, rack and cues panels, to rows that show
 * the deck's chain. The tests also cover dropped files, the split of the height, and views that
 * outlive their deck.
 */
#include "deck_ui/DeckModuleList.h"
#include "deck_ui/DeckControl.h"
#include "deck_ui/DeckRackViews.h"
#include "deck_ui/LoopRoller.h"
#include "deck_ui/tt_Cues.h"
#include "deck_ui/tt_ScratchControl.h"
#include "deck_ui/tt_Slicer.h"
#include "rack_ui/AudioNodeUI.h"
#include "rack_ui/CollapsingRowUI.h"
#include "rack_ui/ControlsContainer.h"
#include "rack_ui/EffectRowUI.h"
#include "rack_ui/EffectsRack.h"
#include "sampler_ui/SamplerPad.h"
#include "tests/deck_ui/DeckViewFixture.h"
#include "tests/support/ShownMessages.h"
#include "tests/support/ViewRender.h"
#include "turntable/TurntableEffectsHost.h"

using namespace gravik::test;

namespace DeckModuleListTests
{
// A null component counts as not being the view, since a dynamic_cast of null gives null.
template <typename View>
bool is (const std::unique_ptr<juce::Component>& component)
{
    return dynamic_cast<View*> (component.get()) != nullptr;
}

class DeckModuleListView : public DeckViewFixture
{
protected:
    // A test may have moved the focus to a chain on its own stack, which is gone by now. The focus
    // goes back to the deck's chain before the base fixture takes the deck apart, even when a test
    // ended early on a failed assertion.
    void TearDown() override
    {
        manager.focusChain (deck->getEffectsHost());
        DeckViewFixture::TearDown();
    }

    TurntableEffectsHost& chain() { return *dynamic_cast<TurntableEffectsHost*> (deck->getEffectsHost()); }
};

TEST_F (DeckModuleListView, TheDecksRackOffersItsModulesInOrderAndItsRowsFirst)
{
    // Must come before the lookup below, so that the chain has the deck's views to give.
    ASSERT_TRUE (DeckRackViews::install (*deck));
    auto& views = RackOwnerViews::forChain (chain());
    const auto names = views.getModuleNames();
    ASSERT_EQ (names, TurntableEffectsHost::getModuleNames());

    const std::unique_ptr<juce::Component> modules[] = {views.createModule (0), views.createModule (1),
                                                        views.createModule (2), views.createModule (3),
                                                        views.createModule (4), views.createModule (5)};
    EXPECT_TRUE (is<DeckControl> (modules[0]));
    EXPECT_TRUE (is<LoopRoller> (modules[1]));
    EXPECT_TRUE (is<EffectsRack> (modules[2]));
    EXPECT_TRUE (is<tt_Cues> (modules[3]));
    EXPECT_TRUE (is<tt_ScratchControl> (modules[4]));
    EXPECT_TRUE (is<tt_Slicer> (modules[5]));
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (modules[i]->getName(), names[i]) << "the rows find a module again by its name";
    EXPECT_EQ (dynamic_cast<EffectsRack&> (*modules[2]).getReferencer().getHost(), &chain());
    // Six modules make 0 to 5 the valid indexes; one past either end gives null.
    EXPECT_EQ (views.createModule (6), nullptr);
    EXPECT_EQ (views.createModule (-1), nullptr);

    // Asking for slot 5 makes the chain hold slots 0 to 5, hence the 8 rows below: strip, controls
    // and 6 slots.
    chain().getSlot (5);
    const auto rows = views.createDefaultRows (chain());
    ASSERT_EQ (rows.size(), 8u) << "strip, controls, one row per slot";
    ASSERT_TRUE (is<AudioNodeUI> (rows[0]));
    EXPECT_EQ (dynamic_cast<AudioNodeUI&> (*rows[0]).getLabel().getText(), chain().getName());
    ASSERT_TRUE (is<ControlsContainer> (rows[1]));
    EXPECT_EQ (dynamic_cast<ControlsContainer&> (*rows[1]).getNumModuleButtons(), 6);
    for (size_t i = 2; i < rows.size(); ++i)
        EXPECT_TRUE (is<EffectRowUI> (rows[i])) << i;

    // A plain chain keeps the plain rows, and a deck that has gone makes nothing.
    EffectsHost plain;
    EXPECT_TRUE (is<ControlsContainer> (views.createDefaultRows (plain).front()));
    auto doomed = std::make_unique<Turntable> (nullptr);
    ASSERT_TRUE (DeckRackViews::install (*doomed));
    DeckRackViews orphanViews (*dynamic_cast<TurntableEffectsHost*> (doomed->getEffectsHost()));
    doomed.reset();
    // Index 0 is in range, so the null comes from the missing deck.
    EXPECT_EQ (orphanViews.createModule (0), nullptr);
}

TEST_F (DeckModuleListView, TheRowsBringBackTheModuleTheyShowedScratchingIncluded)
{
    DeckRackViews::install (*deck);
    for (const auto& name : TurntableEffectsHost::getModuleNames())
    {
        ControlsContainer shown (&chain());
        shown.selectControl (name);
        ASSERT_NE (shown.getContent(), nullptr) << name;
        // The layout is saved from a list of one row and restored into a list of the same shape.
        // The second container is not told the name, so it has to get it from what the chain
        // saved.
        chain().saveRowLayout ({&shown});

        ControlsContainer restored (&chain());
        chain().restoreRowLayout ({&restored});
        ASSERT_NE (restored.getContent(), nullptr) << name;
        EXPECT_EQ (restored.getName(), name);
    }
}

TEST_F (DeckModuleListView, HoldsThePadsTheRackAndTheRowsAndOpensOnePanelAtATime)
{
    EffectsHost other;
    // With the focus on another chain, the checks at the end can tell rows that follow the deck
    // from rows that follow the focus.
    manager.focusChain (&other);
    DeckModuleList list (*deck);
    EXPECT_EQ (list.getWidth(), 900);
    EXPECT_EQ (list.getWaveformView().getBounds(), juce::Rectangle<int> (0, 0, 900, 150));

    auto& mini = list.getWaveformView().getLowerMiniView();
    ASSERT_EQ (mini.getNumViews(), 3);
    auto* pads = dynamic_cast<PadsContainer*> (&mini.getView (0));
    ASSERT_NE (pads, nullptr);
    EXPECT_EQ (pads->getNumPads(), manager.getPlayers().size());
    auto* rack = dynamic_cast<EffectsRack*> (&mini.getView (1));
    ASSERT_NE (rack, nullptr);
    EXPECT_EQ (rack->getReferencer().getHost(), &chain());
    EXPECT_NE (dynamic_cast<tt_Cues*> (&mini.getView (2)), nullptr);

    // The pads open through the message loop some time after construction. Waiting for that first
    // keeps it from mixing with the clicks below.
    ASSERT_TRUE (pumpUntil ([&] { return mini.getOpenIndex() == 0; }, 5000)) << "the pads open by themselves";
    // triggerClick only posts the click, so the messages have to be dispatched before the result
    // shows.
    mini.getButton (1).triggerClick();
    dispatch();
    EXPECT_EQ (mini.getOpenIndex(), 1);
    EXPECT_FALSE (mini.getView (0).isVisible());
    EXPECT_TRUE (mini.getView (1).isVisible());
    mini.getButton (2).triggerClick();
    dispatch();
    EXPECT_EQ (mini.getOpenIndex(), 2);
    EXPECT_FALSE (mini.getView (1).isVisible());

    // The rows follow the deck's chain whatever has the focus, and offer the deck's modules.
    auto* rows = list.getRows();
    ASSERT_NE (rows, nullptr);
    EXPECT_EQ (rows->getChain(), &chain());
    EXPECT_EQ (manager.getFocusedItem().getHost(), &other);
    ASSERT_GE (rows->getRows().size(), 3);
    // Row 0 is the deck's strip, so the controls are at 1.
    auto* controls = dynamic_cast<ControlsContainer*> (rows->getRows()[1]);
    ASSERT_NE (controls, nullptr);
    EXPECT_EQ (controls->getNumModuleButtons(), 6);
    EXPECT_EQ (controls->getModuleButton (0).getButtonText(), "Deck Control");
    EXPECT_GE (list.getRowsViewport().getY(), 150);
}

TEST_F (DeckModuleListView, DropsAnywhereLoadOneFileRefuseSeveralAndAddFolders)
{
    juce::StringArray added;
    deck->setLibrary ({{}, [&added] (const juce::String& path) { added.add (path); }});
    player->setLinkedDeck (deck);
    DeckModuleList list (*deck);
    ShownMessages shown;

    const auto track = writeClip ("Dropped.wav", generatedTrack (4.0, sampleRate()));
    const auto other = writeClip ("Other.wav", generatedTrack (4.0, sampleRate()));
    EXPECT_TRUE (list.isInterestedInFileDrag ({track.getFullPathName()}));

    // Over the rows, far from the waveform.
    list.filesDropped ({track.getFullPathName(), other.getFullPathName()}, 400, 250);
    dispatch();
    EXPECT_TRUE (shown.texts.contains ("Drop one track at a time"));
    EXPECT_EQ (player->getClipFile(), juce::File()) << "several files load nothing";

    list.filesDropped ({track.getParentDirectory().getFullPathName()}, 400, 250);
    // One entry after both drops also shows that the refused files were not added.
    ASSERT_EQ (added.size(), 1);
    EXPECT_EQ (added[0], track.getParentDirectory().getFullPathName());
    EXPECT_EQ (player->getClipFile(), juce::File()) << "a folder loads nothing";

    list.filesDropped ({track.getFullPathName()}, 400, 250);
    // Loading goes on after the drop returns, so the wait is for both the file and a length above
    // zero.
    EXPECT_TRUE (
        pumpUntil ([&] { return player->getClipFile() == track && player->getClipLengthInSamples() > 0; }, 20000));
}

TEST_F (DeckModuleListView, RendersAPlayingDeckAndLetsItsRowsGoWithTheDeck)
{
    playTrack();
    {
        DeckModuleList list (*deck);
        ASSERT_TRUE (pumpUntil ([&] { return list.getWaveformView().getLowerMiniView().getOpenIndex() == 0; }, 5000));
        renderToPng (list, "deck_module_list");
        list.setSize (1200, 400);
        renderToPng (list, "deck_module_list_1200x400");

        // The rows' Deck Control module, as the rack shows it.
        auto* controls = dynamic_cast<ControlsContainer*> (list.getRows()->getRows()[1]);
        ASSERT_NE (controls, nullptr);
        // Calls the handler directly, which takes effect at once; a posted click would need a
        // dispatch.
        controls->buttonClicked (&controls->getModuleButton (0));
        list.resized();
        renderToPng (list, "deck_module_list_deck_control");
    }
    player->setLinkedDeck (nullptr);

    auto doomed = std::make_unique<Turntable> (nullptr);
    DeckModuleList list (*doomed);
    // The rows exist while the deck does; without this check the null after the deletion would
    // prove nothing.
    ASSERT_NE (list.getRows(), nullptr);
    doomed.reset();
    EXPECT_EQ (list.getRows(), nullptr) << "the rows show the deck's strip and slots";
    EXPECT_FALSE (list.isInterestedInFileDrag ({"/tmp/x.wav"}));
    list.filesDropped ({"/tmp/x.wav"}, 1, 1); // ignored
    juce::Image image (juce::Image::ARGB, 900, 300, true);
    juce::Graphics g (image);
    list.paintEntireComponent (g, true);
}

TEST (DeckModuleListLayout, WaveformOverRows)
{
    struct Case
    {
        int w, h;
        juce::Rectangle<int> waveform, rows;
    };
    // The waveform takes half the height rounded down and the rows the rest, so 201 splits into
    // 100 and 101 with no pixel lost.
    const Case cases[] = {
        {900, 300, {0, 0, 900, 150}, {0, 150, 900, 150}},
        {600, 201, {0, 0, 600, 100}, {0, 100, 600, 101}},
        {0, 0, {}, {}},
    };
    for (const auto& c : cases)
    {
        const auto layout = DeckModuleList::layoutFor (c.w, c.h);
        EXPECT_EQ (layout.waveform, c.waveform) << c.w;
        EXPECT_EQ (layout.rows, c.rows) << c.w;
    }
}
} // namespace DeckModuleListTests
