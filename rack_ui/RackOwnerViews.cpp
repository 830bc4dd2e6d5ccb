/*
 * Keeps a list that pairs chains with the views their owners installed, and supplies the plain
 * rack for chains without an entry. install() and forChain() both go through installed(), which
 * first clears out entries whose chain has gone.
 */
#include "rack_ui/RackOwnerViews.h"

#include "rack_ui/ControlsContainer.h"
#include "rack_ui/EffectRowUI.h"

#include <algorithm>

namespace
{
struct Installed
{
    juce::WeakReference<EffectsHost> chain;
    std::shared_ptr<RackOwnerViews> views;
};

/** Message thread. Entries of chains that went away read null and are dropped on the next use, so a
    new chain at a freed address never finds an old entry. */
std::vector<Installed>& installed()
{
    static std::vector<Installed> list;
    list.erase (
        std::remove_if (list.begin(), list.end(), [] (const Installed& entry) { return entry.chain.get() == nullptr; }),
        list.end());
    return list;
}
} // namespace

std::unique_ptr<juce::Component> RackOwnerViews::createModule (int) { return nullptr; }

juce::String RackOwnerViews::displayNameOf (const juce::String& ownerLabel, const juce::String& chainName)
{
    // A label of spaces alone counts as empty, but one that is used is returned untrimmed.
    return ownerLabel.trim().isNotEmpty() ? ownerLabel : chainName;
}

juce::String RackOwnerViews::displayNameOf (const EffectsHost& chain)
{
    return displayNameOf (chain.getOwnerName(), chain.getName());
}

std::vector<std::unique_ptr<juce::Component>> RackOwnerViews::createDefaultRows (EffectsHost& chain)
{
    std::vector<std::unique_ptr<juce::Component>> rows;
    rows.push_back (std::make_unique<ControlsContainer> (&chain));

    for (int i = 0; i < chain.getNumSlots(); ++i)
        if (auto* slot = chain.getExistingSlot (i))
            rows.push_back (std::make_unique<EffectRowUI> (*slot));

    return rows;
}

void RackOwnerViews::install (EffectsHost& chain, std::shared_ptr<RackOwnerViews> views)
{
    auto& list = installed();
    // Removing the old entry first keeps one entry per chain, and makes a null views argument a
    // plain removal.
    list.erase (std::remove_if (list.begin(), list.end(),
                                [&chain] (const Installed& entry) { return entry.chain.get() == &chain; }),
                list.end());

    if (views != nullptr)
        list.push_back ({&chain, std::move (views)});
}

RackOwnerViews& RackOwnerViews::forChain (EffectsHost& chain)
{
    // The list may hold the last owner of these views, so use the returned reference at once: a
    // later install() or the end of the chain can delete them.
    for (auto& entry : installed())
        if (entry.chain.get() == &chain)
            return *entry.views;

    static RackOwnerViews plain;
    return plain;
}
