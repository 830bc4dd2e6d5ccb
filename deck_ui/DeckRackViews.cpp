/*
 * Makes the components a deck's rack shows, both single modules picked by index and the starting
 * set of rows. Each request resolves the weakly held chain again and takes the deck from it, so
 * nothing here keeps a deck pointer between calls. The install function registers one such object
 * for a deck's chain.
 */
#include "deck_ui/DeckRackViews.h"

#include "deck_ui/DeckControl.h"
#include "deck_ui/LoopRoller.h"
#include "deck_ui/tt_Cues.h"
#include "deck_ui/tt_ScratchControl.h"
#include "deck_ui/tt_Slicer.h"
#include "rack_ui/AudioNodeUI.h"
#include "rack_ui/ControlsContainer.h"
#include "rack_ui/EffectRowUI.h"
#include "rack_ui/EffectsRack.h"
#include "turntable/Turntable.h"
#include "turntable/TurntableEffectsHost.h"

DeckRackViews::DeckRackViews (TurntableEffectsHost& c) : chain (&c) {}

juce::StringArray DeckRackViews::getModuleNames() { return TurntableEffectsHost::getModuleNames(); }

std::unique_ptr<juce::Component> DeckRackViews::createModule (int moduleIndex)
{
    // A chain that has been deleted reads as null, and casting null gives null, so this one test
    // covers both a lost chain and one of another type.
    auto* host = dynamic_cast<TurntableEffectsHost*> (chain.get());
    if (host == nullptr)
        return nullptr;

    auto* deck = &host->getDeck();
    std::unique_ptr<juce::Component> module;

    switch (moduleIndex)
    {
        case TurntableEffectsHost::deckControlModule:
            module = std::make_unique<DeckControl> (deck);
            break;
        case TurntableEffectsHost::loopRollModule:
            module = std::make_unique<LoopRoller> (deck);
            break;
        case TurntableEffectsHost::effectsRackModule:
            module = std::make_unique<EffectsRack> (*host);
            break;
        case TurntableEffectsHost::cuesModule:
            module = std::make_unique<tt_Cues> (deck);
            break;
        case TurntableEffectsHost::scratchingModule:
            module = std::make_unique<tt_ScratchControl> (deck);
            break;
        case TurntableEffectsHost::slicerModule:
            module = std::make_unique<tt_Slicer> (deck);
            break;
        default:
            // Leaving here keeps an unknown index, such as -1, from reaching the name lookup below
            // with no module to name.
            return nullptr;
    }

    // The scratch controls call themselves "Scratch"; the rows store the shown module by its name and
    // look it up in the list, so under any other name a stored scratch module would come back empty.
    module->setName (getModuleNames()[moduleIndex]);
    return module;
}

std::vector<std::unique_ptr<juce::Component>> DeckRackViews::createDefaultRows (EffectsHost& target)
{
    auto* host = dynamic_cast<TurntableEffectsHost*> (&target);
    // Only the chain these views were made for gets the deck's rows; another target falls back to
    // the base class's rows.
    if (host == nullptr || host != chain.get())
        return RackOwnerViews::createDefaultRows (target);

    std::vector<std::unique_ptr<juce::Component>> rows;
    rows.push_back (
        std::make_unique<AudioNodeUI> (host->getDeck().getAudioNode(), RackOwnerViews::displayNameOf (*host)));
    rows.push_back (std::make_unique<ControlsContainer> (host));

    // Slots for which getExistingSlot returns null get no row, so there can be fewer effect rows
    // than slots. The rows keep slot order.
    for (int i = 0; i < host->getNumSlots(); ++i)
        if (auto* slot = host->getExistingSlot (i))
            rows.push_back (std::make_unique<EffectRowUI> (*slot));

    return rows;
}

bool DeckRackViews::install (Turntable& deck)
{
    auto* host = dynamic_cast<TurntableEffectsHost*> (deck.getEffectsHost());
    if (host == nullptr)
        return false;

    // The views are shared-owned by the registration, while they refer back to the chain only
    // weakly, so neither keeps the other alive in a circle.
    RackOwnerViews::install (*host, std::make_shared<DeckRackViews> (*host));
    return true;
}
