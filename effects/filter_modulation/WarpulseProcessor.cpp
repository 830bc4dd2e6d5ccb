/*
 * Splits each block into pieces that fit a work buffer, runs the follower over a piece, turns its
 * envelope into modulation of the filter's parameters and cutoff sweep, then runs the filter over
 * the same piece and copies it back. The constructor builds one parameter list out of both inner
 * processors' parameters and five modulation depths. Mode changes arrive through
 * parameterValueChanged, which passes them to applyMode. Saving writes both inner states into one
 * tree, and loading puts some ranges and curves back afterwards.
 */
#include "effects/filter_modulation/WarpulseProcessor.h"

#include "effects/filter_modulation/NonFiniteGuard.h"
#include "effects/filter_modulation/WarpulseUI.h"
#include "parameters/MidiParam.h"

#include <cmath>

namespace
{
constexpr juce::uint32 modeColour = 0xFF008000;
constexpr float smallestSweep = 0.00001f;

// The default is the normalised centre, 0.5, which is 0 % on -100..100. It is separate from
// initialPercent, so "Mix Mod" starts at 50 % while its default is 0 %.
MidiParam* addModDepth (InternalPlugin& owner, const juce::String& name, float initialPercent)
{
    auto* parameter =
        owner.addParam (std::make_unique<MidiParam> (name, juce::NormalisableRange<float> (-100.0f, 100.0f)));
    parameter->setUnits ("%");
    parameter->setPlainValue (initialPercent);
    parameter->setDefaultValue (0.5f, true);
    return parameter;
}

// Appends a parameter built from an inner processor's one. getParam looks parameters up by
// position, so the order of these calls must match ParamIndex.
MidiParam* reexposeInner (InternalPlugin& owner, MidiParam& inner, const juce::String& shownAs = {})
{
    auto* parameter = owner.addParam (shownAs.isEmpty() ? std::make_unique<MidiParam> (inner)
                                                        : std::make_unique<MidiParam> (shownAs, inner));
    if (shownAs.isNotEmpty())
        parameter->setName (shownAs);
    return parameter;
}
} // namespace

