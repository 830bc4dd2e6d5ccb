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
    result.instance->prepareToPlay (sampleRate, blockSize);
    // Before the play head: a plug-in told the transport runs may hold back parameter changes for
    // its next block.
    warmUp (*result.instance, blockSize);
    result.instance->setPlayHead (playHead);
    return result;
}

void HostedPluginLoader::warmUp (juce::AudioPluginInstance& instance, int blockSize)
{
    // The framework's host sizes its per-bus pointer lists on the first block after a prepare and
    // grows its event list with the first events it passes on; both happen here instead of on the
    // audio thread. Note-offs for every note: a fresh instance has none on, so it acts on none.
    const auto numChannels = juce::jmax (1, instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels());
    juce::AudioBuffer<float> silence (numChannels, blockSize);
    silence.clear();
    juce::MidiBuffer noteOffs;
    for (int note = 0; note < warmUpMidiEvents; ++note)
        noteOffs.addEvent (juce::MidiMessage::noteOff (1, note % 128), 0);
    instance.processBlock (silence, noteOffs);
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
