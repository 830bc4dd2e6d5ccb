/*
 * Turns the loudness of each block into an envelope value. The block's RMS becomes decibels, the
 * comparison with the threshold triggers or releases the generator, and the generator then moves
 * on by the block's length. The result is published in atomics for other threads and pushed into
 * two rings for the graph. The audio itself is only measured, except that a block with a
 * non-finite sample is silenced.
 */
#include "effects/filter_modulation/EnvFollowerProcessor.h"

#include "effects/filter_modulation/EnvFollowerUI.h"
#include "effects/filter_modulation/NonFiniteGuard.h"
#include "parameters/MidiParam.h"

#include <cmath>

EnvFollowerProcessor::EnvFollowerProcessor()
    : InternalPlugin (BusesProperties()
                          .withInput ("In", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    typeId = followerTypeId;
    // "Enabled" stays on: the processing never reads it, and a chain slot switches its effect with it,
    // so starting it off would load the follower into a slot switched off.

    levelRing.setSize (graphRingSize);
    // Both rings have the same size and get one value each per processed block, so they fill in
    // step.
    envelopeRing.setSize (graphRingSize);

    generator.setTriggerMode (true);
    generatorParams.setSustainInPercent();

    // The order of the addParam calls must match ParamIndex, because getParam uses the enum value
    // as the position.
    auto* mode = addParam (std::make_unique<MidiParam> ("Mode", juce::NormalisableRange<float> (0.0f, 1.0f)));
    mode->setUnits ({});
    mode->getValueObject()->setBeatType (6);
    mode->setMidiValueMode (1);
    mode->setTwoStateSwitch (true);

    auto* threshold =
        addParam (std::make_unique<MidiParam> ("Threshold", juce::NormalisableRange<float> (-100.0f, -6.0f)));
    threshold->setUnits ("dB");
    // Puts -40 dB at the middle of the control's travel, where a linear range would have -53 dB.
    threshold->setSkewFromCentre (-40.0f);
    threshold->setPlainValue (-40.0f);
    threshold->setDefaultValue (-40.0f, false);

    // Built from the generator's own parameters, in the order of attackParam to releaseSlopeParam,
    // which places them at indices 2 to 7.
    for (auto* shown : {&generatorParams.getAttack(), &generatorParams.getDecay(), &generatorParams.getSustain(),
                        &generatorParams.getRelease(), &generatorParams.getAttackSlope(),
                        &generatorParams.getReleaseSlope()})
        addParam (std::make_unique<MidiParam> (*shown));

    finishConstruction();
}

// Called here because this class's members are already destroyed when the base destructor runs.
EnvFollowerProcessor::~EnvFollowerProcessor() { stopBackgroundWork(); }

// The generator takes a whole number of hertz, so a fraction in the rate is dropped.
void EnvFollowerProcessor::prepare (double sampleRate, int) { generator.setSampleRate ((int) sampleRate); }

float EnvFollowerProcessor::getEnvelope (int channel) const noexcept
{
    // Every index other than 0 reads the right value. Relaxed order is enough for a single number,
    // but two separate reads may come from different blocks.
    return (channel == 0 ? envelopeLeft : envelopeRight).load (std::memory_order_relaxed);
}

float EnvFollowerProcessor::getLevel (int channel) const noexcept
{
    return (channel == 0 ? levelLeft : levelRight).load (std::memory_order_relaxed);
}

void EnvFollowerProcessor::process (juce::AudioBuffer<float>& block, juce::MidiBuffer&)
{
    const auto numSamples = block.getNumSamples();
    const auto numChannels = block.getNumChannels();
    // An empty block neither advances the envelope nor adds a point to the graph.
    if (numSamples <= 0 || numChannels <= 0)
        return;

    // Also the value graphed for a block with a non-finite sample. Such a block skips the
    // threshold test and leaves the stored levels as they were.
    auto decibels = -100.0f;

    if (!NonFiniteGuard::silenceIfNonFinite (block))
    {
        levelLeft.store (block.getRMSLevel (0, 0, numSamples), std::memory_order_relaxed);
        if (numChannels >= 2)
            levelRight.store (block.getRMSLevel (1, 0, numSamples), std::memory_order_relaxed);

        const auto level =
            0.5f * levelRight.load (std::memory_order_relaxed) + 0.5f * levelLeft.load (std::memory_order_relaxed);
        // The test keeps log10 away from zero. Levels of 0.2 and 0 average 0.1, which gives -20
        // dB.
        decibels = level > 0.0f ? juce::jmax (-100.0f, 20.0f * std::log10 (level)) : -100.0f;

        const auto threshold = getParam (thresholdParam).getPlainValue();

        if (decibels > threshold)
        {
            // Lets a trigger through only when the generator is idle or releasing, so a held loud
            // passage does not restart the attack with each block.
            if (!(generator.isActive() && !generator.isReleasing()))
                generator.trigger (true);
        }
        else if (decibels < threshold)
        {
            if (generator.isActive() && !generator.isReleasing())
                generator.startRelease (true);
        }
    }

    // Comes after the trigger decision, so a new attack or release already counts for this block.
    // The envelope therefore has one value per block, whatever the block's length.
    const auto envelope = generator.advance (numSamples);
    envelopeLeft.store (envelope, std::memory_order_relaxed);
    envelopeRight.store (envelope, std::memory_order_relaxed);

    levelRing.push (decibels);
    envelopeRing.push (envelope);
}

void EnvFollowerProcessor::parameterValueChanged (int parameterIndex, float newValue)
{
    InternalPlugin::parameterValueChanged (parameterIndex, newValue);

    // No change message goes out while the sample rate is still 0; the base class has handled the
    // change by then in either case.
    if (sharedData->getSampleRate() != 0.0)
        sendChangeMessage();
}

juce::Component* EnvFollowerProcessor::createEffectUI() { return new EnvFollowerUI (*this); }
