/*
 * Replaces the signal with a copy read from a delay line whose delay time an LFO sweeps, with some
 * of that copy fed back. process sets the feedback length from the tempo and cuts the block into
 * pieces; processChunk adds the stored feedback to the input, writes the sum to the delay, reads
 * the modulated copy and stores it for later pieces. prepare must run first, since it sizes the
 * buffers that limit a piece.
 */
#include "effects/filter_modulation/VibratoProcessor.h"

#include "effects/filter_modulation/NonFiniteGuard.h"
#include "effects/filter_modulation/ParamRanges.h"
#include "effects/filter_modulation/VibratoUI.h"
#include "parameters/MidiParam.h"

VibratoProcessor::VibratoProcessor()
    : InternalPlugin (BusesProperties()
                          .withInput ("In", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    typeId = vibratoTypeId;
    getEnabledParam().setPlainValue (1.0f);
    wet.clear();

    auto& generator = lfo.getGenerator();
    generator.setWaveType (WaveGenerator::sine);

    addParam (std::make_unique<MidiParam> (getMixParam()));

    auto* depth = addParam (std::make_unique<MidiParam> ("Depth", juce::NormalisableRange<float> (0.05f, 10.0f)));
    depth->setUnits ("ms");
    depth->setPlainValue (5.0f);
    depth->setQuantisation (ParameterValueObject::beatMode, ParamRanges::measuresCentredOn (1.0f / 256.0f, 0.5f, 0.25f),
                            false);
    depth->getValueObject()->setBeatType (5);
    // Set after the change to beatMode, so that 0.25 is placed in the new range and replaces the
    // earlier value.
    depth->setPlainValue (0.25f);
    depth->setDefaultValue (0.25f, false);

    ParamRanges::addPercent (*this, "Feedback", 50.0f, 5.0f);

    auto* freq = addParam (std::make_unique<MidiParam> ("Freq", lfo.getParam (WaveGenProcessor::freqParam)));
    freq->setQuantisation (ParameterValueObject::beatMode, {1.0f / 64.0f, 2.0f}, false);
    freq->getValueObject()->setBeatType (5);
    freq->setPlainValue (0.25f);
    freq->setDefaultValue (0.25f, false);

    addParam (std::make_unique<MidiParam> ("Skew", lfo.getParam (WaveGenProcessor::skewParam)))->setName ("Skew");

    ParamRanges::addPercent (*this, "Spread", 200.0f, 150.0f);

    generator.stereo = false;

    for (auto& fifo : scopeFifos)
        fifo.setSize (512);

    // The LFO's level glides over the same time as the delay and the feedback ring, which prepare
    // gives the same constant in samples.
    lfo.setAmpGlideMilliseconds (ModulatedDelay::glideMilliseconds);
    finishConstruction();
}

// Called here, while the LFO and the delay buffers still exist; they are destroyed before the base
// destructor runs.
VibratoProcessor::~VibratoProcessor() { stopBackgroundWork(); }

void VibratoProcessor::setPlayHead (juce::AudioPlayHead* playHead)
{
    InternalPlugin::setPlayHead (playHead);
    lfo.setPlayHead (playHead);
}

void VibratoProcessor::prepare (double sampleRate, int maximumBlockSize)
{
    // At least 1, so that the wet buffer never limits a piece to zero samples.
    const auto blockSize = juce::jmax (1, maximumBlockSize);

    if (wet.getNumSamples() != blockSize)
        wet.setSize (2, blockSize, false, false, false);
    wet.clear();

    // Two seconds hold the deepest sweep (20 ms) many times over.
    delay.prepare ((int) (2.0 * sampleRate) + blockSize, blockSize, ModulatedDelay::glideSamples (sampleRate));
    feedback.prepare (FeedbackRing::capacityFor (sampleRate), blockSize, ModulatedDelay::glideSamples (sampleRate));
    lfo.prepareToPlay (sampleRate, blockSize);
}

void VibratoProcessor::clearHistory() noexcept
{
    delay.clear();
    feedback.clear();
}

void VibratoProcessor::process (juce::AudioBuffer<float>& block, juce::MidiBuffer&)
{
    // Covers an LFO that has not been given a play head through setPlayHead.
    if (lfo.getPlayHead() == nullptr)
        lfo.setPlayHead (getPlayHead());

    // Runs before anything is written to the delay or the ring, and clearing them drops the old
    // tail along with the block.
    if (NonFiniteGuard::silenceIfNonFinite (block))
    {
        clearHistory();
        return;
    }

    // The feedback returns after a sixteenth of a measure: a measure of 88200 samples gives 5512.
    feedback.setLength (sharedData->getPlayHead().getSamplesPerMeasure (getSampleRate()) / 16);

    const auto numSamples = block.getNumSamples();
    // A piece longer than the feedback ring's length would need wet signal that the same piece has
    // yet to produce. The other three limits are the prepared buffer sizes.
    const auto longest =
        juce::jmin (feedback.getLength(), delay.getMaximumBlockSize(), lfo.getMaximumBlockSize(), wet.getNumSamples());

    ModulatedDelay::inPieces (numSamples, longest,
                              [&] (int start, int length) { processChunk (block, start, length); });
}

void VibratoProcessor::processChunk (juce::AudioBuffer<float>& block, int start, int numSamples) noexcept
{
    const auto channels = block.getNumChannels();
    // Leaves before the stereo view and the scope feed, which need a channel 0.
    if (channels == 0)
        return;

    auto io = WetSignalStages::stereoView (block, start, numSamples);
    juce::AudioBuffer<float> wetBlock (wet.getArrayOfWritePointers(), 2, numSamples);

    const auto sampleRate = getSampleRate();
    const auto feedbackGain = getParam (feedbackParam).getPlainValue() / 100.0f;
    // Milliseconds whatever the mode (see the class comment).
    const auto depthSamples = (double) getParam (depthParam).getPlainValue() * sampleRate / 1000.0;

    lfo.renderLfo (numSamples);
    wetBlock.clear();

    // io is a view of the block itself, so the feedback is mixed into the input in place. The
    // addition must precede the write for the repeats to enter the delay.
    feedback.addInto (io, numSamples);
    delay.write (io, numSamples);

    // Dividing by the centre-pan gain cancels the level the LFO's output carries, so the swing
    // matches the centre delay. A depth of 5 ms at 48000 Hz makes both 240 samples.
    const auto lfoScale = depthSamples / (double) WaveGenerator::gainForPan (0.5f, false);
    delay.read ({lfo.getOutput (0), lfo.getOutput (1)}, lfoScale, depthSamples, wetBlock, numSamples);

    // Stored before the spread is applied, so the widening is not fed back and does not build up
    // with each repeat. A "Feedback" of 5 is a gain of 0.05.
    feedback.store (wetBlock, numSamples, feedbackGain);
    WetSignalStages::applySpread (wetBlock, numSamples, getParam (spreadParam).getPlainValue() / 100.0f);

    // Wet only: every channel of the block takes the wet channel of its side.
    for (int channel = 0; channel < channels; ++channel)
        block.copyFrom (channel, start, wetBlock, channel % 2, 0, numSamples);

    // Pushed after the copy, so the scope shows the finished output; a mono block passes null for
    // the right channel.
    scopeFeed.push (block.getReadPointer (0, start), channels > 1 ? block.getReadPointer (1, start) : nullptr,
                    numSamples, scopeFifos[0], &scopeFifos[1]);
}

void VibratoProcessor::loadExtraState (juce::ValueTree tree) { lfo.restoreStateFrom (tree); }

void VibratoProcessor::saveExtraState (juce::ValueTree tree) { InternalPlugin::copyStateTo (lfo, tree); }

juce::Component* VibratoProcessor::createEffectUI() { return new VibratoUI (*this); }
