#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class Turntable;

/** The set-up every deck module shares, so that the deck's module list can create any of them by its
    index and they all behave alike in the rack. */
namespace DeckModule
{
/** The deck's place in its manager's list of decks: -1 when the manager does not list it, 0 when
    the deck has no manager (or there is no deck). */
int deckIndex (const Turntable* deck);

/** Name, component id (the name followed by the deck index), a focus container that wants the
    keyboard focus, repaints on mouse activity and shows the dragging hand. */
void setUp (juce::Component& module, const juce::String& name, const Turntable* deck);

/** Hands the presses and releases on any child of a component (nested ones too) to the component's
    own mouseDown and mouseUp, once each; its own arrive as usual. A module holds one so that a press
    anywhere inside it reaches it. */
class ChildMouseEvents : private juce::MouseListener
{
public:
    explicit ChildMouseEvents (juce::Component& owner);
    ~ChildMouseEvents() override;

private:
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    juce::Component& owner;
};
} // namespace DeckModule
