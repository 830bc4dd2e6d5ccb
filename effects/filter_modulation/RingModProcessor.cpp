/*
 * Multiplies the input by an internally generated carrier, then sends the product through a
 * flanger, a chorus and a filter in series. The parameters are mostly the inner processors' own,
 * re-exposed under new names, so setting one here moves the inner value too. prepare sizes the
 * working buffers, process cuts each block into chunks that fit them, and processChunk does the
 * audio work. Each section has a fade and a flag saying whether it ran in the last chunk; together
 * they let it switch smoothly, rest when off and wake with a clean history.
 */
#include "effects/filter_modulation/RingModProcessor.h"

#include "effects/filter_modulation/NonFiniteGuard.h"
#include "effects/filter_modulation/ParamRanges.h"
#include "effects/filter_modulation/RingModUI.h"
#include "parameters/MidiParam.h"

namespace
{
// Builds a parameter on the owner that shares the inner one's value. The owner takes it over
// through the unique_ptr, so the returned pointer is only for further set-up and must not be
// deleted.
MidiParam* reexpose (InternalPlugin& owner, const juce::String& name, MidiParam& inner)
{
    auto* parameter = owner.addParam (std::make_unique<MidiParam> (name, inner));
    parameter->setName (name);
    return parameter;
}
} // namespace

