#pragma once

#include "effect_chain/EffectsHost.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

/** What the rack views ask of a chain's owner: the modules its controls containers offer and the
    rows its rack shows first. The chains and their owners (decks, sample players) sit below the
    views, so the owner's own view code installs these for its chain; a chain without them gets the
    plain rack: one controls container (with no modules) and one effect row per slot.

    Message thread only.
*/
class RackOwnerViews
{
public:
    virtual ~RackOwnerViews() = default;

    /** The names of the modules the owner's rack offers. */
    virtual juce::StringArray getModuleNames() { return {}; }

    /** A new component for module i; null when there is none. */
    virtual std::unique_ptr<juce::Component> createModule (int moduleIndex);

    /** The rows an empty rack shows first, left to right. By default a controls container for the
        chain and one effect row per slot. */
    virtual std::vector<std::unique_ptr<juce::Component>> createDefaultRows (EffectsHost& chain);

    /** Installs the owner's views for the chain (null takes them away). They are forgotten when the
        chain goes. */
    static void install (EffectsHost& chain, std::shared_ptr<RackOwnerViews> views);

    /** The name a DJ reads for the chain's owner ("Sampler 2"): its owner label, or the chain's own
        name when it has none. The chain's name itself ("Sampler1") stays internal: stored rack
        choices and states refer to it. */
    static juce::String displayNameOf (const juce::String& ownerLabel, const juce::String& chainName);
    static juce::String displayNameOf (const EffectsHost& chain);

    /** The views installed for the chain, or the plain ones. */
    static RackOwnerViews& forChain (EffectsHost& chain);
};
