#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <memory>

/** What processors need of the content library: the preset list and the pack list that the library
    keeps for each processor name. Every processor of one name shares the same two lists, and the
    library saves them with its "Presets" and "Packs" sections.

    The library lives above the plug-in base, so it installs itself as the source of this interface
    (`setSharedSource`); until it does (tests of the lower folders, tools), a process-wide plain set of
    lists answers, which nothing saves.

    Threads: the lists are handed out on any thread, but their content belongs to the message thread:
    other threads build private trees and hand them over.
*/
class PresetLibrary
{
public:
    virtual ~PresetLibrary() = default;

    /** The library in force: the installed source's, else the plain one. */
    static std::shared_ptr<PresetLibrary> getShared();

    /** Installs the source that getShared asks; an empty function goes back to the plain lists. */
    static void setSharedSource (std::function<std::shared_ptr<PresetLibrary>()> source);

    /** The preset list of a processor name (a child of the "Presets" section, made when missing). An
        invalid tree for an empty name. */
    virtual juce::ValueTree getPresetListFor (const juce::String& processorName) = 0;

    /** The pack list of a processor name (a child of the "Packs" section, made when missing). An
        invalid tree for an empty name. */
    virtual juce::ValueTree getPackListFor (const juce::String& processorName) = 0;

    /** The child of the section whose type is the name, appended when missing; an invalid tree for
        an empty name. The lists of both kinds are found this way. */
    static juce::ValueTree getOrCreateList (juce::ValueTree section, const juce::String& name);
};
