/*
 * Maps a processor name to a file directly inside the MIDI maps folder and loads or saves a value
 * tree there; both directions go through fileFor.
 */
#include "plugin_base/InstanceSettingsFile.h"

#include "core/AtomicFile.h"
#include "core/SafeValueTreeReader.h"
#include "core/SharedConstants.h"

juce::File InstanceSettingsFile::fileFor (const juce::String& processorName)
{
    if (processorName.isEmpty() || processorName.containsAnyOf ("/\\") || processorName.contains (".."))
        return {};

    const auto folder = SharedConstants::midiMapsFolder();
    const auto file = folder.getChildFile (processorName);

    // getChildFile returns an absolute path as it stands, and on macOS and Linux a name starting
    // with "~" counts as one, so the parent is compared as well.
    return file.getParentDirectory() == folder ? file : juce::File();
}

juce::ValueTree InstanceSettingsFile::load (const juce::String& processorName)
{
    const auto file = fileFor (processorName);

    if (file == juce::File() || !file.existsAsFile())
        return {};

    return SafeValueTreeReader::readFile (file);
}

bool InstanceSettingsFile::save (const juce::ValueTree& settings, const juce::String& processorName)
{
    return AtomicFile::replaceWithTree (fileFor (processorName), settings);
}
