#include "effect_chain/HostedPluginLoader.h"

HostedPluginLoader::Result HostedPluginLoader::load (const juce::PluginDescription& description, double sampleRate,
                                                     int blockSize, juce::AudioPlayHead* playHead)
{
    JUCE_ASSERT_MESSAGE_THREAD

    sampleRate = sampleRate > 0.0 ? sampleRate : fallbackSampleRate;
    blockSize = juce::jmax (1, blockSize);

    // A format manager of its own that knows VST3 only: whatever the shared one holds, a slot hosts
    // nothing else.
    juce::AudioPluginFormatManager formats;
    formats.addFormat (new juce::VST3PluginFormat());

    Result result;
    result.instance = formats.createPluginInstance (description, sampleRate, blockSize, result.error);
    if (result.instance == nullptr)
        return result;

    applyStereoLayout (*result.instance, description.isInstrument);
    result.instance->setPlayHead (playHead);
    result.instance->prepareToPlay (sampleRate, blockSize);
    return result;
}

void HostedPluginLoader::applyStereoLayout (juce::AudioPluginInstance& instance, bool isInstrument)
{
    auto layout = instance.getBusesLayout();

    for (int i = 0; i < layout.inputBuses.size(); ++i)
        layout.inputBuses.getReference (i) =
            (i == 0 && !isInstrument) ? juce::AudioChannelSet::stereo() : juce::AudioChannelSet::disabled();

    for (int i = 0; i < layout.outputBuses.size(); ++i)
        layout.outputBuses.getReference (i) =
            i == 0 ? juce::AudioChannelSet::stereo() : juce::AudioChannelSet::disabled();

    // A refusal leaves the plug-in's own layout in force; the slot sizes its buffer from what it keeps.
    instance.setBusesLayout (layout);
}
