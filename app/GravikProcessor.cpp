#include "app/GravikProcessor.h"

#include "plugin_base/StateBlockCoding.h"

GravikProcessor::GravikProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Vinyl In", juce::AudioChannelSet::stereo(), true)
                                .withInput ("Live In", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
}

void GravikProcessor::prepareToPlay (double, int) {}

bool GravikProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    if (layouts.getMainOutputChannelSet() != juce::AudioChannelSet::stereo())
        return false;

    for (const auto& input : layouts.inputBuses)
        if (! input.isDisabled() && input != juce::AudioChannelSet::stereo())
            return false;

    return true;
}

void GravikProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    const auto numSamples = buffer.getNumSamples();

    // The live input is heard; the vinyl input only ever drives decks.
    auto live = getBusBuffer (buffer, true, 1);
    auto out = getBusBuffer (buffer, false, 0);

    for (int ch = 0; ch < out.getNumChannels(); ++ch)
    {
        if (ch >= live.getNumChannels())
            out.clear (ch, 0, numSamples);
        else if (live.getReadPointer (ch) != out.getReadPointer (ch))
            out.copyFrom (ch, 0, live, ch, 0, numSamples);
    }

    for (int ch = out.getNumChannels(); ch < buffer.getNumChannels(); ++ch)
        buffer.clear (ch, 0, numSamples);
}

juce::AudioProcessorEditor* GravikProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}

void GravikProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::MemoryOutputStream stream (destData, false);
    state.writeToStream (stream);
}

void GravikProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Host bytes may be damaged: the bounded reader gives no tree rather than looping or overreading.
    auto restored = StateBlockCoding::readBlock (data, sizeInBytes);
    if (restored.isValid() && restored.hasType (state.getType()))
        state = restored;
}
