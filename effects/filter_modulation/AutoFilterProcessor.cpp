/*
 * Filters the first two channels of each block through a design held in a FilterHandOff, with the
 * cutoff placed once per block before its samples are filtered. Control takes three routes: a kind
 * change builds and installs a whole design, the parameter listener writes single values into the
 * current one, and process acquires the design, follows "Res", places the cutoff and then filters
 * in chunks of the work buffer's size. Design values are addressed by index: 0 is the sample rate,
 * 1 the cutoff and 2 the value "Res" drives. Until a sample rate is set, process leaves the block
 * untouched.
 */
#include "effects/filter_modulation/AutoFilterProcessor.h"

#include "core/SharedConstants.h"
#include "effects/filter_modulation/AutoFilterUI.h"
#include "effects/filter_modulation/FFTGraphView.h"
#include "effects/filter_modulation/NonFiniteGuard.h"
#include "filter_design/FilterFactory.h"
#include "parameters/MidiParam.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr int cookbookFamily = (int) Dsp::Family::rbj;
// The largest share of the normalised cutoff range an LFO value of 1 can add, reached with "LFO
// Amp" at full.
constexpr float sweepDepth = 0.3f;
constexpr float cutoffResendHz = 0.01f;
constexpr double lowestQ = 0.05;
constexpr double highestQ = 15.0;

/** Sets the design's "Fc" to the cutoff and its "Q" to q, leaving its other values. */
void placeCutoffAndQ (const Dsp::Filter& design, Dsp::Params& values, double cutoff, double q)
{
    // Values are found by label rather than by index, so a kind without a "Q" label keeps what it
    // had there. Each value is clamped to the design's own range for it.
    for (int i = 0; i < design.getNumParams(); ++i)
    {
        const auto info = design.getParamInfo (i);
        if (std::strcmp (info.getLabel(), "Fc") == 0)
            values[i] = info.clamp (cutoff);
        else if (std::strcmp (info.getLabel(), "Q") == 0)
            values[i] = info.clamp (q);
    }
}

// The parameter is built under its own name and only then renamed for display. The owner holds it;
// the returned pointer is for further setup by the caller.
MidiParam* reexposeShownAs (InternalPlugin& owner, const juce::String& name, MidiParam& inner,
                            const juce::String& shownAs)
{
    auto* parameter = owner.addParam (std::make_unique<MidiParam> (name, inner));
    parameter->setName (shownAs);
    return parameter;
}
} // namespace

