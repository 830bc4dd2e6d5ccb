#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** The content browser's results tree and the browser lock that guards it.

    Shape of the tree (children stay in insertion order):

        "results" / "Results"            root; the search panel makes a fresh one on every refresh
          "packs"                        made by whoever files the first pack
            "pack" {name, id, ...}       one per pack name; "All" (id -1) gathers every match
              "presets"                  copies of the matching records (local and online, presets
                                         and clips alike); online clip answers may arrive as "clips"

    The browser lock is one process-wide re-entrant lock, shared by every search panel and result
    view. Whoever changes a results tree holds it (the local search pass on its thread, the online
    merge and the clearing on the message thread); the result views hold it while they read the
    tree's structure. Where the library's own lock is needed too, it is taken after this one, never
    before. Listeners of a results tree may be called on the search thread: they post their work to
    the message thread and never touch components there.
*/
class BrowserResults
{
public:
    /** The browser lock: lives from the first use to the end of the process. */
    static juce::CriticalSection& getBrowserLock();

    /** The root's "packs" child, made when missing. Hold the browser lock. */
    static juce::ValueTree getOrCreatePacks (juce::ValueTree results);

    /** The pack entry of that name, or an invalid tree. */
    static juce::ValueTree findPack (const juce::ValueTree& packs, const juce::String& name);

    /** The pack "All" (id -1), appended to "packs" when missing, with its "presets" list. Hold the
        browser lock. */
    static juce::ValueTree getOrCreateAllPack (juce::ValueTree results);

    /** The pack's "presets" child, made when missing. Hold the browser lock. */
    static juce::ValueTree getOrCreateRows (juce::ValueTree pack);

    /** The rows a reader shows for a pack: its "presets" child, else its "clips" child, else an
        invalid tree. */
    static juce::ValueTree getRows (const juce::ValueTree& pack);

    static constexpr const char* allPackName = "All";
    static constexpr const char* userPackName = "User";

private:
    BrowserResults() = delete;
};
