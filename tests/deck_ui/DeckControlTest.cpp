/*
 * Checks a deck's control panel: where its parts sit, which of the deck's parameters its buttons
 * work on, and what a mouse press does to the deck. The layout is tested as plain arithmetic from
 * a width and a height, while the other tests build the panel on real decks. In the platter test
 * the presses go in through a window, so they travel from the panel to the disc and on to the deck
 * and its manager's focus. The last test deletes a deck first and then uses its panel.
 */
#include "deck_ui/DeckControl.h"
#include "tests/deck_ui/DeckViewFixture.h"
#include "tests/support/IgnoreXErrors.h"
#include "tests/support/ViewRender.h"
#include "turntable/TurntableEffectsHost.h"

using namespace gravik::test;

namespace DeckControlTests
{
/** Presses or releases the left button at a point of a component on the desktop, through its window
    as the system would: the component under the point gets the event and its parents' listeners
    hear it. */
void sendMouse (juce::Component& onDesktop, juce::Point<int> position, bool pressed)
{
    // The component must itself be on the desktop. The check below leaves just this helper when
    // there is no window, so the calling test goes on without the event.
    auto* peer = onDesktop.getPeer();
    ASSERT_NE (peer, nullptr);
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position.toFloat(),
                            pressed ? juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier)
                                    : juce::ModifierKeys(),
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                            juce::Time::currentTimeMillis());
}

TEST (DeckControlLayout, ChildrenAtPanelSizes)
{
    struct Case
    {
        int w, h;
        juce::Rectangle<int> info, graph, disc, play, sync, slip;
    };
    // The height splits at three quarters, rounded down: 301 gives 225. The disc's side matches
    // half the width, so 401 gives 200. The buttons hang from the info block's bottom, play at 225
    // and the other two at 230, and keep their size even in a panel of zero by zero.
    const Case cases[] = {
        {250,
         200,
         {0, 0, 250, 150},
         {0, 0, 250, 27},
         {125, 0, 125, 125},
         {0, 150, 30, 30},
         {40, 155, 40, 20},
         {80, 155, 20, 20}},
        {401,
         301,
         {0, 0, 401, 225},
         {0, 0, 401, 27},
         {200, 0, 200, 200},
         {0, 225, 30, 30},
         {40, 230, 40, 20},
         {80, 230, 20, 20}},
        {0, 0, {}, {0, 0, 0, 27}, {}, {0, 0, 30, 30}, {40, 5, 40, 20}, {80, 5, 20, 20}},
    };
    for (const auto& c : cases)
    {
        const auto layout = DeckControl::layoutFor (c.w, c.h);
        EXPECT_EQ (layout.info, c.info) << c.w;
        EXPECT_EQ (layout.graph, c.graph) << c.w;
        EXPECT_EQ (layout.disc, c.disc) << c.w;
        EXPECT_EQ (layout.play, c.play) << c.w;
        EXPECT_EQ (layout.sync, c.sync) << c.w;
        EXPECT_EQ (layout.slip, c.slip) << c.w;
    }
}

class DeckControlView : public DeckViewFixture
{
};

