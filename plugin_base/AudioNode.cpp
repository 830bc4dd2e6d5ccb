/*
 * Turns volume, pan and mute into a left and a right gain and ramps the first two channels of a
 * buffer with them. updateGains only sets the targets; applyGains and applyGainsToOwnBuffer move
 * the ramps and multiply, so updateGains has to run before them for a change to be heard in the
 * same block. Both share one pair of ramps, so calling both for one block would advance a fade
 * twice.
 */
#include "plugin_base/AudioNode.h"

#include "look/IconPosition.h"
#include "look/Palette.h"
#include "parameters/MidiParam.h"

#include <cmath>

namespace
{
// Levels of -100 dB and below become exactly 0 rather than a tiny factor; -20 dB gives 0.1.
float decibelsToGainOrSilence (float decibels)
{
    return decibels <= -100.0f ? 0.0f : std::pow (10.0f, decibels / 20.0f);
}
} // namespace

AudioNode::AudioNode() : sharedData (ProcessorServices::getShared())
{
    volumeParam = MidiParam::makeUnit ("Volume");
    volumeParam->setRange (-80.0f, 6.0f);
    volumeParam->setUnits ("dB");
    volumeParam->setSkew (4.0f);
    volumeParam->setDefaultValue (0.0f, false);

    panParam = MidiParam::makeUnit ("Pan");
    panParam->setRange (-100.0f, 100.0f);
    panParam->setUnits ("%");
    panParam->setDefaultValue (0.5f, true);

    soloParam = MidiParam::makeUnit ("Solo");
    soloParam->setName ("S");
    soloParam->getValueObject()->colourId = Palette::signalLightBlueColourId;

    muteParam = MidiParam::makeUnit ("Mute");
    muteParam->setName ("Mute");
    muteParam->getValueObject()->colourId = Palette::signalYellowColourId;
    muteParam->getValueObject()->iconIds[0] = (int) IconPosition::speaker;

    for (auto* parameter : {volumeParam.get(), panParam.get(), soloParam.get(), muteParam.get()})
        if (parameter->getPlainValue() != 0.0f)
            parameter->setPlainValue (0.0f);

    // A new JUCE buffer holds undefined samples; clearing it also sets the flag at which
    // applyRamps skips the multiplying.
    ownBuffer.clear();
}

AudioNode::~AudioNode() = default;

void AudioNode::prepareToPlay (double sampleRate, int blockSize, int numChannels)
{
    // The buffer only grows, so the length taken below can exceed blockSize: a request for 256
    // leaves the initial 512 samples.
    if (ownBuffer.getNumSamples() < blockSize)
        ownBuffer.setSize (2, blockSize, true, true, false);

    ownBufferLength = ownBuffer.getNumSamples();
    inputMeters.reserveChannels (numChannels);
    outputMeters.reserveChannels (numChannels);

    // Rounded down to whole samples: 441 at 44100 Hz, 220 at 22050 Hz.
    const auto rampLength = (int) std::floor ((double) (int) sampleRate * rampSeconds);
    leftGain.setRampLength (rampLength);
    rightGain.setRampLength (rampLength);
}

void AudioNode::prepare() noexcept
{
    const auto rate = (int) sharedData->getSampleRate();
    const auto rampLength = (int) std::floor ((double) rate * rampSeconds);
    leftGain.setRampLength (rampLength);
    rightGain.setRampLength (rampLength);
}

void AudioNode::meterInput (const juce::AudioBuffer<float>& block) noexcept
{
    inputMeters.measure (block, block.getNumSamples(), LevelMeterSet::blockBallistics);
}

void AudioNode::meterOutput (const juce::AudioBuffer<float>& block) noexcept
{
    outputMeters.measure (block, block.getNumSamples(), LevelMeterSet::blockBallistics);
}

void AudioNode::meterOwnBuffer() noexcept
{
    prepare();
    outputMeters.measure (ownBuffer, ownBufferLength, LevelMeterSet::ownBufferBallistics);
}

