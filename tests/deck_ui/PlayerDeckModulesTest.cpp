/*
 * Checks which rack modules of a sample player come in a deck form, then renders the player's
 * modules in their rack cards. The fixture links the player to the deck list and installs the deck
 * forms process-wide, so they are removed again after each test. Rendering goes through the same
 * chain-based lookup for a playing, a recording and an empty player, and ends with the whole rack.
 */
#include "deck_ui/PlayerDeckModules.h"

#include "deck_ui/CueControl.h"
#include "deck_ui/LoopRoller.h"
#include "deck_ui/SyncControl.h"
#include "deck_ui/ttControlRowUI.h"
#include "effect_chain/EffectsReferencer.h"
#include "rack_ui/CollapsingRowUI.h"
#include "rack_ui/ControlsContainer.h"
#include "sampler/SamplePlayerEffectsHost.h"
#include "sampler_ui/SamplePlayerRackViews.h"
#include "tests/deck_ui/DeckViewFixture.h"
#include "tests/support/ViewRender.h"

using namespace gravik::test;

namespace PlayerDeckModulesTests
{
/** The fixture's player linked to the deck, with the deck forms installed as the program does. */
class PlayerDeckModulesTest : public DeckViewFixture
{
protected:
    void SetUp() override
    {
        DeckViewFixture::SetUp();
        player->setDeckList (&manager.getLinkedDecks());
        PlayerDeckModules::install();
    }

    void TearDown() override
    {
        // An empty set undoes install(), which would otherwise stay in force for later tests in
        // the process.
        SamplePlayerRackViews::setDeckFormModules ({});
        DeckViewFixture::TearDown();
    }

    /** The player's module in the rack's card, at the module's own size, rendered. */
    void renderModule (SamplePlayer& target, int index, const juce::String& state)
    {
        // A failed ASSERT in this helper leaves only the helper; the calling loop goes on with the
        // next module.
        const auto name = SamplePlayerEffectsHost::getModuleNames()[index];
        auto module = RackOwnerViews::forChain (target.getChain()).createModule (index);
        ASSERT_NE (module, nullptr) << name;
        // Right and bottom edges instead of width and height, so an offset of the module from the
        // origin is counted in. Read here because the module is moved into the card below.
        const auto size = module->getBounds().getBottomRight();
        EXPECT_GT (size.x, 0) << name;
        EXPECT_GT (size.y, 0) << name;

        ControlsContainer card (&target.getChain());
        card.setControl (std::move (module));
        // Room for the content's 20 pixels at the left and top, plus 10 at the right and 5 below:
        // a 350 x 200 module gets a 380 x 225 card.
        card.setSize (size.x + 30, size.y + 25);
        ASSERT_NE (card.getContent(), nullptr);
        EXPECT_EQ (card.getContent()->getBounds(), juce::Rectangle<int> (20, 20, size.x, size.y)) << name;
        // Lower-casing comes first, as retainCharacters would drop capitals; a name like "Loop 2"
        // ends up as "loop".
        renderInPanel (card, "player_module_" + state + "_"
                                 + name.toLowerCase().retainCharacters ("abcdefghijklmnopqrstuvwxyz"));
    }
};

TEST_F (PlayerDeckModulesTest, TheDeckFormsAreMadeForTheirIndicesOnly)
{
    // Runs one index past either end, where create() must return null.
    for (int i = -1; i <= SamplePlayerEffectsHost::numModules; ++i)
    {
        auto module = PlayerDeckModules::create (i, *player);
        const bool expected =
            i >= SamplePlayerEffectsHost::tempoAndKeyModule && i <= SamplePlayerEffectsHost::turntableModule;
        EXPECT_EQ (module != nullptr, expected) << i;
    }

    EXPECT_NE (dynamic_cast<SyncControl*> (PlayerDeckModules::create (2, *player).get()), nullptr);
    EXPECT_NE (dynamic_cast<CueControl*> (PlayerDeckModules::create (3, *player).get()), nullptr);
    EXPECT_NE (dynamic_cast<LoopRoller*> (PlayerDeckModules::create (4, *player).get()), nullptr);
    EXPECT_NE (dynamic_cast<ttControlRowUI*> (PlayerDeckModules::create (5, *player).get()), nullptr);
}

TEST_F (PlayerDeckModulesTest, EveryModuleRendersForAPlayingARecordingAndAnEmptyPlayer)
{
    playTrack();
    ASSERT_TRUE (player->isPlaying());

    auto recorder = makePlayer();
    // Armed before the launch, so that the launch starts a recording; the state is checked once a
    // block with input has been processed.
    recorder->setArmToRecord (true);
    recorder->getParameter (SamplePlayer::launchIndex).setValueNotifying (1.0f, true, 1.0);
    juce::AudioBuffer<float> input = generatedTrack (0.5, sampleRate());
    runBlock (blockSize, &input, nullptr, recorder.get());
    ASSERT_TRUE (recorder->isRecording());

    auto empty = makePlayer();

    const std::pair<SamplePlayer*, const char*> states[] = {
        {player.get(), "playing"}, {recorder.get(), "recording"}, {empty.get(), "empty"}};

    for (const auto& [target, state] : states)
    {
        // Done before renderModule, which asks for the views of this player's chain.
        SamplePlayerRackViews::installFor (*target);
        for (int i = 0; i < SamplePlayerEffectsHost::numModules; ++i)
            renderModule (*target, i, state);
    }

    // The whole rack of the playing player, as the details row shows it.
    EffectsReferencer::Ptr referencer (new EffectsReferencer (player->getChain()));
    // The rack takes the referencer by reference, so the Ptr is declared first and outlives it.
    CollapsingRowUI rack (*referencer);
    rack.setSize (900, 200);
    ASSERT_GE (rack.getRows().size(), 4);
    renderInPanel (rack, "player_rack_playing");
}
} // namespace PlayerDeckModulesTests
