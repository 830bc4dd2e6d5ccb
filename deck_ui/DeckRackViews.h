#pragma once

#include "rack_ui/RackOwnerViews.h"

class Turntable;
class TurntableEffectsHost;

/** What a deck's rack shows: the deck's modules (the deck panel, loop roll, effects rack, cues,
    scratch controls and slicer, in the order of TurntableEffectsHost's module list) and its first
    rows (the deck's mixing strip labelled with the chain's name, a controls container, then one
    effect row per slot).

    Installed for a deck's chain by `install`; the rack views then ask the chain's views for these.
    It holds the chain weakly: once the chain (and with it the deck) has gone it creates nothing.
    Message thread only.
*/
class DeckRackViews : public RackOwnerViews
{
public:
    explicit DeckRackViews (TurntableEffectsHost& chain);

    juce::StringArray getModuleNames() override;
    /** A new view of module i for the deck; null for an index outside the list or once the deck is
        gone. Each module is named after its entry in the list, which is how the rack's rows find it
        again when they restore their layout. */
    std::unique_ptr<juce::Component> createModule (int moduleIndex) override;
    std::vector<std::unique_ptr<juce::Component>> createDefaultRows (EffectsHost& chain) override;

    /** Installs the deck's views for its chain; false (nothing installed) when the deck's chain is
        not a deck chain. Installing again replaces the earlier views. */
    static bool install (Turntable& deck);

private:
    juce::WeakReference<EffectsHost> chain;
};