WarpulseProcessor::WarpulseProcessor()
    : InternalPlugin (BusesProperties()
                          .withInput ("In", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    typeId = warpulseTypeId;
    work.clear();

    // The effect's own "Enabled" stays on (the processing never reads it; a chain slot switches the
    // effect with it, so starting it off would load the effect into a slot switched off).
    follower.getEnabledParam().setPlainValue (1.0f);
    filter.getEnabledParam().setPlainValue (1.0f);

    // One "Mix" with the filter's own.
    auto& filterMix = filter.getParam (AutoFilterProcessor::mixParam);
    // Shared before the copy below is made, so the entry at index 0 is built from the joined
    // "Mix".
    getMixParam().shareValueObject (&filterMix, true);
    getMixParam().setValueNotifying (1.0f, false, 0.0);
    addParam (std::make_unique<MidiParam> (getMixParam()));

    auto* mode = reexposeInner (*this, follower.getParam (EnvFollowerProcessor::modeParam));
    mode->getValueObject()->colour = juce::Colour (modeColour);

    for (const auto index :
         {EnvFollowerProcessor::thresholdParam, EnvFollowerProcessor::attackParam, EnvFollowerProcessor::decayParam,
          EnvFollowerProcessor::sustainParam, EnvFollowerProcessor::releaseParam,
          EnvFollowerProcessor::attackSlopeParam, EnvFollowerProcessor::releaseSlopeParam})
        reexposeInner (*this, follower.getParam (index));

    addModDepth (*this, "Mix Mod", 50.0f);
    addModDepth (*this, "Freq Mod", 50.0f);
    addModDepth (*this, "Res Mod", 0.0f);
    addModDepth (*this, "LFO F Mod", 0.0f);
    addModDepth (*this, "LFO Amp Mod", 0.0f);

    reexposeInner (*this, filter.getParam (AutoFilterProcessor::freqParam), "Base");
    reexposeInner (*this, filter.getParam (AutoFilterProcessor::resParam));
    reexposeInner (*this, filter.getParam (AutoFilterProcessor::lfoFreqParam), "Freq");
    reexposeInner (*this, filter.getParam (AutoFilterProcessor::lfoAmpParam), "Amp");
    reexposeInner (*this, filter.getParam (AutoFilterProcessor::lfoWarpParam), "Skew");
    reexposeInner (*this, filter.getParam (AutoFilterProcessor::lfoPhaseParam), "Phase");

    // Needs the finished list: it looks up the mode, "Decay" and "Sustain" by index.
    applyMode();
    finishConstruction();
}

// Called here because the follower and the filter are already destroyed when the base class's
// destructor runs.
WarpulseProcessor::~WarpulseProcessor() { stopBackgroundWork(); }

void WarpulseProcessor::applyMode()
{
    const bool trigger = getParam (modeParam).getPlainValue() != 0.0f;
    getParam (modeParam).setName (trigger ? "Trigger Mode" : "Track Mode");
    follower.getGenerator().setTriggerMode (trigger);
    getParam (decayParam).setFlagAsync (trigger);
    getParam (sustainParam).setFlagAsync (trigger);
}

// Averages the magnitudes of the two values, so opposite signs do not cancel: 0.8 and -0.4 give
// 0.6.
float WarpulseProcessor::getEnvelope() const noexcept
{
    return (std::abs (follower.getEnvelope (0)) + std::abs (follower.getEnvelope (1))) * 0.5f;
}

//==============================================================================
void WarpulseProcessor::setPlayHead (juce::AudioPlayHead* playHead)
{
    InternalPlugin::setPlayHead (playHead);
    follower.setPlayHead (playHead);
    filter.setPlayHead (playHead);
}

void WarpulseProcessor::prepare (double sampleRate, int maximumBlockSize)
{
    subBlockMidi.reserve();
    // At least one sample, or the loop in process would take pieces of length 0 and never end.
    const auto samples = juce::jmax (1, maximumBlockSize);
    if (work.getNumSamples() != samples)
    {
        work.setSize (2, samples, false, true, false);
        work.clear();
    }

    follower.prepareToPlay (sampleRate, maximumBlockSize);
    filter.prepareToPlay (sampleRate, maximumBlockSize);
}

void WarpulseProcessor::process (juce::AudioBuffer<float>& block, juce::MidiBuffer& midi)
{
    const auto numSamples = block.getNumSamples();
    if (getSampleRate() <= 0.0 || numSamples <= 0)
        return;

    if (NonFiniteGuard::silenceIfNonFinite (block))
    {
        filter.reset();
        return;
    }

    // A host block longer than the work buffer is cut up: 1000 samples with a buffer of 480 run as
    // 480, 480 and 40. The envelope is read once per piece, so such a block gets several
    // modulation steps.
    for (int done = 0; done < numSamples;)
    {
        const auto length = juce::jmin (numSamples - done, work.getNumSamples());
        processChunk (block, done, length, midi);
        done += length;
    }
}

void WarpulseProcessor::processChunk (juce::AudioBuffer<float>& block, int start, int numSamples,
                                      juce::MidiBuffer& midi) noexcept
{
    const auto channels = juce::jmin (2, block.getNumChannels());
    // Refers to the work buffer's memory without copying or owning it, cut to this piece's length.
    // Channels past the second are neither read nor written.
    juce::AudioBuffer<float> view (work.getArrayOfWritePointers(), channels, numSamples);

    for (int channel = 0; channel < channels; ++channel)
        view.copyFrom (channel, 0, block, channel, start, numSamples);

    // The follower runs first so that the filter is modulated by the envelope of this very piece,
    // not of the one before. Both work on the same view, so the filter receives the samples as the
    // follower leaves them.
    follower.processBlock (view, subBlockMidi.of (midi, start, numSamples));
    const auto envelope = getEnvelope();

    // Each target moves from its own setting by the envelope times its depth. (The frame has already
    // applied this block's MIDI learn and automation before this step.)
    const std::pair<ParamIndex, ParamIndex> modulated[] = {{mixModParam, mixParam},
                                                           {resModParam, resParam},
                                                           {lfoFreqModParam, lfoFreqParam},
                                                           {lfoAmpModParam, lfoAmpParam}};

    for (const auto& [depth, target] : modulated)
    {
        auto& parameter = getParam (target);
        const auto amount = getParam (depth).getPlainValue() / 100.0f;

        // A depth of 0 leaves its target exactly as set (a running modulation returns to it).
        if (amount == 0.0f)
        {
            parameter.endModulation (false);
            continue;
        }

        // The depth carries the sign: -50 % becomes -0.5, which moves the target down as the
        // envelope rises.
        parameter.setModulationDepth (amount);
        parameter.setModulationOffset (envelope);
    }

    // The cutoff takes its modulation through the filter's sweep, so it is not in the table above.
    // An envelope of 0.6 with a depth of 50 % gives 0.3, passed on doubled as 0.6; a full envelope
    // at 100 % passes 2. Tiny values of either sign become exactly 0.
    auto sweep = envelope * getParam (freqModParam).getPlainValue() / 100.0f;
    if (std::abs (sweep) < smallestSweep)
        sweep = 0.0f;
    filter.setExternalSweep (2.0f * sweep);

    // The piece's events are cut from the host's buffer again, so the filter gets them whatever
    // the follower did to its own slice.
    filter.processBlock (view, subBlockMidi.of (midi, start, numSamples));

    for (int channel = 0; channel < channels; ++channel)
        block.copyFrom (channel, start, view, channel, 0, numSamples);
}

//==============================================================================
void WarpulseProcessor::parameterValueChanged (int parameterIndex, float newValue)
{
    InternalPlugin::parameterValueChanged (parameterIndex, newValue);

    // Covers a mode change from any source, so the name, the generator and the two enabled flags
    // stay in step with the value.
    if (parameterIndex == modeParam)
        applyMode();

    sendChangeMessage();
}

void WarpulseProcessor::saveExtraState (juce::ValueTree tree)
{
    InternalPlugin::copyStateTo (filter, tree);
    InternalPlugin::copyStateTo (follower, tree);
}

// The inner states are restored first; the ranges and curves set below would otherwise be open to
// being replaced by stored ones.
void WarpulseProcessor::loadExtraState (juce::ValueTree tree)
{
    filter.restoreStateFrom (tree);
    follower.restoreStateFrom (tree);

    getParam (freqModParam).setRange (-100.0f, 100.0f);
    // By JUCE's skew rule, 0.2 gives the low end most of the travel: the halfway position lands at
    // 0.5 to the power 5, about 3 % of the range.
    getParam (baseParam).setSkew (0.2f);

    // The stored threshold is kept; only its unit, range and curve are put back in place.
    auto& threshold = getParam (thresholdParam);
    // Read before the range changes and written back after it, limited to the new range: -30 dB
    // stays, while 0 dB becomes -6 dB.
    const auto stored = threshold.getPlainValue();
    threshold.setUnits ("dB");
    threshold.setRange (-100.0f, -6.0f);
    threshold.setSkewFromCentre (-40.0f);
    threshold.getValueObject()->setValue (juce::jlimit (-100.0f, -6.0f, stored));
}

juce::Component* WarpulseProcessor::createEffectUI() { return new WarpulseUI (*this); }
