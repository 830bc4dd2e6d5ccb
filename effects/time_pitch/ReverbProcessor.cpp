/*
 * Mixes a filtered, reverberated and delayed copy of the input under the dry signal. process takes
 * the parameters over into the engine once per block, then splits the block into chunks the wet
 * buffer and the pre-delay ring can hold. processChunk runs each through filter, engine and
 * pre-delay in that order before adding it. A non-finite sample on the way in or out silences the
 * block and clears every stage that holds a tail.
 */
#include "effects/time_pitch/ReverbProcessor.h"

#include "effects/time_pitch/Reverb_Editor.h"

#include "effects/filter_modulation/NonFiniteGuard.h"
#include "parameters/MidiParam.h"

namespace
{
// The start value is given in the parameter's own unit and the default as a share of its range, so
// the two can differ: "PreDelay" starts at 0 ms with a default of 0.2.
MidiParam* makeReverbParam (InternalPlugin& owner, const juce::String& name, float maximum, const juce::String& unit,
                            float value, float defaultNormalised)
{
    auto* parameter =
        owner.addParam (std::make_unique<MidiParam> (name, juce::NormalisableRange<float> (0.0f, maximum)));
    parameter->setUnits (unit);
    parameter->setPlainValue (value);
    parameter->setDefaultValue (defaultNormalised, true);
    return parameter;
}

// The comparison is exact, so even the smallest parameter change reaches the engine, while equal
// sets are not handed over again.
bool sameParameters (const juce::Reverb::Parameters& a, const juce::Reverb::Parameters& b) noexcept
{
    return a.roomSize == b.roomSize && a.damping == b.damping && a.wetLevel == b.wetLevel && a.dryLevel == b.dryLevel
           && a.width == b.width && a.freezeMode == b.freezeMode;
}
} // namespace

