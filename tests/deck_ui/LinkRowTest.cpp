#include "deck_ui/ttControlRowUI.h"
#include "tests/deck_ui/DeckViewFixture.h"
#include "tests/support/ViewRender.h"

using namespace gravik::test;

namespace LinkRowTests
{
/** The fixture's player in the manager's deck list, with a second deck beside the first. */
class LinkRow : public DeckViewFixture
{
protected:
    /** A click as the user makes it (the framework delivers it through the message loop). */
    void click (juce::Button& button)
    {
        button.triggerClick();
        dispatch();
    }

    void SetUp() override
    {
        DeckViewFixture::SetUp();
        player->setDeckList (&manager.getLinkedDecks());
    }
};

TEST_F (LinkRow, TogglesLinkAndReleaseThePlayer)
{
    player->setLinkedDeck (nullptr);
    ttControlRowUI row (*player);
    auto& one = row.getToggle (1);
    auto& two = row.getToggle (2);
    EXPECT_EQ (row.getName(), "Turntable Link");
    EXPECT_FALSE (row.getSpeedSlider().isEnabled());

    click (two); // one deck only: nothing happens
    EXPECT_EQ (player->getLinkedDeck(), nullptr);
    EXPECT_FALSE (two.getToggleState());

    click (one);
    EXPECT_EQ (player->getLinkedDeck(), deck);
    EXPECT_TRUE (one.getToggleState());
    EXPECT_TRUE (row.getSpeedSlider().isEnabled());
    EXPECT_EQ (row.getSpeedSlider().getMidiParam(), &deck->getParameter (Turntable::playSpeedIndex));
    EXPECT_EQ (row.getScratchSlider().getMidiParam(), &deck->getParameter (Turntable::scratchIndex));
    EXPECT_EQ (row.getPlatter().getDeck(), deck);

    click (one);
    EXPECT_EQ (player->getLinkedDeck(), nullptr);
    EXPECT_FALSE (one.getToggleState());
    EXPECT_FALSE (row.getScratchSlider().isEnabled());
    EXPECT_EQ (row.getPlatter().getDeck(), nullptr);

    // With a second deck, each toggle selects its own and releases the other.
    auto& second = manager.addTurntable();
    click (two);
    EXPECT_EQ (player->getLinkedDeck(), &second);
    EXPECT_TRUE (two.getToggleState());
    EXPECT_FALSE (one.getToggleState());
    click (one);
    EXPECT_EQ (player->getLinkedDeck(), deck);
    EXPECT_FALSE (two.getToggleState());
    player->setLinkedDeck (nullptr);
}

TEST_F (LinkRow, LayoutAndRender)
{
    playTrack();
    ttControlRowUI row (*player);
    EXPECT_EQ (row.getBounds().getWidth(), 130);
    EXPECT_EQ (row.getPlatter().getBounds(), juce::Rectangle<int> (0, 0, 65, 100));
    EXPECT_EQ (row.getSpeedSlider().getBounds(), juce::Rectangle<int> (69, 0, 28, 50));
    EXPECT_EQ (row.getScratchSlider().getBounds(), juce::Rectangle<int> (97, 0, 28, 50));
    EXPECT_EQ (row.getToggle (1).getBounds(), juce::Rectangle<int> (69, 76, 28, 22));
    EXPECT_EQ (row.getToggle (2).getBounds(), juce::Rectangle<int> (97, 76, 28, 22));
    renderToPng (row, "deck_link_row");
    player->setLinkedDeck (nullptr);
}
} // namespace LinkRowTests
