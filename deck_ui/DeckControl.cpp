/*
 * Builds the deck panel from child views made for the same deck, and ties the sync and slip
 * buttons to the deck's own parameters where it has them. Positions come from layoutFor, which
 * depends on the size alone and which resized applies. A press reaches the deck through a
 * reference that is checked at each use.
 */
#include "deck_ui/DeckControl.h"

#include "turntable/Turntable.h"

using namespace juce;

namespace
{
/** The deck's parameter at the index; null (the button's own) without a deck or when it has fewer. */
MidiParam* deckParameter (Turntable* deck, int index)
{
    // The range check comes first, so an index the deck lacks gives null and not an invalid
    // reference.
    return deck != nullptr && juce::isPositiveAndBelow (index, deck->getNumParams()) ? &deck->getParameter (index)
                                                                                     : nullptr;
}
} // namespace

DeckControl::DeckControl (Turntable* d)
    : deck (d), playButton (d), syncButton (deckParameter (d, Turntable::syncTriggerIndex)),
      slipButton (deckParameter (d, Turntable::slipModeIndex)), disc (d), info (d), graph (d)
{
    playButton.setMomentary (false);
    syncButton.getMidiParam(); // a missing parameter gets the button's own
    slipButton.getMidiParam();

    DeckModule::setUp (*this, "Deck Control", d);
    // Must follow setUp, whose id it replaces: deck 0 becomes "DeckControl0", without the space of
    // the name.
    setComponentID ("DeckControl" + String (DeckModule::deckIndex (d)));

    addAndMakeVisible (info);
    addAndMakeVisible (disc);
    addAndMakeVisible (graph);
    addAndMakeVisible (playButton);
    addAndMakeVisible (syncButton);
    addAndMakeVisible (slipButton);

    syncButton.setName ("sync");
    syncButton.setTooltip ("Sync\nResync this turntables pitch, tempo and position");
    syncButton.setColour (0x1000103, Colour (0xFFDAA520));
    syncButton.setSquare (2);
    slipButton.setTooltip ("Slip Mode\nAutomatically resync this turntable whenever not scratching or looping");
    slipButton.setSquare (1);

    setSize (defaultWidth, defaultHeight);
}

DeckControl::~DeckControl() = default;

DeckControl::Layout DeckControl::layoutFor (int w, int h) noexcept
{
    Layout layout;
    layout.info = {0, 0, w, 3 * h / 4};
    layout.graph = {0, 0, w, 27};
    layout.disc = {w / 2, 0, w / 2, w / 2};
    // At 250 x 200 the info block ends at y = 150, which puts play at (0, 150), sync at (40, 155)
    // and slip at (80, 155).
    const auto b = layout.info.getBottom();
    layout.play = {0, b, 30, 30};
    layout.sync = {layout.play.getRight() + 10, b + 5, 40, 20};
    layout.slip = {layout.sync.getRight(), b + 5, 20, 20};
    return layout;
}

void DeckControl::resized()
{
    const auto layout = layoutFor (getWidth(), getHeight());
    info.setBounds (layout.info);
    graph.setBounds (layout.graph);
    disc.setBounds (layout.disc);
    // The graph was added after the disc and overlaps its top edge; raising the disc draws it
    // above. False leaves the keyboard focus alone.
    disc.toFront (false);
    playButton.setBounds (layout.play);
    syncButton.setBounds (layout.sync);
    slipButton.setBounds (layout.slip);
}

void DeckControl::mouseDown (const MouseEvent&)
{
    if (auto* d = deck.get())
        d->focusEffects();
}