// The addParam calls must keep the order of ParamIndex, because getParam finds a parameter by its
// position.
AutoFilterProcessor::AutoFilterProcessor()
    : InternalPlugin (BusesProperties()
                          .withInput ("In", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    typeId = autoFilterTypeId;
    workBuffer.clear();

    lfo.getGenerator().setWaveType (WaveGenerator::sine);
    lfo.getEnabledParam().setPlainValue (1.0f);

    addParam (std::make_unique<MidiParam> (getEnabledParam()));
    addParam (std::make_unique<MidiParam> (getMixParam()));

    auto* freq = addParam (std::make_unique<MidiParam> ("Freq", SharedConstants::spectrumMelRange()));
    freq->setUnits ("Hz");
    freq->setSkewFromCentre (6000.0f);
    freq->setPlainValue (8000.1f);
    freq->setDefaultValue (0.5f, true);

    auto* res = addParam (std::make_unique<MidiParam> ("Res", juce::NormalisableRange<float> (0.1f, 2.0f)));
    res->setPlainValue (1.0f);
    res->setDefaultValue (0.5f, true);

    reexposeShownAs (*this, "LFO Freq", lfo.getParam (WaveGenProcessor::freqParam), "LFO Freq");
    reexposeShownAs (*this, "LFO Amp", lfo.getParam (WaveGenProcessor::ampParam), "LFO %");
    reexposeShownAs (*this, "LFO Warp", lfo.getParam (WaveGenProcessor::skewParam), "Warp")
        ->setDefaultValue (0.5f, true);
    reexposeShownAs (*this, "LFO Phase", lfo.getParam (WaveGenProcessor::phaseParam), "Phase")
        ->setDefaultValue (0.5f, true);

    // Comes after the parameters exist, since it reads "Freq" and "Res", and installs the first
    // design for process to acquire.
    setFilterType (0, firstType);
    finishConstruction();
}

// Runs while the filter, LFO and spectrum members still exist; they are destroyed after this body.
AutoFilterProcessor::~AutoFilterProcessor() { stopBackgroundWork(); }

// Before the first prepare the processor's own rate is 0, so a design built in the constructor
// takes the shared rate instead.
double AutoFilterProcessor::designRate() const noexcept
{
    const auto own = getSampleRate();
    return own > 0.0 ? own : sharedData->getSampleRate();
}

//==============================================================================
void AutoFilterProcessor::setFilterType (int, int type)
{
    // Held over the whole change, so that two callers cannot interleave between copying the old
    // values and installing the new design.
    const juce::ScopedLock sl (typeLock);
    filterType = type;

    const auto cutoff = (double) getParam (freqParam).getPlainValue();
    const auto q = juce::jlimit (lowestQ, highestQ, (double) getParam (resParam).getPlainValue());
    const auto rate = designRate();

    std::unique_ptr<Dsp::Filter> design;
    if (type >= firstType && type <= lastType)
        design = Dsp::FilterFactory::createSmoothed (cookbookFamily, type, transitionSamples);

    if (design != nullptr)
    {
        // The values the two designs share carry over (through a plain design of the new kind, which
        // clamps them to its ranges); the new design takes them as its first values, without a glide.
        auto carrier = Dsp::FilterFactory::createPlain (cookbookFamily, type);
        filter.withCurrent (
            [&carrier] (Dsp::Filter* current)
            {
                if (current != nullptr)
                    carrier->copyParamsFrom (current);
            });

        // Order matters: the inherited values come first, then the rate, cutoff and Q overwrite
        // them, so the present parameters win over what the old design held. An unknown rate
        // leaves the carrier's value in place.
        auto values = carrier->getParams();
        if (rate > 0.0)
            values[0] = rate;
        placeCutoffAndQ (*design, values, cutoff, q);
        design->setParams (values);
        // Ownership passes to the hand-off here, so every first value has to be set before this
        // call.
        filter.install (std::move (design));
    }
    else
    {
        // No design was built for this type, so the present one stays and only its cutoff and Q
        // are placed again. Its history is then cleared before the next block.
        filter.withCurrent (
            [&] (Dsp::Filter* current)
            {
                if (current == nullptr)
                    return;

                auto values = current->getParams();
                placeCutoffAndQ (*current, values, cutoff, q);
                current->setParams (values);
            });
        filter.requestReset();
    }

    sendChangeMessage();
}

// The values are copied inside the hand-off's callback, so the result stays valid after the design
// is replaced. Without a design the default-constructed values are returned.
Dsp::Params AutoFilterProcessor::getDesignParams() const
{
    Dsp::Params values;
    filter.withCurrent (
        [&values] (Dsp::Filter* current)
        {
            if (current != nullptr)
                values = current->getParams();
        });
    return values;
}

juce::String AutoFilterProcessor::getDesignName() const
{
    juce::String name;
    filter.withCurrent (
        [&name] (Dsp::Filter* current)
        {
            if (current != nullptr)
                name = current->getName();
        });
    return name;
}

std::optional<double> AutoFilterProcessor::getMagnitude (double normalisedFrequency) const
{
    // The design keeps its values in atomics, so its response can be read while a block filters; the
    // hand-off's lock only keeps a kind change from freeing the design meanwhile.
    std::optional<double> magnitude;
    filter.withCurrent (
        [&magnitude, normalisedFrequency] (Dsp::Filter* current)
        {
            if (current != nullptr)
                magnitude = std::abs (current->response (normalisedFrequency));
        });
    return magnitude;
}

std::unique_ptr<juce::Component> AutoFilterProcessor::createSpectrumView()
{
    return std::make_unique<FFTGraphView> (&spectrum);
}

void AutoFilterProcessor::parameterValueChanged (int parameterIndex, float newValue)
{
    InternalPlugin::parameterValueChanged (parameterIndex, newValue);

    if (parameterIndex == freqParam)
    {
        const auto cutoff = (double) getParam (freqParam).getPlainValue();
        // Sends the unswept "Freq". The audio thread's lastCutoff is left alone, so the next block
        // still notices the move and sends its own cutoff.
        filter.withCurrent (
            [cutoff] (Dsp::Filter* current)
            {
                if (current != nullptr)
                    current->setParam (1, cutoff);
            });
    }
    else if (parameterIndex == resParam)
    {
        // The value as it sounds (a modulated or automated "Res" included), through the design's own
        // control mapping of its second value.
        const auto control = (double) getParam (resParam).getNormalisedValue();
        // The guard skips designs with no third value. Where that value follows Q = 2^(8v - 4), a
        // control of 0.5 gives Q 1 and 0.75 gives Q 4.
        filter.withCurrent (
            [control] (Dsp::Filter* current)
            {
                if (current != nullptr && current->getNumParams() > 2)
                    current->setParam (2, current->getParamInfo (2).toNativeValue (control));
            });
    }

    sendChangeMessage();
}

//==============================================================================
void AutoFilterProcessor::setPlayHead (juce::AudioPlayHead* playHead)
{
    InternalPlugin::setPlayHead (playHead);
    lfo.setPlayHead (playHead);
    spectrum.setPlayHead (playHead);
}

void AutoFilterProcessor::prepare (double sampleRate, int maximumBlockSize)
{
    subBlockMidi.reserve();
    filter.requestReset();
    if (sampleRate > 0.0)
        filter.withCurrent (
            [sampleRate] (Dsp::Filter* current)
            {
                if (current != nullptr)
                    current->setParam (0, sampleRate);
            });

    // At least one sample, because process advances by the work buffer's length and would loop
    // forever on an empty one.
    const auto samples = juce::jmax (1, maximumBlockSize);
    if (workBuffer.getNumSamples() != samples)
    {
        workBuffer.setSize (2, samples, false, true, false);
        workBuffer.clear();
    }

    spectrum.prepareToPlay (sampleRate, maximumBlockSize);
    lfo.prepareToPlay (sampleRate, maximumBlockSize);
    // Zero makes the next block see a move and send its cutoff again, whatever was sent before.
    lastCutoff = 0.0f;
}

void AutoFilterProcessor::process (juce::AudioBuffer<float>& block, juce::MidiBuffer& midi)
{
    const auto numSamples = block.getNumSamples();
    if (getSampleRate() <= 0.0 || numSamples <= 0)
        return;

    bool isNewDesign = false;
    // Reports through isNewDesign whether the design was swapped since the last block. With no
    // design the audio passes unfiltered.
    auto* design = filter.acquire (isNewDesign);
    if (design == nullptr)
        return;

    // A new design starts from "Freq"; the sweep places it again.
    if (isNewDesign)
        lastCutoff = 0.0f;

    followResonance (*design, isNewDesign);

    // Checked before filtering, since a NaN or infinity would stay in a recursive filter's
    // history. The early return waits until after the sweep, so the LFO keeps time through a
    // silenced block.
    const bool silenced = NonFiniteGuard::silenceIfNonFinite (block);

    if (lfo.getEnabledParam().getPlainValue() == 0.0f)
    {
        // Unswept, the cutoff is "Freq" itself, from the block it is set in.
        const auto cutoff = getParam (freqParam).getPlainValue();
        if (std::isfinite (cutoff) && std::abs (lastCutoff - cutoff) > cutoffResendHz)
        {
            lastCutoff = cutoff;
            design->setParam (1, cutoff);
        }
    }
    else
    {
        // The LFO advances by the whole block, giving one cutoff per block. With an LFO value of
        // 1, "LFO Amp" at 0.5, "Freq" at 0.6 and an external sweep of 0.2, the position is 0.15 +
        // 0.6 + 0.1 = 0.85. Sums outside 0..1 are held at the ends of the "Freq" range.
        const auto value = lfo.advanceAndGetValue (numSamples);
        auto& freq = getParam (freqParam);
        const auto position = sweepDepth * value * getParam (lfoAmpParam).getNormalisedValue()
                              + freq.getNormalisedValue() + 0.5f * externalSweep.load (std::memory_order_relaxed);
        const auto cutoff = freq.getNormalisableRange().convertFrom0to1 (juce::jlimit (0.0f, 1.0f, position));

        if (std::isfinite (cutoff) && std::abs (lastCutoff - cutoff) > cutoffResendHz)
        {
            lastCutoff = cutoff;
            design->setParam (1, cutoff);
        }
    }

    if (silenced)
    {
        design->reset();
        return;
    }

    // A block longer than the work buffer is split: 1200 samples with a buffer of 512 run as 512,
    // 512 and 176, all at the same cutoff target.
    for (int done = 0; done < numSamples;)
    {
        const auto length = juce::jmin (numSamples - done, workBuffer.getNumSamples());
        filterChunk (*design, block, done, length, midi);
        done += length;
    }
}

void AutoFilterProcessor::followResonance (Dsp::Filter& design, bool isNewDesign) noexcept
{
    // "Res" reaches the design in the block it is set in, through the design's own control mapping
    // of its second value, as the listener maps it. A new design keeps the Q it was installed with.
    const auto control = getParam (resParam).getNormalisedValue();
    // The stored value starts at -1, outside the normalised range, so the first block counts as a
    // move.
    if (control == followedResonance)
        return;

    // Recorded even when a new design skips the mapping, so that the next block does not overwrite
    // the installed Q while "Res" stands still.
    followedResonance = control;
    if (!isNewDesign && design.getNumParams() > 2)
        design.setParam (2, design.getParamInfo (2).toNativeValue ((double) control));
}

void AutoFilterProcessor::filterChunk (Dsp::Filter& design, juce::AudioBuffer<float>& block, int start, int numSamples,
                                       juce::MidiBuffer& midi) noexcept
{
    const auto channels = juce::jmin (2, block.getNumChannels());

    for (int channel = 0; channel < channels; ++channel)
        workBuffer.copyFrom (channel, 0, block, channel, start, numSamples);

    float* samples[2] = {workBuffer.getWritePointer (0), channels > 1 ? workBuffer.getWritePointer (1) : nullptr};
    design.process (numSamples, samples);

    // The spectrum block sees what was filtered, through its own frame.
    juce::AudioBuffer<float> filtered (workBuffer.getArrayOfWritePointers(), channels, numSamples);
    // The wrapper refers to the work buffer's samples without copying them, and the MIDI is cut to
    // this chunk. The copy back follows, so whatever the spectrum block leaves in the buffer is
    // what goes out.
    spectrum.processBlock (filtered, subBlockMidi.of (midi, start, numSamples));

    for (int channel = 0; channel < channels; ++channel)
        block.copyFrom (channel, start, workBuffer, channel, 0, numSamples);
}

//==============================================================================
void AutoFilterProcessor::loadExtraState (juce::ValueTree tree)
{
    // A state without the property selects the low pass. The "Freq" and "Res" values standing at
    // this moment become the design's cutoff and Q.
    setFilterType (0, (int) tree.getProperty ("filterType", firstType));
    lfo.restoreStateFrom (tree);
    // setFilterType has already broadcast, but before the LFO was restored; this message covers
    // the restored LFO as well.
    sendChangeMessage();
}

void AutoFilterProcessor::saveExtraState (juce::ValueTree tree)
{
    tree.setProperty ("filterType", filterType.load(), nullptr);
    // The LFO writes into the same tree that loadExtraState hands back to it, so the two methods
    // must change together.
    InternalPlugin::copyStateTo (lfo, tree);
}

juce::Component* AutoFilterProcessor::createEffectUI() { return new AutoFilterUI (*this); }
