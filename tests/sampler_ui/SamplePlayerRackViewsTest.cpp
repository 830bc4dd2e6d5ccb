#include "sampler_ui/SamplePlayerRackViews.h"

#include "effects/filter_modulation/ADSR_ControlUI.h"
#include "look/StyleSheet.h"
#include "rack_ui/AudioNodeUI.h"
#include "rack_ui/ControlsContainer.h"
#include "rack_ui/EffectRowUI.h"
#include "rack_ui/EffectsRack.h"
#include "sampler/SamplePlayer.h"
#include "sampler/SamplePlayerEffectsHost.h"
#include "sampler_ui/SamplePlayerUI.h"
#include "sampler_ui/SamplerPad.h"
#include "sampler_ui/SimpleHolder.h"
#include "tests/sampler/SamplePlayerFixture.h"
#include "tests/sampler_ui/ViewerTestSupport.h"
#include "tests/support/ScopedWebSettings.h"
#include "widgets/AutomationViews.h"

using namespace gravik::test;

namespace SamplePlayerRackViewsTests
{
// Builds a single left click at (5, 5) with c as both target and origin, so a test can call a
// mouse handler directly without a window or a real pointer.
juce::MouseEvent leftClick (juce::Component& c)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    const juce::Point<float> at (5.0f, 5.0f);
    return juce::MouseEvent (source, at, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f, 0.0f,
                             0.0f, 0.0f, &c, &c, now, at, now, 1, false);
}

/** What a stand-in for the deck views' player forms was asked to make. */
struct DeckFormRequest
{
    int index = -1;
    // Borrowed, and used only to compare addresses with the fixture's player.
    SamplePlayer* player = nullptr;
};

/** A player with its rack views installed, the look, and a stand-in for the deck-form modules that
    makes a plain labelled component and records what it was asked for. */
class PlayerRackViewsTest : public SamplePlayerFixture
{
protected:
    void SetUp() override
    {
        // JUCE doesn't own the default look. The sheet is a member of the fixture and is set
        // before the base set-up, so components made from then on find it.
        juce::LookAndFeel::setDefaultLookAndFeel (&sheet);
        SamplePlayerFixture::SetUp();
        SamplePlayerRackViews::installFor (*player);
        // The maker captures this and is stored outside the fixture, so it has to be replaced
        // before the fixture goes.
        SamplePlayerRackViews::setDeckFormModules (
            [this] (int index, SamplePlayer& p) -> std::unique_ptr<juce::Component>
            {
                requests.push_back ({index, &p});
                auto label = std::make_unique<juce::Label> ("deck form", "deck form " + juce::String (index));
                label->setSize (150, 100);
                return label;
            });
    }

