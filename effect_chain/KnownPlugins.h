#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <optional>

/** The list of plug-ins the program knows, as the shared state keeps it: hosted VST3 plug-ins found by
    the user's scans plus one description per built-in effect, stored in "plugins.xml".

    A built-in effect is described with format name "custom", category "Native" (the effect slots
    recognise built-ins by that category), maker "Veltrin Software", two inputs and two outputs, and
    its type id as unique id, which is what the built-in effect factory understands.

    Message thread, except `getKnownEffects`, which copies the list under its own lock.
*/
class KnownPlugins
{
public:
    /** The built-in effects in the order they are announced. */
    struct BuiltInEffect
    {
        const char* name;
        int typeId;
    };

    static const std::array<BuiltInEffect, 20>& builtInEffects();

    /** Built-in effects that are never offered (they stay out of the known list and its menus) but
        that a stored chain slot may name; the factory still makes them. */
    static const std::array<BuiltInEffect, 3>& storedOnlyEffects();

    /** The description a stored slot's identifier names: an entry of the list, else a stored-only
        built-in; nothing when neither matches. */
    static std::optional<juce::PluginDescription> findForStoredIdentifier (const juce::KnownPluginList& list,
                                                                           const juce::String& identifier);

    /** The plug-in description of one built-in effect. */
    static juce::PluginDescription describeBuiltIn (const BuiltInEffect& effect);

    /** Adds every built-in description, in table order. The framework's list replaces an entry with the
        same identifier and ids in place, so adding them again never duplicates them. */
    static void addBuiltInPluginDescriptions (juce::KnownPluginList& list);

    /** Recreates the list from the file (when it parses) and adds the built-ins. */
    static void load (juce::KnownPluginList& list, const juce::File& file);

    /** Writes the list's XML to the file through a temporary file; false when that failed (the old
        file is then untouched). */
    static bool save (const juce::KnownPluginList& list, const juce::File& file);

    /** The descriptions that are not instruments, newest-first as the framework orders additions
        (the stored order reversed), duplicates merged. Any thread. */
    static juce::Array<juce::PluginDescription> getKnownEffects (const juce::KnownPluginList& list);

    static constexpr const char* builtInFormatName = "custom";
    static constexpr const char* builtInCategory = "Native";
};