ReverbProcessor::ReverbProcessor()
    : InternalPlugin (BusesProperties()
                          .withInput ("In", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    typeId = reverbTypeId;

    // "Enabled" stays on: the processing never reads it, but a chain slot switches the effect with it,
    // so starting it off would load the reverb into a slot switched off.
    getEnabledParam().setPlainValue (1.0f);
    filter.getEnabledParam().setPlainValue (1.0f);

    // Parameters are looked up by their ParamIndex, so the order of these calls must stay that of
    // the enum.
    addParam (std::make_unique<MidiParam> (getMixParam()));
    makeReverbParam (*this, "PreDelay", maximumPreDelayMs, "ms", 0.0f, 0.2f)->setSkewFromCentre (15.0f);
    makeReverbParam (*this, "Size", 100.0f, "%", 50.0f, 0.5f);
    makeReverbParam (*this, "Damping", 100.0f, "%", 50.0f, 0.5f);
    makeReverbParam (*this, "Width", 100.0f, "%", 50.0f, 0.5f);
    makeReverbParam (*this, "Freeze", 1.0f, {}, 0.0f, 0.0f);

    // The set is read from the parameters, so this has to come after they are added.
    engineParameters = getRequestedParameters();
    engine.setParameters (engineParameters);

    finishConstruction();
}

// Members are destroyed after this body, so background work has to end here, while the filter and
// the engine still exist.
ReverbProcessor::~ReverbProcessor() { stopBackgroundWork(); }

void ReverbProcessor::setPlayHead (juce::AudioPlayHead* playHead)
{
    InternalPlugin::setPlayHead (playHead);
    filter.setPlayHead (playHead);
}

juce::Reverb::Parameters ReverbProcessor::getRequestedParameters() const noexcept
{
    // Turns 0..100 % into the engine's 0..1, so a "Size" of 50 becomes a room size of 0.5. Values
    // outside are limited.
    const auto percent = [this] (ParamIndex index)
    { return juce::jlimit (0.0f, 1.0f, getParam (index).getPlainValue() / 100.0f); };

    juce::Reverb::Parameters set;
    set.roomSize = percent (sizeParam);
    set.damping = percent (dampingParam);
    set.width = percent (widthParam);
    set.freezeMode = juce::jlimit (0.0f, 1.0f, getParam (freezeParam).getPlainValue());
    set.wetLevel = 1.0f;
    set.dryLevel = 0.0f;
    return set;
}

int ReverbProcessor::getPreDelaySamples() const noexcept
{
    return preDelay.samplesFor (getParam (preDelayParam).getPlainValue());
}

// The pre-delay must be prepared before chunkLength is worked out, because its ring sets the upper
// limit. With a 512-sample block at 48000 Hz the ring allows 14400, so the chunks are 512 long. A
// rate of zero or less falls back to 44100 Hz.
void ReverbProcessor::prepare (double sampleRate, int maximumBlockSize)
{
    subBlockMidi.reserve();
    rate = sampleRate > 0.0 ? sampleRate : 44100.0;
    const auto blockSize = juce::jmax (1, maximumBlockSize);

    filter.prepareToPlay (rate, blockSize);
    engine.setSampleRate (rate);
    engineParameters = getRequestedParameters();
    engine.setParameters (engineParameters);
    engine.reset();

    // Chunks never exceed the prepared block nor what the ring can delay at once.
    preDelay.prepare (rate, ringSeconds, maximumPreDelayMs);
    chunkLength = juce::jlimit (1, preDelay.getMaximumChunk(), blockSize);

    wet.setSize (2, chunkLength);
    wet.clear();
}

void ReverbProcessor::clearTails() noexcept
{
    engine.reset();
    filter.reset();
    preDelay.clear();
    wet.clear();
}

void ReverbProcessor::updateEngineParameters() noexcept
{
    const auto requested = getRequestedParameters();
    if (!sameParameters (requested, engineParameters))
    {
        engineParameters = requested;
        engine.setParameters (engineParameters);
    }
}

void ReverbProcessor::process (juce::AudioBuffer<float>& block, juce::MidiBuffer& midi)
{
    // Before prepare chunkLength is 0; without this return the loop below would never advance.
    if (chunkLength == 0 || block.getNumChannels() == 0)
        return;

    if (NonFiniteGuard::silenceIfNonFinite (block))
    {
        clearTails();
        return;
    }

    updateEngineParameters();

    const auto numSamples = block.getNumSamples();
    // A host block longer than the prepared one is worked off in pieces: 1200 samples with chunks
    // of 512 run as 512, 512 and 176.
    for (int done = 0; done < numSamples;)
    {
        const auto length = juce::jmin (chunkLength, numSamples - done);
        processChunk (block, done, length, midi);
        done += length;
    }

    // The engine's state cannot be trusted after a non-finite value left it.
    if (NonFiniteGuard::silenceIfNonFinite (block))
        clearTails();
}

void ReverbProcessor::processChunk (juce::AudioBuffer<float>& block, int start, int numSamples,
                                    juce::MidiBuffer& midi) noexcept
{
    const auto channels = juce::jmin (2, block.getNumChannels());

    // The last argument keeps the memory allocated in prepare when a shorter chunk comes, so
    // nothing is allocated on the audio thread.
    wet.setSize (2, numSamples, false, false, true);
    // With a mono block the second wet channel stays silent here, yet the engine still gets the
    // two channels it needs.
    wet.clear();
    for (int channel = 0; channel < channels; ++channel)
        wet.copyFrom (channel, 0, block.getReadPointer (channel, start), numSamples, wetInputGain);

    // The filter gets the MIDI of this chunk's part of the block, not that of the whole block.
    filter.processBlock (wet, subBlockMidi.of (midi, start, numSamples));
    engine.processStereo (wet.getWritePointer (0), wet.getWritePointer (1), numSamples);

    preDelay.process (wet, numSamples, getPreDelaySamples());

    // The block is scaled by the dry gain only now, after its samples have been copied into the
    // wet path at full level.
    for (int channel = 0; channel < channels; ++channel)
    {
        block.applyGain (channel, start, numSamples, dryGain);
        block.addFrom (channel, start, wet, channel, 0, numSamples, wetGain);
    }
}

// The inner filter has no place among this processor's own parameters, so its settings are
// restored from the same tree that saveExtraState copies them into.
void ReverbProcessor::loadExtraState (juce::ValueTree tree) { filter.restoreStateFrom (tree); }

void ReverbProcessor::saveExtraState (juce::ValueTree tree) { InternalPlugin::copyStateTo (filter, tree); }

juce::Component* ReverbProcessor::createEffectUI() { return new Reverb_Editor (*this); }
