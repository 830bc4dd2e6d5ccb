/*
 * Finds or makes the levels of the results tree: the packs list, a pack in it and the pack's rows.
 * A ValueTree passed by value still refers to the same data, so the changes reach the caller's
 * tree.
 */
#include "library_ui/BrowserResults.h"

juce::CriticalSection& BrowserResults::getBrowserLock()
{
    static juce::CriticalSection lock;
    return lock;
}

juce::ValueTree BrowserResults::getOrCreatePacks (juce::ValueTree results)
{
    return results.getOrCreateChildWithName ("packs", nullptr);
}

juce::ValueTree BrowserResults::findPack (const juce::ValueTree& packs, const juce::String& name)
{
    for (const auto& pack : packs)
        if (pack["name"].toString() == name)
            return pack;

    return {};
}

juce::ValueTree BrowserResults::getOrCreateAllPack (juce::ValueTree results)
{
    auto packs = getOrCreatePacks (results);
    auto all = findPack (packs, allPackName);

    if (!all.isValid())
    {
        all = juce::ValueTree ("pack", {{"name", allPackName}, {"id", -1}});
        packs.appendChild (all, nullptr);
    }

    // Also done for an "All" pack found ready-made, which may lack its list.
    getOrCreateRows (all);
    return all;
}

juce::ValueTree BrowserResults::getOrCreateRows (juce::ValueTree pack)
{
    return pack.getOrCreateChildWithName ("presets", nullptr);
}

juce::ValueTree BrowserResults::getRows (const juce::ValueTree& pack)
{
    // A "presets" child wins even when it is empty.
    if (auto presets = pack.getChildWithName ("presets"); presets.isValid())
        return presets;

    return pack.getChildWithName ("clips");
}
