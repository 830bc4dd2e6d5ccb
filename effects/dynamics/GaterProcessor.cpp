/*
 * Gates audio by chance in time with the play head. process turns the position into a step, lets a
 * change of step start or release the envelope, and passes the envelope's level to gateNode as its
 * volume.
 */
#include "effects/dynamics/GaterProcessor.h"

#include "effects/dynamics/GaterMachineUI.h"
#include "effects/filter_modulation/NonFiniteGuard.h"
#include "parameters/MidiParam.h"

#include <cmath>

GaterProcessor::GaterProcessor()
    : InternalPlugin (BusesProperties()
                          .withInput ("In", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    typeId = gaterTypeId;

    getMixParam().setPlainValue (100.0f);

    // The order must match ParamIndex, since getParam looks parameters up by position.
    addParam (std::make_unique<MidiParam> (envelopeParams.getAttack()));
    addParam (std::make_unique<MidiParam> (envelopeParams.getRelease()));

    // The open gate holds the sustain level of -6 dB; the attack leads straight to it.
    envelopeParams.getSustain().setPlainValue (-6.0f);
    envelope.setTriggerMode (false);

    finishConstruction();
}

GaterProcessor::~GaterProcessor() { stopBackgroundWork(); }

void GaterProcessor::prepare (double sampleRate, int maximumBlockSize)
{
    envelope.setSampleRate ((int) sampleRate);
    gateNode.prepareToPlay (sampleRate, maximumBlockSize, 2);
}

// Position 4.25 gives 17 and so step 1; -0.3 gives step -1, while -0.2 truncates to step 0.
int GaterProcessor::stepAt (double quarterNotes) noexcept
{
    // Beyond the int range the step is meaningless anyway; keep the cast defined.
    const auto steps = juce::jlimit (-1.0e9, 1.0e9, std::trunc (stepsPerQuarter * quarterNotes));
    return (int) steps % ChanceSequence::numSteps;
}

void GaterProcessor::process (juce::AudioBuffer<float>& block, juce::MidiBuffer&)
{
    if (getMixParam().getNormalisedValue() != 1.0f)
        getMixParam().setValueNotifying (1.0f, false, 0.0);

    const auto position = sharedData->getPlayHead().getPositionInfo().getPpqPosition();
    // A missing or non-finite position counts as 0, which can itself be a change of step.
    const auto p = position.hasValue() && std::isfinite (*position) ? *position : 0.0;

    const auto step = stepAt (p);
    // lastPosition begins at 0, so playback from 0 meets its first decision at step 1.
    if (step != stepAt (lastPosition))
    {
        if (chances.shouldTrigger (step))
            envelope.trigger (true);
        else
            envelope.startRelease (true);
    }
    lastPosition = p;

    // The envelope advances before the non-finite check, so its timing runs on through a silenced
    // block.
    const auto level = envelope.advance (block.getNumSamples());
    gateNode.getVolumeParam().setValueNotifying (juce::jlimit (0.0f, 1.0f, level), false, 0.0);

    if (NonFiniteGuard::silenceIfNonFinite (block))
        return;

    gateNode.updateGains();
    gateNode.applyGains (block);
}

juce::Component* GaterProcessor::createEffectUI() { return new GaterMachineUI (*this); }
