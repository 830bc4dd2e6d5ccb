#include "effects/filter_modulation/TremoloProcessor.h"

#include "effects/filter_modulation/NonFiniteGuard.h"
#include "effects/filter_modulation/TremoloUI.h"
#include "parameters/MidiParam.h"

#include <cmath>

namespace
{
// Half a measure at the centre of the tempo range 1/256 .. 1/2.
const float tempoSkew = (float) (std::log (0.5) / std::log (0.496063));
} // namespace

TremoloProcessor::TremoloProcessor()
    : InternalPlugin (BusesProperties()
                          .withInput ("In", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    typeId = tremoloTypeId;

    auto& generator = lfo.getGenerator();
    generator.setWaveType (WaveGenerator::sine);
    generator.mode = WaveGenerator::bandLimited;
    generator.stereo = false;

    addParam (std::make_unique<MidiParam> (getMixParam()));

    auto* depth = addParam (std::make_unique<MidiParam> ("Depth", lfo.getParam (WaveGenProcessor::ampParam)));
    depth->setName ("Depth");
    depth->setRange (0.0f, 100.0f);
    depth->setPlainValue (8.0f);

    auto* freq = addParam (std::make_unique<MidiParam> ("Freq", lfo.getParam (WaveGenProcessor::freqParam)));
    freq->setQuantisation (ParameterValueObject::beatMode, {1.0f / 256.0f, 0.5f, 0.0f, tempoSkew}, false);
    freq->getValueObject()->setBeatType (5);
    // 0.1 measure per cycle is no musical fraction, so it is placed without the beat snap.
    freq->getValueObject()->setValue (0.1f);

    addParam (std::make_unique<MidiParam> ("Skew", lfo.getParam (WaveGenProcessor::skewParam)));

    finishConstruction();
}

TremoloProcessor::~TremoloProcessor() { stopBackgroundWork(); }

void TremoloProcessor::setPlayHead (juce::AudioPlayHead* playHead)
{
    InternalPlugin::setPlayHead (playHead);
    lfo.setPlayHead (playHead);
}

void TremoloProcessor::prepare (double sampleRate, int maximumBlockSize)
{
    lfo.prepareToPlay (sampleRate, maximumBlockSize);
    lastDepth = 0.0f;
}

void TremoloProcessor::process (juce::AudioBuffer<float>& block, juce::MidiBuffer&)
{
    if (lfo.getPlayHead() == nullptr)
        lfo.setPlayHead (getPlayHead());

    const bool silenced = NonFiniteGuard::silenceIfNonFinite (block);

    // Pulled to the bar once per block: the pieces of a long block continue from one another, as
    // the host's position is that of the block's start.
    lfo.syncToHostPosition (sharedData->getPlayHead().getPositionInfo());

    // The LFO moves on through a silenced block too, so the rhythm carries on after it.
    const auto numSamples = block.getNumSamples();
    for (int done = 0; done < numSamples;)
    {
        const auto length = juce::jmin (numSamples - done, lfo.getMaximumBlockSize());
        processChunk (block, done, length);
        done += length;
    }

    if (silenced)
        block.clear();
}

void TremoloProcessor::processChunk (juce::AudioBuffer<float>& block, int start, int numSamples) noexcept
{
    lfo.renderLfo (numSamples);

    // The LFO ramps its depth (its "Amp" gain) across the block from where the last block ended; the
    // resting level 1 - d follows the same ramp, so a depth change never steps.
    const auto depth = juce::jlimit (0.0f, 1.0f, lfo.getParam (WaveGenProcessor::ampParam).getNormalisedValue());
    const auto startDepth = lastDepth;
    lastDepth = depth;

    const auto channels = juce::jmin (2, block.getNumChannels());
    const auto step = (depth - startDepth) / (float) numSamples;

    for (int channel = 0; channel < channels; ++channel)
    {
        const auto* wave = lfo.getOutput (channel);
        auto* samples = block.getWritePointer (channel, start);
        for (int i = 0; i < numSamples; ++i)
            samples[i] *= juce::jmax (0.0f, 0.5f * (wave[i] + 1.0f - (startDepth + step * (float) i)));
    }
}

void TremoloProcessor::loadExtraState (juce::ValueTree tree) { lfo.restoreStateFrom (tree); }

void TremoloProcessor::saveExtraState (juce::ValueTree tree) { InternalPlugin::copyStateTo (lfo, tree); }

juce::Component* TremoloProcessor::createEffectUI() { return new TremoloUI (*this); }