void AudioNode::updateGains() noexcept
{
    // The ramp length has to be current before the targets are set, since it takes effect with the
    // next target change.
    prepare();

    // Mute replaces only the targets, so the sound fades out over the ramp instead of stopping at
    // once.
    if (muteParam->getPlainValue() != 0.0f)
    {
        leftGain.setTarget (0.0f);
        rightGain.setTarget (0.0f);
        return;
    }

    const auto volumeGain = std::pow (10.0f, volumeParam->getPlainValue() / 20.0f);
    // The clamp keeps both divisors below away from 0. At p = 0.75 the left side gets 3 - 12 = -9
    // dB and the right 3 - 4 = -1 dB; at 0.99 the left gets -297 dB, which becomes a gain of 0.
    const auto p = juce::jlimit (0.01f, 0.99f, panParam->getNormalisedValue());
    const auto leftLevel = 3.0f - 3.0f / (1.0f - p);
    const auto rightLevel = 3.0f - 3.0f / p;

    leftGain.setTarget (volumeGain * decibelsToGainOrSilence (leftLevel));
    rightGain.setTarget (volumeGain * decibelsToGainOrSilence (rightLevel));
}

void AudioNode::applyRamps (juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    // Both ramps advance before the cleared check, so a silent block still uses up its share of a
    // fade and the next audible one starts at the right gain.
    const auto left0 = leftGain.getCurrent();
    const auto left1 = leftGain.skip (numSamples);
    const auto right0 = rightGain.getCurrent();
    const auto right1 = rightGain.skip (numSamples);

    if (buffer.hasBeenCleared())
        return;

    numSamples = juce::jmin (numSamples, buffer.getNumSamples());

    if (buffer.getNumChannels() > 0)
        buffer.applyGainRamp (0, 0, numSamples, left0, left1);
    if (buffer.getNumChannels() > 1)
        buffer.applyGainRamp (1, 0, numSamples, right0, right1);
}

void AudioNode::applyGains (juce::AudioBuffer<float>& block) noexcept
{
    prepare();
    if (sharedData->getSampleRate() <= 0.0)
        return;

    applyRamps (block, block.getNumSamples());
}

void AudioNode::applyGainsToOwnBuffer() noexcept
{
    prepare();
    if (sharedData->getSampleRate() <= 0.0)
        return;

    applyRamps (ownBuffer, ownBufferLength);
}

void AudioNode::applyMidiLearn (const juce::MidiBuffer& midi, juce::MidiBuffer& learnOutput)
{
    for (auto* parameter : {volumeParam.get(), panParam.get(), muteParam.get(), soloParam.get()})
        parameter->handleMidi (midi, learnOutput, {}, -1.0f);
}

// The tree is passed by value, yet copies of a ValueTree refer to the same data, so the caller's
// tree is filled.
void AudioNode::writeState (juce::ValueTree tree)
{
    for (auto* parameter : {volumeParam.get(), panParam.get(), muteParam.get(), soloParam.get()})
        parameter->writeState (tree);
}

void AudioNode::readState (juce::ValueTree tree)
{
    for (auto* parameter : {volumeParam.get(), panParam.get(), muteParam.get(), soloParam.get()})
        parameter->readState (tree);
}

void AudioNode::readMidiMaps (juce::ValueTree tree)
{
    for (auto* parameter : {volumeParam.get(), panParam.get(), muteParam.get(), soloParam.get()})
        parameter->readMidiMap (tree);
}

float AudioNode::getMeanLevel() const noexcept
{
    // Channels past the second do not count: RMS values of 0.4 and 0.2 give 0.3, and 0.4 on a
    // single channel gives 0.2.
    switch (outputMeters.getNumChannels())
    {
        case 0:
            return 0.0f;
        case 1:
            return outputMeters.getRms (0) * 0.5f;
        default:
            return (outputMeters.getRms (0) + outputMeters.getRms (1)) * 0.5f;
    }
}