    void TearDown() override
    {
        // Undoes SetUp in reverse: the maker first, then the base fixture, and the look last,
        // while the sheet still exists.
        SamplePlayerRackViews::setDeckFormModules ({});
        SamplePlayerFixture::TearDown();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    // Looks the views up afresh through the player, so it can't be used once a test has reset the
    // player.
    RackOwnerViews& views() { return RackOwnerViews::forChain (player->getChain()); }

    ScopedWebSettings webSettings;
    StyleSheet sheet;
    std::vector<DeckFormRequest> requests;
};

TEST_F (PlayerRackViewsTest, EachModuleIndexMakesItsViewForThePlayerNamedAfterTheModule)
{
    // The order is the module index: createModule (0) gives "Mixing", createModule (8) gives
    // "ADSR". The checks below stand in the same order and are paired with the names by position.
    const juce::StringArray names{"Mixing",    "Transport",    "Tempo & Key", "Cues", "Loop Roll",
                                  "Turntable", "Effects Rack", "Automation",  "ADSR"};
    ASSERT_EQ (views().getModuleNames(), names);

    using Check = std::function<bool (juce::Component&)>;
    auto& strip = player->getAudioNode();
    const Check checks[] = {
        [&] (juce::Component& c)
        {
            auto* mixing = dynamic_cast<AudioNodeUI*> (&c);
            return mixing != nullptr
                   && mixing->getPanKnob().getMidiParam()->getValueObject() == strip.getPanParam().getValueObject()
                   && mixing->getLabel().getText() == "Sampler 1"; // as the card beside it, not "Sampler0"
        },
        [&] (juce::Component& c)
        {
            auto* transport = dynamic_cast<SamplePlayerUI*> (&c);
            return transport != nullptr
                   && transport->getLaunchButton().getMidiParam() == &player->getParameter (SamplePlayer::launchIndex)
                   && transport->getStopButton().getMidiParam() == &player->getParameter (SamplePlayer::stopIndex);
        },
        [] (juce::Component& c) { return c.getName() == "Tempo & Key"; },
        [] (juce::Component& c) { return c.getName() == "Cues"; },
        [] (juce::Component& c) { return c.getName() == "Loop Roll"; },
        [] (juce::Component& c) { return c.getName() == "Turntable"; },
        [] (juce::Component& c) { return dynamic_cast<EffectsRack*> (&c) != nullptr; },
        [] (juce::Component& c)
        {
            // Attached to the player: its add menu offers the player's parameters.
            auto* automation = dynamic_cast<AutomationControl*> (&c);
            // At least as many, since the menu may hold entries besides the player's parameters.
            return automation != nullptr
                   && automation->getList().buildAddMenu().getNumItems() >= SamplePlayer::numParameters;
        },
        [&] (juce::Component& c)
        {
            // Bound to the player's own envelope parameters, which the player learns MIDI for.
            auto* envelope = dynamic_cast<ADSR_ControlUI*> (&c);
            // The first and the last slider are compared by parameter address, which pins both
            // ends of the attack to release order.
            return envelope != nullptr
                   && envelope->getSlider (0).getMidiParam() == &player->getParameter (SamplePlayer::attackIndex)
                   && envelope->getSlider (3).getMidiParam() == &player->getParameter (SamplePlayer::releaseIndex);
        },
    };

    for (int i = 0; i < names.size(); ++i)
    {
        // The caller owns the module, so each one is deleted at the end of its round, before the
        // next is made.
        auto module = views().createModule (i);
        ASSERT_NE (module, nullptr) << names[i];
        EXPECT_EQ (module->getName(), names[i]);
        EXPECT_TRUE (checks[i](*module)) << names[i];
    }

    // The four deck forms came from the installed maker, for this player.
    ASSERT_EQ (requests.size(), 4u);
    for (size_t i = 0; i < requests.size(); ++i)
    {
        // Requests arrive in loop order, so the four forms are numbered on from tempoAndKeyModule:
        // offset 0 is "Tempo & Key", 1 "Cues", 2 "Loop Roll" and 3 "Turntable".
        EXPECT_EQ (requests[i].index, SamplePlayerEffectsHost::tempoAndKeyModule + (int) i);
        EXPECT_EQ (requests[i].player, player.get());
    }

    // Just below the first index, just past the last (nine modules end at 8), and far outside.
    for (int outside : {-1, 9, 100})
        EXPECT_EQ (views().createModule (outside), nullptr) << outside;

    // Without a maker the deck forms are missing, the rest is there.
    SamplePlayerRackViews::setDeckFormModules ({});
    EXPECT_EQ (views().createModule (SamplePlayerEffectsHost::cuesModule), nullptr);
    EXPECT_NE (views().createModule (SamplePlayerEffectsHost::envelopeModule), nullptr);

    // Once the player is gone nothing more is made.
    SamplePlayerRackViews direct (*player);
    // The object made above outlives its player on purpose. Views that depend on the player come
    // back null, while the names need no player and stay the same.
    player.reset();
    EXPECT_EQ (direct.createModule (SamplePlayerEffectsHost::transportModule), nullptr);
    EXPECT_EQ (direct.getModuleNames(), names);
}

TEST_F (PlayerRackViewsTest, TheRackStartsWithStripTransportControlsAndOneRowPerSlot)
{
    auto& chain = player->getChain();
    // Asking for slot 2 leaves the chain with slots 0 to 2, hence three effect rows after the
    // three fixed ones, six in all.
    chain.getSlot (2);
    auto rows = views().createDefaultRows (chain);
    ASSERT_EQ (rows.size(), 6u);

    auto* mixing = dynamic_cast<SimpleHolder*> (rows[0].get());
    ASSERT_NE (mixing, nullptr);
    auto* strip = dynamic_cast<AudioNodeUI*> (mixing->getChild());
    ASSERT_NE (strip, nullptr);
    EXPECT_EQ (mixing->getWidth(), 100) << "the holder takes the strip's size";

    // The strip shows the name the rack's cards show; the chain keeps its stored internal name.
    const auto storedName = chain.getName();
    // The index counts from 0 and the label from 1, so index 1 reads "Sampler 2". The rows are
    // made again to pick up the new name.
    player->setIndex (1);
    auto renamed = views().createDefaultRows (chain);
    // The cast to a reference throws if the first row is no SimpleHolder, so getChild is never
    // called on a wrong type.
    auto* renamedStrip = dynamic_cast<AudioNodeUI*> (dynamic_cast<SimpleHolder&> (*renamed[0]).getChild());
    ASSERT_NE (renamedStrip, nullptr);
    EXPECT_EQ (renamedStrip->getLabel().getText(), "Sampler 2");
    EXPECT_EQ (chain.getName(), storedName);
    EXPECT_NE (storedName, "Sampler 2");

    auto* transport = dynamic_cast<SimpleHolder*> (rows[1].get());
    ASSERT_NE (transport, nullptr);
    EXPECT_NE (dynamic_cast<SamplePlayerUI*> (transport->getChild()), nullptr);

    auto* controls = dynamic_cast<ControlsContainer*> (rows[2].get());
    ASSERT_NE (controls, nullptr);
    EXPECT_EQ (controls->getEffectsHost(), &chain);
    EXPECT_EQ (controls->getNumModuleButtons(), SamplePlayerEffectsHost::numModules);

    // Rows 0 to 2 were checked above. The rest must be effect rows, one per slot.
    for (size_t i = 3; i < rows.size(); ++i)
        EXPECT_NE (dynamic_cast<EffectRowUI*> (rows[i].get()), nullptr) << i;
}

TEST_F (PlayerRackViewsTest, TheTransportChosenInTheRackLaunchesThePlayer)
{
    loadClip (writeClip ("rack.wav", generatedTrack (2.0, sampleRate())));
    ControlsContainer controls (&player->getChain());
    // Calls the handler directly, as a click on the module's button would, so the content is there
    // at once without pumping messages.
    controls.buttonClicked (&controls.getModuleButton (SamplePlayerEffectsHost::transportModule));

    auto* transport = dynamic_cast<SamplePlayerUI*> (controls.getContent());
    ASSERT_NE (transport, nullptr);
    EXPECT_EQ (controls.getName(), "Transport");

    auto& launch = transport->getLaunchButton();
    launch.mouseDown (leftClick (launch));
    // The press only sets the parameter. The player acts on it when audio blocks run.
    runFor (blockSize * 2);
    EXPECT_TRUE (player->isPlaying());
    launch.mouseUp (leftClick (launch));
    // Launch is momentary, so letting go puts the parameter back to 0.
    EXPECT_EQ (player->getParameter (SamplePlayer::launchIndex).getValue(), 0.0f);
}

TEST_F (PlayerRackViewsTest, AStoredModuleChoiceOpensTheSameModuleAgain)
{
    // Several modules name themselves otherwise ("Envelope", "Sampler Cues"); the stored choice must
    // still find its module.
    auto& chain = player->getChain();
    for (const auto* name : {"ADSR", "Cues", "Mixing"})
    {
        // A fresh container for each name, so the choice of the round before can't make the check
        // pass.
        ControlsContainer shown (&chain);
        shown.selectControl (name);
        ASSERT_NE (shown.getContent(), nullptr) << name;
        // The layout is kept in the chain, which is how a second container can take over the
        // choice of the first.
        chain.saveRowLayout ({&shown});

        ControlsContainer restored (&chain);
        chain.restoreRowLayout ({&restored});
        ASSERT_NE (restored.getContent(), nullptr) << name;
        EXPECT_EQ (restored.getName(), juce::String (name));
    }
}

TEST_F (PlayerRackViewsTest, AHolderFramesItsChildWithAMargin)
{
    auto child = std::make_unique<juce::Component>();
    child->setSize (300, 180);
    // Kept because the move below hands the child to the holder. It stays valid as long as the
    // holder lives.
    auto* held = child.get();
    SimpleHolder holder (std::move (child));
    holder.setTopLeftPosition (40, 7);

    // The holder took its size from the child, 300 by 180. Setting the position moves it and
    // leaves the size alone.
    EXPECT_EQ (holder.getBounds(), juce::Rectangle<int> (40, 7, 300, 180));
    EXPECT_TRUE (held->isVisible());
    EXPECT_EQ (held->getParentComponent(), &holder);

    holder.setSize (200, 100);
    // A margin of 4 on each side: 200 - 2 * 4 = 192 wide and 100 - 2 * 4 = 92 high, starting at
    // (4, 4).
    EXPECT_EQ (held->getBounds(), juce::Rectangle<int> (4, 4, 192, 92));
}

TEST_F (PlayerRackViewsTest, PadsAreARackPanelTheirOwnerDeletesAndOfferTheirPlayersModules)
{
    auto other = makePlayer();
    auto container = std::make_unique<PadsContainer> (juce::Array<SamplePlayer*>{player.get(), other.get()});

    EXPECT_NE (dynamic_cast<DynamicControl*> (container.get()), nullptr);
    EXPECT_EQ (container->getName(), "Samplers");
    EXPECT_EQ (container->getComponentID(), "Samplers");
    const auto limits =
        std::make_tuple (container->getConstrainer().getMinimumWidth(), container->getConstrainer().getMinimumHeight(),
                         container->getConstrainer().getMaximumWidth(), container->getConstrainer().getMaximumHeight());
    // Read as minimum width and height, then maximum width and height.
    EXPECT_EQ (limits, std::make_tuple (200, 50, 1000, 800));

    // Delete on the container leaves it to its owner (it would otherwise be deleted twice).
    juce::Component parent;
    // Adding by reference gives the parent no ownership. The unique_ptr still deletes the
    // container.
    parent.addAndMakeVisible (*container);
    container->keyPressed (juce::KeyPress (juce::KeyPress::deleteKey), container.get());
    // Gives a deletion or removal posted by the key press time to happen before the parent is
    // checked.
    pumpMessages (5);
    EXPECT_EQ (container->getParentComponent(), &parent);

    // The second player's rack offers its modules now.
    ControlsContainer controls (&other->getChain());
    // SetUp installs views for the fixture's player alone, and this test never does so for the
    // second one itself.
    EXPECT_EQ (controls.getNumModuleButtons(), SamplePlayerEffectsHost::numModules);
    // The parent is declared after the container and so destroyed first. Detaching here ends the
    // link while both exist.
    parent.removeChildComponent (container.get());
}
} // namespace SamplePlayerRackViewsTests