RingModProcessor::RingModProcessor()
    : InternalPlugin (BusesProperties()
                          .withInput ("In", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    typeId = ringModTypeId;
    carrierBuffer.clear();

    carrier.configureAsCarrier();
    auto& generator = carrier.getGenerator();
    generator.setWaveType (WaveGenerator::sine);
    generator.stereo = true;
    generator.setBlepOvertoneDepth (8.0f);

    reexpose (*this, "Enabled", getEnabledParam());
    reexpose (*this, "Mix", getMixParam());

    auto* freq = reexpose (*this, "Freq", carrier.getParam (WaveGenProcessor::freqParam));
    // In beat mode the control runs from 1/256 to 2 measures with 1/4 at its middle. The skew is
    // ln 0.5 / ln (0.2461 / 1.9961), about 0.331, and 0.1233 to that power is 0.5.
    freq->setQuantisation (ParameterValueObject::beatMode, ParamRanges::measuresCentredOn (1.0f / 256.0f, 2.0f, 0.25f),
                           false);
    freq->getValueObject()->setBeatType (3);

    reexpose (*this, "Skew", carrier.getParam (WaveGenProcessor::skewParam));
    reexpose (*this, "Phase", carrier.getParam (WaveGenProcessor::phaseParam));
    reexpose (*this, "Tone", carrier.getParam (WaveGenProcessor::toneParam));
    reexpose (*this, "Tone Depth", carrier.getParam (WaveGenProcessor::toneDepthParam));

    // The three sections start switched off, so a fresh instance gives the plain ring-modulated
    // product.
    reexpose (*this, "Flanger Enable", flanger.getEnabledParam())->setPlainValue (0.0f);
    reexpose (*this, "Flanger Mix", flanger.getParam (FlangerProcessor::mixParam))
        ->setValueNotifying (1.0f, false, 0.0);
    reexpose (*this, "Flanger F", flanger.getParam (FlangerProcessor::freqParam))->getValueObject()->setBeatType (3);
    reexpose (*this, "Flanger Feedback", flanger.getParam (FlangerProcessor::feedbackParam))
        ->setValueNotifying (0.2f, false, 0.0);

    reexpose (*this, "Chorus Feedback", chorus.getEnabledParam())->setPlainValue (0.0f);
    reexpose (*this, "Chorus Mix", chorus.getParam (ChorusProcessor::mixParam));
    reexpose (*this, "Chorus F", chorus.getParam (ChorusProcessor::freqParam));
    reexpose (*this, "Chorus Depth", chorus.getParam (ChorusProcessor::depthParam))
        ->setValueNotifying (0.66f, false, 0.0);

    reexpose (*this, "Filter Enable", filter.getParam (AutoFilterProcessor::enabledParam))->setPlainValue (0.0f);
    reexpose (*this, "Filter Mix", filter.getParam (AutoFilterProcessor::mixParam))
        ->setValueNotifying (1.0f, false, 0.0);
    reexpose (*this, "Filter F", filter.getParam (AutoFilterProcessor::freqParam));
    reexpose (*this, "Filter Res", filter.getParam (AutoFilterProcessor::resParam))->setPlainValue (1.2f);

    // These settings go straight to the inner effects and are not re-exposed here, so they do not
    // show among this effect's parameters.
    flanger.getParam (FlangerProcessor::depthParam).setValueNotifying (0.03f, false, 0.0);
    flanger.getParam (FlangerProcessor::spreadParam).setPlainValue (1.0f);
    chorus.getParam (ChorusProcessor::stereoParam).setPlainValue (1.0f);
    chorus.getLfo().getGenerator().stereo = true;
    chorus.setSwitchAppliedByOwner (true); // the section fades below do the switching

    scopeFifo.setSize (512);
    finishConstruction();
}

// The inner processors are still alive in this body but gone by the time the base destructor runs,
// so background work has to stop here.
RingModProcessor::~RingModProcessor() { stopBackgroundWork(); }

void RingModProcessor::setPlayHead (juce::AudioPlayHead* playHead)
{
    InternalPlugin::setPlayHead (playHead);
    carrier.setPlayHead (playHead);
    filter.setPlayHead (playHead);
    flanger.setPlayHead (playHead);
    chorus.setPlayHead (playHead);
}

void RingModProcessor::prepare (double sampleRate, int maximumBlockSize)
{
    subBlockMidi.reserve();
    // At least 1, because process advances by the length of workBuffer: with an empty buffer its
    // loop would never end.
    const auto blockSize = juce::jmax (1, maximumBlockSize);
    filter.prepareToPlay (sampleRate, blockSize);

    for (auto* buffer : {&carrierBuffer, &workBuffer, &sectionInput})
    {
        if (buffer->getNumSamples() != blockSize)
            buffer->setSize (2, blockSize, false, false, false);
        buffer->clear();
    }

    for (auto& fade : sectionFades)
    {
        // Milliseconds to samples, so the fade lasts equally long at any rate: at 48 kHz each
        // millisecond is 48 samples.
        fade.setRampLength ((int) (sectionFadeMilliseconds * sampleRate / 1000.0));
        // Starting from 0 makes a section that is already on fade in from its unprocessed input.
        fade.setCurrentAndTarget (0.0f);
    }
    // With no section marked as having run, each one clears its history before its first chunk.
    sectionRan = {};

    carrier.prepareToPlay (sampleRate, blockSize);
    flanger.prepareToPlay (sampleRate, blockSize);
    chorus.prepareToPlay (sampleRate, blockSize);
}

// Section numbers must match the order of the switches and mixes arrays in processChunk. Any
// number without a case means the filter, so a new section needs a case both here and in
// clearSectionHistory.
InternalPlugin& RingModProcessor::sectionProcessor (int section) noexcept
{
    switch (section)
    {
        case flangerSection:
            return flanger;
        case chorusSection:
            return chorus;
        default:
            return filter;
    }
}

// Called for every section after a non-finite block, and for a single section when it wakes from
// rest.
void RingModProcessor::clearSectionHistory (int section) noexcept
{
    switch (section)
    {
        case flangerSection:
            flanger.clearHistory();
            break;
        case chorusSection:
            chorus.clearHistory();
            break;
        default:
            filter.reset();
            break;
    }
}

void RingModProcessor::process (juce::AudioBuffer<float>& block, juce::MidiBuffer& midi)
{
    if (NonFiniteGuard::silenceIfNonFinite (block))
    {
        // Only the sections are cleared. The carrier and the fades are left where they were and
        // continue from there with the next block.
        for (int section = 0; section < numSections; ++section)
            clearSectionHistory (section);
        return;
    }

    const auto numSamples = block.getNumSamples();
    for (int done = 0; done < numSamples;)
    {
        // A block may be longer than the prepared size: with 256 prepared, 600 samples run as 256,
        // 256 and 88. An empty block skips the loop.
        const auto length = juce::jmin (numSamples - done, workBuffer.getNumSamples());
        processChunk (block, done, length, midi);
        done += length;
    }
}

// Handles numSamples samples of the block from start on, while the working buffers are always used
// from 0. numSamples must not exceed their prepared length, which process ensures.
void RingModProcessor::processChunk (juce::AudioBuffer<float>& block, int start, int numSamples,
                                     juce::MidiBuffer& midi) noexcept
{
    const auto channels = juce::jmin (2, block.getNumChannels());
    // These buffers only wrap memory allocated in prepare, cut to the chunk's length so that the
    // inner processors see exactly numSamples.
    juce::AudioBuffer<float> carrierBlock (carrierBuffer.getArrayOfWritePointers(), 2, numSamples);
    juce::AudioBuffer<float> work (workBuffer.getArrayOfWritePointers(), 2, numSamples);

    carrier.processBlock (carrierBlock, subBlockMidi.of (midi, start, numSamples));

    // The sections always work in stereo. With a mono block the second channel is not written
    // below, so without this it would still hold the previous chunk.
    work.clear();
    for (int channel = 0; channel < channels; ++channel)
        juce::FloatVectorOperations::multiply (work.getWritePointer (channel), block.getReadPointer (channel, start),
                                               carrierBlock.getReadPointer (channel), numSamples);

    const MidiParam* switches[numSections] = {&getParam (flangerEnableParam), &getParam (chorusEnableParam),
                                              &getParam (filterEnableParam)};
    const MidiParam* mixes[numSections] = {&getParam (flangerMixParam), &getParam (chorusMixParam),
                                           &getParam (filterMixParam)};
    juce::AudioBuffer<float> input (sectionInput.getArrayOfWritePointers(), 2, numSamples);

    for (int section = 0; section < numSections; ++section)
    {
        // Being on is enough to keep a section running, even at mix 0, so its history stays
        // current when the mix is raised again.
        const bool on = switches[section]->getPlainValue() != 0.0f;
        auto& fade = sectionFades[(size_t) section];
        auto& ran = sectionRan[(size_t) section];

        // Off and faded out: the section rests.
        if (!on && fade.getCurrent() == 0.0f && fade.getTarget() == 0.0f)
        {
            ran = false;
            continue;
        }

        // Without this, a section switched on again would play what its history held when it went
        // to rest. Switching back on during the fade-out keeps the history, since the section
        // never stopped.
        if (!ran)
            clearSectionHistory (section);
        ran = true;

        // processBlock overwrites work, so the section's input is kept for the fade to mix with.
        for (int channel = 0; channel < 2; ++channel)
            input.copyFrom (channel, 0, work, channel, 0, numSamples);

        auto& processor = sectionProcessor (section);
        processor.processBlock (work, subBlockMidi.of (midi, start, numSamples));

        // The section's output level (its channel strip), then its fade against what it received.
        auto& strip = processor.getAudioNode();
        strip.updateGains();
        strip.applyGains (work);
        // Off means a target of 0, not an immediate stop: the section goes on processing while it
        // glides back to its input, and rests only once the fade has reached 0.
        fade.mixIntoWet (work, input, numSamples, on ? mixes[section]->getNormalisedValue() : 0.0f);
    }

    // The polar scope draws the processed product plus the carrier.
    scopeFeed.pushSum (work.getReadPointer (0), carrierBlock.getReadPointer (0), numSamples, scopeFifo);

    // Only the first one or two channels are written back; further channels of the block stay as
    // they came.
    for (int channel = 0; channel < channels; ++channel)
        block.copyFrom (channel, start, work, channel, 0, numSamples);
}

void RingModProcessor::saveExtraState (juce::ValueTree tree)
{
    // All four write into the same tree, with no child made for each here, and loadExtraState
    // hands that same tree to each of them.
    InternalPlugin::copyStateTo (carrier, tree);
    InternalPlugin::copyStateTo (flanger, tree);
    InternalPlugin::copyStateTo (chorus, tree);
    InternalPlugin::copyStateTo (filter, tree);
}

void RingModProcessor::loadExtraState (juce::ValueTree tree)
{
    carrier.restoreStateFrom (tree);
    flanger.restoreStateFrom (tree);
    chorus.restoreStateFrom (tree);
    filter.restoreStateFrom (tree);

    for (const auto index : {flangerFreqParam, chorusFreqParam})
    {
        // Sets each rate's current range again through the outer parameter, after the restores
        // above so that it picks up the restored range.
        auto& parameter = getParam (index);
        parameter.setRange (parameter.getCurrentRangeStart(), parameter.getCurrentRangeEnd());
    }

    // Comes last, so that listeners find the whole state restored; JUCE delivers the message
    // asynchronously on the message thread.
    sendChangeMessage();
}

juce::Component* RingModProcessor::createEffectUI() { return new RingModUI (*this); }
