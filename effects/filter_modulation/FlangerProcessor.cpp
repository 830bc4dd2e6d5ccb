/*
 * Mixes the input with a copy of itself read from a delay line whose read point an LFO sweeps, and
 * feeds that copy back through a ring. The constructor binds the Depth, Freq and Warp parameters
 * to the LFO's own, and prepare sizes the buffers. Each block is then cut into pieces that fit
 * those buffers, and processChunk runs every stage on one piece. The order of the stages matters,
 * since each works on what the one before left in the shared wet buffer.
 */
#include "effects/filter_modulation/FlangerProcessor.h"

#include "effects/filter_modulation/FlangerUI.h"
#include "effects/filter_modulation/NonFiniteGuard.h"
#include "effects/filter_modulation/ParamRanges.h"
#include "parameters/MidiParam.h"

FlangerProcessor::FlangerProcessor()
    : InternalPlugin (BusesProperties()
                          .withInput ("In", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    typeId = flangerTypeId;
    getEnabledParam().setPlainValue (1.0f);
    wet.clear();

    auto& generator = lfo.getGenerator();
    generator.setWaveType (WaveGenerator::sine);

    addParam (std::make_unique<MidiParam> (getMixParam()));

    // The LFO's amplitude becomes the depth: it keeps scaling the wave by its normalised value.
    auto* depth = addParam (std::make_unique<MidiParam> ("Depth", lfo.getParam (WaveGenProcessor::ampParam)));
    depth->setName ("Depth");
    depth->setUnits ("ms");
    ParamRanges::setWholeRange (*depth, 0.025f, 10.0f);
    depth->setPlainValue (8.0f);
    depth->setDefaultValue (8.0f, false);

    ParamRanges::addPercent (*this, "Feedback", 50.0f, 5.0f);

    auto* freq = addParam (std::make_unique<MidiParam> ("Freq", lfo.getParam (WaveGenProcessor::freqParam)));
    freq->setQuantisation (ParameterValueObject::beatMode, ParamRanges::measuresCentredOn (1.0f / 64.0f, 4.0f, 0.5f),
                           false);
    freq->getValueObject()->setBeatType (5);
    freq->setPlainValue (1.0f);
    freq->setDefaultValue (1.0f, false);

    auto* warp = addParam (std::make_unique<MidiParam> ("Warp", lfo.getParam (WaveGenProcessor::skewParam)));
    warp->setName ("Warp");

    ParamRanges::addPercent (*this, "Spread", 200.0f, 150.0f);

    generator.stereo = true;
    generator.mode = WaveGenerator::eventsForOwner;

    for (auto& fifo : scopeFifos)
        fifo.setSize (1000);

    // The LFO's amplitude glides for the same time as the delay and the feedback gain, which
    // prepare sets from the same constants' owner, ModulatedDelay.
    lfo.setAmpGlideMilliseconds (ModulatedDelay::glideMilliseconds);
    finishConstruction();
}

FlangerProcessor::~FlangerProcessor() { stopBackgroundWork(); }

void FlangerProcessor::setPlayHead (juce::AudioPlayHead* playHead)
{
    InternalPlugin::setPlayHead (playHead);
    lfo.setPlayHead (playHead);
}

void FlangerProcessor::prepare (double sampleRate, int maximumBlockSize)
{
    const auto blockSize = juce::jmax (1, maximumBlockSize);

    if (wet.getNumSamples() != blockSize)
        wet.setSize (2, blockSize, false, false, false);
    wet.clear();

    // Two seconds hold the deepest sweep (20 ms) many times over; the block on top keeps a whole
    // block's write clear of the read head.
    delay.prepare ((int) (2.0 * sampleRate) + blockSize, blockSize, ModulatedDelay::glideSamples (sampleRate));
    // The ring starts at one block length, limited by its capacity, and grows from there once the
    // measure is known.
    feedback.prepare (FeedbackRing::capacityFor (sampleRate), blockSize, ModulatedDelay::glideSamples (sampleRate));
    corrector.prepare();
    lfo.prepareToPlay (sampleRate, blockSize);
}

void FlangerProcessor::clearHistory() noexcept
{
    delay.clear();
    feedback.clear();
    corrector.reset();
}

void FlangerProcessor::process (juce::AudioBuffer<float>& block, juce::MidiBuffer&)
{
    // Covers the case where the LFO has not been given a play head through setPlayHead.
    if (lfo.getPlayHead() == nullptr)
        lfo.setPlayHead (getPlayHead());

    if (NonFiniteGuard::silenceIfNonFinite (block))
    {
        // Drops the delayed and fed-back sound as well, so the next good block starts from
        // silence. The LFO is not reset.
        clearHistory();
        return;
    }

    // The ring follows the measure as it grows and never shrinks, as its delay is the feedback's.
    const auto measure = sharedData->getPlayHead().getSamplesPerMeasure (getSampleRate());
    // At 120 bpm in 4/4 and 44.1 kHz a measure is 88200 samples, which gives a ring of 5512, or
    // about 125 ms.
    feedback.setLength (juce::jmax (feedback.getLength(), measure / 16));

    const auto numSamples = block.getNumSamples();
    // The piece must fit the delay, the LFO and the wet buffer, and must not exceed the ring, or
    // it would need feedback that has not been stored yet. A limit of 512 splits a block of 1200
    // samples into at least three pieces.
    const auto longest =
        juce::jmin (feedback.getLength(), delay.getMaximumBlockSize(), lfo.getMaximumBlockSize(), wet.getNumSamples());

    ModulatedDelay::inPieces (numSamples, longest,
                              [&] (int start, int length) { processChunk (block, start, length); });
}

void FlangerProcessor::processChunk (juce::AudioBuffer<float>& block, int start, int numSamples) noexcept
{
    if (block.getNumChannels() == 0)
        return;

    auto io = WetSignalStages::stereoView (block, start, numSamples);
    // Wraps the memory allocated in prepare, so nothing is allocated here; the piece limit keeps
    // numSamples within it.
    juce::AudioBuffer<float> wetBlock (wet.getArrayOfWritePointers(), 2, numSamples);

    const auto sampleRate = getSampleRate();
    const auto feedbackGain = getParam (feedbackParam).getPlainValue() / 100.0f;
    // Converts milliseconds to samples: 8 ms at 44.1 kHz is 352.8.
    const auto depthSamples = (double) getParam (depthParam).getPlainValue() * sampleRate / 1000.0;

    lfo.renderLfo (numSamples);
    wetBlock.clear();

    // The feedback is added to the input before the delay takes it in, which is what makes the
    // echoes recirculate.
    feedback.addInto (io, numSamples);
    delay.write (io, numSamples);

    // The LFO arrives at the centre-pan level; the sweep is meant to reach its full depth.
    const auto lfoScale = depthSamples / (double) WaveGenerator::gainForPan (0.5f, false);
    delay.read ({lfo.getOutput (0), lfo.getOutput (1)}, lfoScale, depthSamples, wetBlock, numSamples);

    corrector.process (lfo.getGenerator(), wetBlock, numSamples, sampleRate, overtoneFactor, stepCorrection.load());

    // The feedback is taken before the width stage.
    feedback.store (wetBlock, numSamples, feedbackGain);
    // The normalised value runs from 0 to 1, so the width factor runs from 0 to 2 and is 1 at the
    // middle of the range.
    WetSignalStages::applySpread (wetBlock, numSamples, 2.0f * getParam (spreadParam).getNormalisedValue());
    // The scope gets the wet signal after the width stage and before the dry signal joins it.
    scopeFeed.push (wetBlock.getReadPointer (0), wetBlock.getReadPointer (1), numSamples, scopeFifos[0],
                    &scopeFifos[1]);

    WetSignalStages::sumDryAndWet (io, wetBlock, numSamples);
}

// The LFO's state is kept in the flanger's own tree, so loading and saving must stay a matching
// pair.
void FlangerProcessor::loadExtraState (juce::ValueTree tree) { lfo.restoreStateFrom (tree); }

void FlangerProcessor::saveExtraState (juce::ValueTree tree) { InternalPlugin::copyStateTo (lfo, tree); }

juce::Component* FlangerProcessor::createEffectUI() { return new FlangerUI (*this); }
