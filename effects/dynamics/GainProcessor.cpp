/*
 * Scales a block by a gain set in decibels. process converts the parameter once per block and
 * ramps from lastGain, which carries the gain from one block to the next.
 */
#include "effects/dynamics/GainProcessor.h"

#include "effects/dynamics/GainUI.h"
#include "parameters/MidiParam.h"

#include <cmath>

namespace
{
constexpr float minimumDecibels = -100.0f;
constexpr float maximumDecibels = 24.0f;
} // namespace

GainProcessor::GainProcessor()
    : InternalPlugin (BusesProperties()
                          .withInput ("In", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    typeId = gainTypeId;

    gainParam = addParam (
        std::make_unique<MidiParam> ("Gain", juce::NormalisableRange<float> (minimumDecibels, maximumDecibels)));
    gainParam->setUnits ("dB");
    gainParam->setSkewFromCentre (0.0f);
    gainParam->setDefaultValue (0.0f, false);
    gainParam->setPlainValue (0.0f);

    finishConstruction();
}

GainProcessor::~GainProcessor() = default;

// lastGain is left as it is, so a new prepare does not bring back the fade from silence.
void GainProcessor::prepare (double, int) {}

double GainProcessor::decibelsToGain (double decibels) noexcept
{
    // The formula would give 0.00001 at -100 dB; returning 0 makes the lowest setting true
    // silence.
    return decibels <= (double) minimumDecibels ? 0.0 : std::pow (10.0, decibels / 20.0);
}

void GainProcessor::process (juce::AudioBuffer<float>& block, juce::MidiBuffer&)
{
    const auto gain = decibelsToGain ((double) gainParam->getPlainValue());

    for (int channel = 0; channel < block.getNumChannels(); ++channel)
        block.applyGainRamp (channel, 0, block.getNumSamples(), (float) lastGain, (float) gain);

    // Stored after the loop, because the channels must share the same starting gain.
    lastGain = gain;
}

juce::Component* GainProcessor::createEffectUI() { return new GainUI (*this); }
