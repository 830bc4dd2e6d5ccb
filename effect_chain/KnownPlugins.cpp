/*
 * Builds, stores and searches the program's plug-in list. Loading has a fixed order: the saved XML
 * replaces the list, plug-ins named in the crash file are blacklisted, then the built-ins are
 * added. Both effect tables go through one description builder, so listed and stored-only effects
 * get their identifiers the same way.
 */
#include "effect_chain/KnownPlugins.h"

#include "core/AtomicFile.h"
#include "core/SafeXmlReader.h"
#include "core/SharedConstants.h"

// Each id here needs a row in the factory's table, or the effect could be chosen but not made.
const std::array<KnownPlugins::BuiltInEffect, 20>& KnownPlugins::builtInEffects()
{
    static const std::array<BuiltInEffect, 20> effects{{
        {"AutoFilter", 2},   {"Multi Band EQ", 5}, {"Compressor", 37},        {"Reverb", 10},         {"Flanger", 8},
        {"Tremolo", 34},     {"Vibrato", 35},      {"Cavernix", 36},          {"BitCrusher", 17},     {"Chorus", 15},
        {"Limiter", 16},     {"Delay", 4},         {"Warpulse", 20},          {"Glitch Machine", 11}, {"RingMod", 32},
        {"Overdrive 5", 18}, {"Gain", 40},         {"Graphic Equalizer", 39}, {"Chiltera", 38},       {"Stutter", 49},
    }};
    return effects;
}

const std::vector<KnownPlugins::BuiltInEffect>& KnownPlugins::storedOnlyEffects()
{
    static const std::vector<BuiltInEffect> effects{
        {"Envelope Follower", 1}, {"FFT Processor", 12},       {"Chance Gate", 29}, {"Parametric EQ", 6},
        {"Dynamic Filter", 14},   {"Multiband Compressor", 3}, {"Vocoder", 28},
    };
    return effects;
}

std::optional<juce::PluginDescription> KnownPlugins::findForStoredIdentifier (const juce::KnownPluginList& list,
                                                                              const juce::String& identifier)
{
    if (const auto known = list.getTypeForIdentifierString (identifier))
        return *known;

    // The table holds no identifiers: each one is built from its description and compared as a
    // whole string.
    for (const auto& effect : storedOnlyEffects())
        if (const auto description = describeBuiltIn (effect); description.createIdentifierString() == identifier)
            return description;

    return std::nullopt;
}

juce::PluginDescription KnownPlugins::describeBuiltIn (const BuiltInEffect& effect)
{
    juce::PluginDescription description;
    description.name = effect.name;
    description.descriptiveName = effect.name;
    // The name stands in for a file path. The framework's identifier includes the name, a hash of
    // this field and the unique id in hex (37 becomes 25), so renaming an effect breaks the match
    // with stored slots.
    description.fileOrIdentifier = effect.name;
    description.pluginFormatName = builtInFormatName;
    description.category = builtInCategory;
    description.manufacturerName = SharedConstants::companyName;
    description.uniqueId = effect.typeId;
    description.deprecatedUid = 0;
    description.isInstrument = false;
    description.numInputChannels = 2;
    description.numOutputChannels = 2;
    return description;
}

void KnownPlugins::addBuiltInPluginDescriptions (juce::KnownPluginList& list)
{
    for (const auto& effect : builtInEffects())
        list.addType (describeBuiltIn (effect));
}

void KnownPlugins::load (juce::KnownPluginList& list, const juce::File& file)
{
    // A missing or unreadable file leaves the list as it was passed in; the steps below still run.
    if (file.existsAsFile())
        if (const auto xml = SafeXmlReader::parseFile (file))
            list.recreateFromXml (*xml);

    // Must follow the XML: recreating the list also clears its blacklist, which would undo this.
    juce::PluginDirectoryScanner::applyBlacklistingsFromDeadMansPedal (list, getCrashedPluginsFile());
    addBuiltInPluginDescriptions (list);
}

juce::File KnownPlugins::getCrashedPluginsFile()
{
    return SharedConstants::settingsFolder().getChildFile ("RecentlyCrashedPluginsList");
}

bool KnownPlugins::save (const juce::KnownPluginList& list, const juce::File& file)
{
    const auto xml = list.createXml();

    return xml != nullptr && AtomicFile::replaceWithText (file, xml->toString());
}

juce::Array<juce::PluginDescription> KnownPlugins::getKnownEffects (const juce::KnownPluginList& list)
{
    // getTypes copies under the list's lock, so a scan adding plug-ins meanwhile cannot tear the copy.
    juce::KnownPluginList effects;

    // Each new entry goes to the front, so A, B, C with B an instrument comes out as C, A.
    for (const auto& description : list.getTypes())
        if (!description.isInstrument)
            effects.addType (description);

    return effects.getTypes();
}