TEST_F (DeckControlView, BindsTheDecksButtonsAndNamesItselfAfterItsPlaceInTheList)
{
    DeckControl control (deck);
    EXPECT_EQ (control.getName(), "Deck Control");
    EXPECT_EQ (control.getComponentID(), "DeckControl0");
    EXPECT_EQ (control.getBounds().getWidth(), 250);
    EXPECT_EQ (control.getHeight(), 200);
    EXPECT_EQ (control.getPlayButton().getMidiParam(), &param (Turntable::playIndex));
    EXPECT_EQ (control.getSyncButton().getMidiParam(), &param (Turntable::syncTriggerIndex));
    EXPECT_EQ (control.getSlipButton().getMidiParam(), &param (Turntable::slipModeIndex));
    EXPECT_EQ (control.getSyncButton().getName(), "sync");
    EXPECT_EQ (control.getSyncButton().getTooltip(), "Sync\nResync this turntables pitch, tempo and position");
    // Sync ends at x 80, where slip begins, so the two are square on the sides that meet: 2 is
    // sync's right, 1 is slip's left.
    EXPECT_EQ (control.getSyncButton().getSquareFlags(), 2);
    EXPECT_EQ (control.getSlipButton().getSquareFlags(), 1);
    EXPECT_EQ (control.getDisc().getDeck(), deck);
    EXPECT_EQ (control.getDisc().getBounds(), juce::Rectangle<int> (125, 0, 125, 125));
    EXPECT_EQ (control.getSlipButton().getBounds(), juce::Rectangle<int> (80, 155, 20, 20));
    EXPECT_TRUE (control.getDisc().isVisible());

    // A deck its manager does not list, and one without a manager.
    Turntable unlisted (&manager);
    // The number is the deck's place in its manager's list: -1 when the list lacks it, 0 when
    // there is no manager.
    EXPECT_EQ (DeckControl (&unlisted).getComponentID(), "DeckControl-1");
    Turntable loose (nullptr);
    EXPECT_EQ (DeckControl (&loose).getComponentID(), "DeckControl0");

    // Without a deck the buttons work on parameters of their own.
    DeckControl idle (nullptr);
    EXPECT_NE (idle.getSyncButton().getMidiParam(), nullptr);
    EXPECT_NE (idle.getPlayButton().getMidiParam(), &param (Turntable::playIndex));
}

TEST_F (DeckControlView, APressOnThePlatterScratchesAndFocusesTheDecksChain)
{
    auto* chain = deck->getEffectsHost();
    EffectsHost other;
    // The focus starts elsewhere, otherwise the checks after the press could pass without it.
    manager.focusChain (&other);

    DeckControl control (deck);
    ignoreXErrors();
    control.addToDesktop (0);
    control.setVisible (true);

    // The disc's centre is (187, 62), so this is (207, 82), about 28 pixels off the middle and
    // well inside a disc 125 wide.
    const auto onPlatter = control.getDisc().getBounds().getCentre().translated (20, 20);
    sendMouse (control, onPlatter, true);
    EXPECT_TRUE (deck->isMouseTouched()) << "the platter holds the record";
    EXPECT_EQ (manager.getFocusedItem().getHost(), chain) << "and the press focuses the deck";
    EXPECT_EQ (manager.getFocusedTurntable().getHost(), chain);
    sendMouse (control, onPlatter, false);
    EXPECT_FALSE (deck->isMouseTouched());

    // A press beside the platter only focuses.
    manager.focusChain (&other);
    // Play covers y 150 to 179, so y 180 just misses it and the press lands on the panel itself.
    sendMouse (control, {10, 180}, true);
    sendMouse (control, {10, 180}, false);
    EXPECT_EQ (manager.getFocusedItem().getHost(), chain);
    EXPECT_FALSE (deck->isMouseTouched());
    manager.focusChain (chain);
}

TEST_F (DeckControlView, RendersAPlayingDeckAndGoesQuietWhenTheDeckGoes)
{
    playTrack();
    DeckControl control (deck);
    renderToPng (control, "deck_control");
    control.setSize (400, 300);
    renderToPng (control, "deck_control_400x300");
    player->setLinkedDeck (nullptr);

    auto doomed = std::make_unique<Turntable> (nullptr);
    DeckControl orphan (doomed.get());
    doomed.reset();
    // Called directly, as this panel has no window. With the deck gone the press has nothing to
    // focus and must simply return.
    orphan.mouseDown (juce::MouseEvent (
        juce::Desktop::getInstance().getMainMouseSource(), {5.0f, 5.0f}, juce::ModifierKeys(), 1.0f, 0.0f, 0.0f, 0.0f,
        0.0f, &orphan, &orphan, juce::Time::getCurrentTime(), {5.0f, 5.0f}, juce::Time::getCurrentTime(), 1, false));
    juce::Image image (juce::Image::ARGB, 250, 200, true);
    juce::Graphics g (image);
    orphan.paintEntireComponent (g, true);
    EXPECT_EQ (orphan.getDisc().getDeck(), nullptr);
}
} // namespace DeckControlTests
