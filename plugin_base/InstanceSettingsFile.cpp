#include "plugin_base/InstanceSettingsFile.h"

#include "app/MySharedData.h"

juce::File InstanceSettingsFile::fileFor (const juce::String& processorName)
{
    return MySharedData::getMidiMapFile (processorName);
}

juce::ValueTree InstanceSettingsFile::load (const juce::String& processorName)
{
    return MySharedData::getInstance()->loadMidiMap (processorName);
}

bool InstanceSettingsFile::save (const juce::ValueTree& settings, const juce::String& processorName)
{
    const auto file = fileFor (processorName);
    if (file == juce::File() || file.isDirectory())
        return false;

    if (!file.getParentDirectory().createDirectory())
        return false;

    juce::TemporaryFile temporary (file);
    {
        juce::FileOutputStream out (temporary.getFile(), 16384);
        if (!out.openedOk())
            return false;

        settings.writeToStream (out);
        out.flush();
        if (out.getStatus().failed())
            return false;
    }

    return temporary.overwriteTargetFileWithTemporary();
}
