/*
 * Checks the built-in entries of the plug-in list, the filter that picks out effects, and saving
 * the list to an XML file and loading it again. The tests fill local juce::KnownPluginList objects
 * through KnownPlugins or with descriptions made up by hostedPlugin, so no plug-in has to be built
 * or loaded. juce::KnownPluginList puts a new type at its front, so the first two tests read the
 * order from the back.
 */
#include "effect_chain/KnownPlugins.h"
#include "tests/support/TempDataRoot.h"

#include <gtest/gtest.h>

namespace KnownPluginsTests
{

// The path and uniqueId both come from the name. The list tells types apart by these, so different
// names stay separate entries and adding the same name twice would leave one.
juce::PluginDescription hostedPlugin (const juce::String& name, bool instrument)
{
    juce::PluginDescription d;
    d.name = name;
    d.fileOrIdentifier = "/plugins/" + name + ".vst3";
    d.pluginFormatName = "VST3";
    d.uniqueId = name.hashCode();
    d.isInstrument = instrument;
    return d;
}

// Keeps the list's order, so comparing two results checks the order as well as the names.
juce::StringArray namesOf (const juce::Array<juce::PluginDescription>& list)
{
    juce::StringArray names;
    for (const auto& d : list)
        names.add (d.name);
    return names;
}

TEST (KnownPlugins, BuiltInsAreDescribedAsNativeEffectsWithTheirTypeIds)
{
    juce::KnownPluginList list;
    KnownPlugins::addBuiltInPluginDescriptions (list);
    ASSERT_EQ (list.getNumTypes(), 20);

    // Each pair is a name and a uniqueId. Both go into the string createIdentifierString gives, so
    // changing either one gives the effect a different identifier.
    const std::pair<const char*, int> expected[]{
        {"AutoFilter", 2},   {"Multi Band EQ", 5}, {"Compressor", 37},        {"Reverb", 10},         {"Flanger", 8},
        {"Tremolo", 34},     {"Vibrato", 35},      {"Cavernix", 36},          {"BitCrusher", 17},     {"Chorus", 15},
        {"Limiter", 16},     {"Delay", 4},         {"Warpulse", 20},          {"Glitch Machine", 11}, {"RingMod", 32},
        {"Overdrive 5", 18}, {"Gain", 40},         {"Graphic Equalizer", 39}, {"Chiltera", 38},       {"Stutter", 49},
    };

    // The framework inserts each addition at the front: the list holds the table reversed.
    const auto types = list.getTypes();
    for (int i = 0; i < 20; ++i)
    {
        // Row 0, "AutoFilter", is expected at index 19 and the last row, "Stutter", at index 0.
        const auto& d = types.getReference (19 - i);
        EXPECT_EQ (d.name, expected[i].first);
        EXPECT_EQ (d.descriptiveName, expected[i].first);
        EXPECT_EQ (d.fileOrIdentifier, expected[i].first);
        EXPECT_EQ (d.uniqueId, expected[i].second);
        EXPECT_EQ (d.deprecatedUid, 0);
        EXPECT_EQ (d.pluginFormatName, "custom");
        EXPECT_EQ (d.category, "Native");
        EXPECT_EQ (d.manufacturerName, "Veltrin Software");
        EXPECT_FALSE (d.isInstrument);
        EXPECT_EQ (d.numInputChannels, 2);
        EXPECT_EQ (d.numOutputChannels, 2);
    }

    // Adding them again replaces them in place.
    KnownPlugins::addBuiltInPluginDescriptions (list);
    EXPECT_EQ (list.getNumTypes(), 20);
}

TEST (KnownPlugins, KnownEffectsAreTheNonInstrumentsReversed)
{
    juce::KnownPluginList list;
    // Added C, B, A: the list reads [A, B, C].
    list.addType (hostedPlugin ("C", false));
    list.addType (hostedPlugin ("B", true));
    list.addType (hostedPlugin ("A", false));
    ASSERT_EQ (namesOf (list.getTypes()), juce::StringArray ("A", "B", "C"));

    // Without the instrument B the list reads [A, C]; taken from the back that is C, A, the order
    // in which they were added.
    EXPECT_EQ (namesOf (KnownPlugins::getKnownEffects (list)), juce::StringArray ("C", "A"));
}

TEST (KnownPlugins, FileRoundTripKeepsHostedPluginsAndRefreshesBuiltIns)
{
    gravik::test::TempDataRoot folders;
    const auto file = folders.root.getChildFile ("plugins.xml");

    juce::KnownPluginList stored;
    stored.addType (hostedPlugin ("Hosted", false));
    // Only the manufacturer differs from the real entry, so loading has to replace this one and
    // not add a second. The loop below looks for "AutoFilter", so entry 0 must be that effect.
    auto stale = KnownPlugins::describeBuiltIn (KnownPlugins::builtInEffects()[0]);
    stale.manufacturerName = "stale";
    stored.addType (stale);
    ASSERT_TRUE (KnownPlugins::save (stored, file));

    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml"));
    EXPECT_TRUE (text.contains ("<KNOWNPLUGINS"));
    // loadFileAsString leaves line endings as they are, so this checks what was really written.
    EXPECT_TRUE (text.contains ("\r\n"));

    juce::KnownPluginList loaded;
    KnownPlugins::load (loaded, file);
    // 20 built-ins and "Hosted" make 21; a stale entry kept beside its fresh one would make 22.
    EXPECT_EQ (loaded.getNumTypes(), 21);

    int autoFilters = 0;
    for (const auto& d : loaded.getTypes())
        if (d.name == "AutoFilter")
        {
            ++autoFilters;
            EXPECT_EQ (d.manufacturerName, "Veltrin Software");
        }
    EXPECT_EQ (autoFilters, 1);
    EXPECT_TRUE (namesOf (loaded.getTypes()).contains ("Hosted"));
}

TEST (KnownPlugins, UnreadableFileLeavesTheBuiltInsOnly)
{
    gravik::test::TempDataRoot folders;
    const auto file = folders.root.getChildFile ("plugins.xml");

    // An empty text and one that breaks off inside a tag: neither parses as XML, and the 20 types
    // are the built-ins alone.
    for (const auto& content : {juce::String(), juce::String ("<KNOWNPLUGINS><unclosed")})
    {
        ASSERT_TRUE (file.replaceWithText (content));
        juce::KnownPluginList loaded;
        KnownPlugins::load (loaded, file);
        EXPECT_EQ (loaded.getNumTypes(), 20);
    }
}

} // namespace KnownPluginsTests
