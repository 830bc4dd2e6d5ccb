/*
 * Gives deck modules their common identity, focus and mouse set-up, and relays presses and
 * releases on their children to the module itself.
 */
#include "deck_ui/DeckModule.h"

#include "turntable/Turntable.h"
#include "turntable/TurntableManager.h"
#include "widgets/DraggingHand.h"

namespace DeckModule
{
int deckIndex (const Turntable* deck)
{
    if (deck == nullptr || deck->getManager() == nullptr)
        return 0;
    return deck->getManager()->indexOf (deck);
}

void setUp (juce::Component& module, const juce::String& name, const Turntable* deck)
{
    module.setName (name);
    module.setComponentID (name + juce::String (deckIndex (deck)));
    module.setFocusContainerType (juce::Component::FocusContainerType::focusContainer);
    module.setWantsKeyboardFocus (true);
    module.setRepaintsOnMouseActivity (true);
    module.setMouseCursor (draggingHandCursor());
}

// True asks for the events of nested children as well as direct ones.
ChildMouseEvents::ChildMouseEvents (juce::Component& c) : owner (c) { owner.addMouseListener (this, true); }

ChildMouseEvents::~ChildMouseEvents() { owner.removeMouseListener (this); }

void ChildMouseEvents::mouseDown (const juce::MouseEvent& e)
{
    // The listener also hears the owner's own events, which reach its mouseDown anyway; passing
    // them on would handle one press twice. Relayed positions stay relative to the child.
    if (e.eventComponent != &owner)
        owner.mouseDown (e);
}

void ChildMouseEvents::mouseUp (const juce::MouseEvent& e)
{
    if (e.eventComponent != &owner)
        owner.mouseUp (e);
}
} // namespace DeckModule
