/*
 * Delays a copy of the input by a time the LFO sweeps and sums it with the dry signal. "Freq" and
 * "Depth" are built on the LFO's own parameters, so turning them moves the LFO directly. The
 * processor must be prepared before it processes, since prepare sizes the delay line, the wet
 * buffer and the LFO. A block is then cut into pieces that fit all three, and the line and the LFO
 * carry their state from piece to piece.
 */
#include "effects/filter_modulation/ChorusProcessor.h"

#include "effects/filter_modulation/ChorusUI.h"
#include "effects/filter_modulation/NonFiniteGuard.h"
#include "effects/filter_modulation/ParamRanges.h"
#include "parameters/MidiParam.h"

namespace
{
constexpr float shortestDelayMs = 10.0f;
} // namespace

ChorusProcessor::ChorusProcessor()
    : InternalPlugin (BusesProperties()
                          .withInput ("In", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    typeId = chorusTypeId;
    getEnabledParam().setPlainValue (1.0f);
    wet.clear();

    auto& generator = lfo->getGenerator();
    generator.stereo = true;
    generator.mode = WaveGenerator::eventsForOwner;

    // Parameters are found by position, so the addParam calls must keep the order of ParamIndex.
    addParam (std::make_unique<MidiParam> (getMixParam()));

    auto* freq = addParam (std::make_unique<MidiParam> ("Freq", lfo->getParam (WaveGenProcessor::freqParam)));
    freq->setQuantisation (ParameterValueObject::beatMode, ParamRanges::measuresCentredOn (1.0f / 8.0f, 2.0f, 0.5f),
                           false);
    freq->getValueObject()->setBeatType (5);
    freq->setPlainValue (0.25f);
    freq->setDefaultValue (0.25f, false);

    auto* delayMs =
        addParam (std::make_unique<MidiParam> ("Delay", juce::NormalisableRange<float> (shortestDelayMs, 40.0f)));
    delayMs->setUnits ("ms");
    delayMs->setValueNotifying (0.5f, false, 0.0);
    delayMs->setDefaultValue (0.5f, true);

    auto* depth = addParam (std::make_unique<MidiParam> ("Depth", lfo->getParam (WaveGenProcessor::ampParam)));
    depth->setName ("Depth");
    depth->setValueNotifying (0.5f, false, 0.0);
    depth->setDefaultValue (0.5f, true);

    auto* stereo = addParam (std::make_unique<MidiParam> ("Stereo", juce::NormalisableRange<float> (0.0f, 1.0f, 1.0f)));
    stereo->getValueObject()->setBeatType (6);
    stereo->setMidiValueMode (1);
    stereo->setPlainValue (0.0f);
    stereo->setDefaultValue (0.0f, true);

    // On from the start although the switch reads 0, as stored chains have always sounded.
    generator.stereo = true;

    // The LFO's amplitude glides over the same time as the delay.
    lfo->setAmpGlideMilliseconds (ModulatedDelay::glideMilliseconds);
    finishConstruction();
}

ChorusProcessor::~ChorusProcessor() { stopBackgroundWork(); }

void ChorusProcessor::setPlayHead (juce::AudioPlayHead* playHead)
{
    InternalPlugin::setPlayHead (playHead);
    lfo->setPlayHead (playHead);
}

// The switch's range has a step of 1, so its plain value is 0 or 1 and the comparison is exact.
void ChorusProcessor::parameterValueChanged (int parameterIndex, float newValue)
{
    InternalPlugin::parameterValueChanged (parameterIndex, newValue);

    if (parameterIndex == stereoParam)
        lfo->getGenerator().stereo = getParam (stereoParam).getPlainValue() != 0.0f;
}

void ChorusProcessor::prepare (double sampleRate, int maximumBlockSize)
{
    // At least one sample, or the wet buffer would be empty and processing could cut no pieces.
    const auto blockSize = juce::jmax (1, maximumBlockSize);

    if (wet.getNumSamples() != blockSize)
        wet.setSize (2, blockSize, false, false, false);
    // Needed even after a resize, because setSize was told not to clear the memory.
    wet.clear();

    // A second holds the longest delay (40 ms plus its swing) many times over.
    delay.prepare ((int) sampleRate + blockSize, blockSize, ModulatedDelay::glideSamples (sampleRate));
    corrector.prepare();
    lfo->prepareToPlay (sampleRate, blockSize);
}

// Whole samples only: 25 ms at 44.1 kHz is 1102.5 and gives 1102.
double ChorusProcessor::baseDelaySamples (float delayMs, double sampleRate) noexcept
{
    return std::trunc ((double) (delayMs / 1000.0f) * sampleRate);
}

// "Depth" at 0.5 and 48 kHz gives 240 samples. At full depth it gives 480, while a 10 ms base
// truncates to 479, so the swing is cut to 478 and the shortest read stays at least a sample
// behind the write.
double ChorusProcessor::depthSamples (double baseDelay, double sampleRate) const noexcept
{
    const auto depth = (double) getParamAt (depthParam)->getNormalisedValue() * shortestDelayMs / 1000.0 * sampleRate;
    return depth >= baseDelay ? baseDelay - 1.0 : depth;
}

// Both go together: a correction left over from before would otherwise sound in an emptied line.
void ChorusProcessor::clearHistory() noexcept
{
    delay.clear();
    corrector.reset();
}

void ChorusProcessor::process (juce::AudioBuffer<float>& block, juce::MidiBuffer&)
{
    if (getEnabledParam().getPlainValue() == 0.0f && !switchAppliedByOwner)
        return;

    // Only fills a gap: an LFO that already has a play head keeps it.
    if (lfo->getPlayHead() == nullptr)
        lfo->setPlayHead (getPlayHead());

    // Checked before anything is written, so a bad sample never enters the line and cannot come
    // back later as an echo.
    if (NonFiniteGuard::silenceIfNonFinite (block))
    {
        clearHistory();
        return;
    }

    const auto numSamples = block.getNumSamples();
    const auto longest = juce::jmin (delay.getMaximumBlockSize(), lfo->getMaximumBlockSize(), wet.getNumSamples());

    ModulatedDelay::inPieces (numSamples, longest,
                              [&] (int start, int length) { processChunk (block, start, length); });
}

void ChorusProcessor::processChunk (juce::AudioBuffer<float>& block, int start, int numSamples) noexcept
{
    if (block.getNumChannels() == 0)
        return;

    auto io = WetSignalStages::stereoView (block, start, numSamples);
    // Refers to the wet buffer's memory, so nothing is allocated here; numSamples must not exceed
    // its prepared size.
    juce::AudioBuffer<float> wetBlock (wet.getArrayOfWritePointers(), 2, numSamples);

    const auto sampleRate = getSampleRate();
    const auto baseDelay = baseDelaySamples (getParam (delayParam).getPlainValue(), sampleRate);
    const auto swing = depthSamples (baseDelay, sampleRate);

    wetBlock.clear();
    delay.write (io, numSamples);

    // The LFO arrives scaled by the depth and at the centre-pan level; the swing is the rest.
    lfo->renderLfo (numSamples);
    // Dividing by the centre-pan gain takes that level out again. With "Depth" at 0.5 and 48 kHz
    // the swing is 240 samples, and the LFO's own half amplitude makes the sweep reach 120.
    const auto lfoScale = swing / (double) WaveGenerator::gainForPan (0.5f, false);
    delay.read ({lfo->getOutput (0), lfo->getOutput (1)}, lfoScale, baseDelay, wetBlock, numSamples);

    corrector.process (lfo->getGenerator(), wetBlock, numSamples, sampleRate, overtoneFactor, stepCorrection.load());

    WetSignalStages::sumDryAndWet (io, wetBlock, numSamples);
}

void ChorusProcessor::loadExtraState (juce::ValueTree tree) { lfo->restoreStateFrom (tree); }

void ChorusProcessor::saveExtraState (juce::ValueTree tree) { InternalPlugin::copyStateTo (*lfo, tree); }

juce::Component* ChorusProcessor::createEffectUI() { return new ChorusUI (*this); }
