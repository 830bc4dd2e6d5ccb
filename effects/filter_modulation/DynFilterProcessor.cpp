/*
 * Runs one filter design over audio blocks and ties the frequency, gain and width controls to
 * whichever design is installed. A design is built and given its values first, then handed over
 * through the filter member, and process picks it up at the start of a block. Which design value a
 * control drives is looked up by kind, since designs differ in the values they have. Control
 * movements reach the design in two ways: through parameterValueChanged under designLock, and
 * through process, which compares positions without taking that lock. Change messages tell
 * listeners such as the editor to refresh.
 */
#include "effects/filter_modulation/DynFilterProcessor.h"

#include "effects/filter_modulation/DynAutoFilterUI.h"
#include "effects/filter_modulation/NonFiniteGuard.h"
#include "filter_design/FilterFactory.h"
#include "parameters/MidiParam.h"

#include <cmath>
#include <limits>

namespace
{
// The kinds "Gain" and "Res" drive, the first the design has winning.
constexpr int gainKinds[] = {Dsp::idGain, Dsp::idStopDb, Dsp::idRippleDb};
constexpr int widthKinds[] = {Dsp::idBandwidth, Dsp::idBandwidthHz, Dsp::idQ, Dsp::idSlope};

// One row per kind that the "Gain" and "Res" parameters can drive. Frequency has no row because
// its parameter is never relabelled.
struct Label
{
    int kind;
    const char* name;
    float start, end;
    const char* units;
};

// What a parameter shows for the kind it drives: the range is the one its control mapping spans.
constexpr Label labels[] = {
    {Dsp::idGain, "Gain", -24.0f, 24.0f, "dB"},        {Dsp::idStopDb, "Stop", 3.0f, 60.0f, "dB"},
    {Dsp::idRippleDb, "Ripple", 0.001f, 12.0f, "dB"},  {Dsp::idBandwidth, "BW", -4.0f, 4.0f, ""},
    {Dsp::idBandwidthHz, "BW", 10.0f, 22040.0f, "Hz"}, {Dsp::idQ, "Q", -4.0f, 4.0f, ""},
    {Dsp::idSlope, "Slope", -2.0f, 2.0f, ""},
};

// Returns the kind itself, not its index in the design, or -1. The order of the array decides: a
// design with both a stop level and a ripple gives idStopDb from gainKinds.
template <size_t N>
int firstKindPresent (const Dsp::Filter& design, const int (&kinds)[N])
{
    for (const auto kind : kinds)
        if (design.findParamId (kind) >= 0)
            return kind;
    return -1;
}

// The single place that decides what a control drives; labels, the parameter callback and the
// audio thread share it, so a label cannot name a different kind than the one being set.
int drivenKind (const Dsp::Filter& design, int parameterIndex)
{
    switch (parameterIndex)
    {
        case DynFilterProcessor::freqParam:
            return design.findParamId (Dsp::idFrequency) >= 0 ? Dsp::idFrequency : -1;
        case DynFilterProcessor::gainParam:
            return firstKindPresent (design, gainKinds);
        case DynFilterProcessor::resParam:
            return firstKindPresent (design, widthKinds);
        default:
            return -1;
    }
}

// A kind without a row, -1 included, only changes the name to "none"; range, value and units stay
// as they were.
void relabel (MidiParam& parameter, int kind)
{
    for (const auto& label : labels)
    {
        if (label.kind != kind)
            continue;

        // The whole range becomes the kind's (narrower ones too), and the value is kept inside it.
        parameter.setName (label.name);
        if (auto* object = parameter.getValueObject())
        {
            // The range has to change before the value is clamped and set. A gain of -10 dB
            // relabelled as "Stop" becomes 3, the lower end of 3 to 60.
            object->setRangeOfMode (label.start, label.end);
            object->setValue (juce::jlimit (label.start, label.end, object->getValue()));
        }
        parameter.setUnits (label.units);
        parameter.setSkew (1.0f);
        return;
    }

    parameter.setName ("none");
}
} // namespace

DynFilterProcessor::DynFilterProcessor()
    : InternalPlugin (BusesProperties()
                          .withInput ("In", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    typeId = dynamicFilterTypeId;
    getEnabledParam().setPlainValue (1.0f);

    // Installed before the parameters below are added, so setFilter skips the labels here and
    // updateParameterLabels sets them once all parameters exist.
    setFilterType (defaultFamily, defaultType);

    addParam (std::make_unique<MidiParam> (getMixParam()))->setDefaultValue (1.0f, true);

    auto* freq = addParam (std::make_unique<MidiParam> ("Freq", juce::NormalisableRange<float> (10.0f, 22000.0f)));
    freq->setName ("Fc");
    freq->setSkew (0.2f);
    freq->setUnits ("Hz");

    addParam (std::make_unique<MidiParam> ("Gain", juce::NormalisableRange<float> (-24.0f, 24.0f)));
    addParam (std::make_unique<MidiParam> ("Res", juce::NormalisableRange<float> (-4.0f, 4.0f)));

    finishConstruction();
    updateParameterLabels();

    // The control moves first, then mapParameter reads its position into the design, so both start
    // out at the same frequency.
    freq->setPlainValue (200.0f);
    mapParameter (freqParam);

    for (int index = freqParam; index < numParams; ++index)
        drivers[(size_t) index] = getParamAt (index);
    // NaN compares unequal to everything, so the first followParameters call treats each position
    // as changed and records it.
    mappedPositions.fill (std::numeric_limits<float>::quiet_NaN());
}

DynFilterProcessor::~DynFilterProcessor() { stopBackgroundWork(); }

// The host's rate is 0 until it has prepared the processor; 44100 stands in, so a design installed
// by the constructor already has a usable rate.
double DynFilterProcessor::designRate() const noexcept
{
    const auto rate = getSampleRate();
    return rate > 0.0 ? rate : 44100.0;
}

// Takes the control's position in 0..1 and not its displayed value: the kind's own mapping turns
// it into the design's units.
double DynFilterProcessor::toNative (int kind, double normalisedPosition)
{
    return Dsp::ParamInfo::forKind ((Dsp::ParamID) kind).toNativeValue (normalisedPosition);
}

//==============================================================================
bool DynFilterProcessor::setFilterType (int newFamily, int newType)
{
    // Held from copying the old values to installing the new design, so mapParameter and
    // setDesignValue cannot change a value in between and have it lost. setFilter takes the lock
    // again, which works because a JUCE critical section is re-entrant.
    const juce::ScopedLock sl (designLock);

    // A pair the factory has no design for returns false with the current design, family and type
    // untouched.
    auto design = Dsp::FilterFactory::createSmoothed (newFamily, newType, transitionSamples);
    if (design == nullptr)
        return false;

    // A plain design of the new pair carries the shared values over, clamped to its own ranges.
    auto carrier = Dsp::FilterFactory::createPlain (newFamily, newType);
    filter.withCurrent (
        [&carrier] (Dsp::Filter* current)
        {
            if (current != nullptr)
                carrier->copyParamsFrom (current);
        });

    // The rate is overwritten because the carrier may hold another one, its default or the old
    // design's. Its index is looked up since designs need not keep it in the same place.
    auto values = carrier->getParams();
    if (const auto rateIndex = design->findParamId (Dsp::idSampleRate); rateIndex >= 0)
        values[rateIndex] = designRate();
    design->setParams (values);

    setFilter (std::move (design), newFamily, newType);
    return true;
}

void DynFilterProcessor::setFilter (std::unique_ptr<Dsp::Filter> design, int newFamily, int newType)
{
    if (design == nullptr)
        return;

    {
        const juce::ScopedLock sl (designLock);
        // Set before the hand-over, as design is empty after the move. It also covers designs
        // passed in directly and not through setFilterType.
        design->setParamById (Dsp::idSampleRate, designRate());
        filter.install (std::move (design));
        // Changed under the same lock as the design, so the stored pair matches the installed one.
        family = newFamily;
        type = newType;
    }

    // Labels are set up once the parameters exist (the constructor installs the first design before).
    if (getNumParams() == numParams)
        updateParameterLabels();
    sendChangeMessage();
}

void DynFilterProcessor::updateParameterLabels()
{
    // The kinds are collected inside the callback and the parameters changed after it, which keeps
    // parameter updates out of the access to the design. Without a design the kinds stay -1 and
    // both labels read "none".
    int kinds[numParams] = {-1, -1, -1, -1};
    filter.withCurrent (
        [&kinds] (Dsp::Filter* current)
        {
            if (current != nullptr)
                for (int index = freqParam; index < numParams; ++index)
                    kinds[index] = drivenKind (*current, index);
        });

    relabel (getParam (gainParam), kinds[gainParam]);
    relabel (getParam (resParam), kinds[resParam]);
}

// Returns true only when a value was written. It is false for an index that drives no design
// value, before all parameters exist, without a design, and for a kind the design lacks, such as
// "Res" on a design with none of the widthKinds.
bool DynFilterProcessor::mapParameter (int parameterIndex)
{
    if (parameterIndex < freqParam || parameterIndex >= numParams || getNumParams() < numParams)
        return false;

    const auto position = (double) getParamAt (parameterIndex)->getNormalisedValue();
    bool mapped = false;

    const juce::ScopedLock sl (designLock);
    filter.withCurrent (
        [&] (Dsp::Filter* current)
        {
            if (current == nullptr)
                return;

            const auto kind = drivenKind (*current, parameterIndex);
            if (kind < 0)
                return;

            current->setParamById (kind, toNative (kind, position));
            mapped = true;
        });

    return mapped;
}

void DynFilterProcessor::applyParametersToDesign()
{
    for (int index = freqParam; index < numParams; ++index)
        mapParameter (index);
}

// Writes in the design's own units past the controls, which do not move. For a kind that a control
// drives, the value holds until that control next changes.
void DynFilterProcessor::setDesignValue (int kind, double nativeValue)
{
    const juce::ScopedLock sl (designLock);
    filter.withCurrent (
        [kind, nativeValue] (Dsp::Filter* current)
        {
            if (current != nullptr)
                current->setParamById (kind, nativeValue);
        });
}

// Called by process for each block that has a design. Exact comparison is enough, since
// mappedPositions holds the very float that was read last time.
void DynFilterProcessor::followParameters (Dsp::Filter& design, bool isNewDesign) noexcept
{
    for (int index = freqParam; index < numParams; ++index)
    {
        const auto position = drivers[(size_t) index]->getNormalisedValue();
        auto& mapped = mappedPositions[(size_t) index];

        if (position == mapped)
            continue;

        mapped = position;
        // A new design arrives with its values carried over from the old one, so the positions are
        // recorded but not applied. With a control at 0.75 nothing is written; moving it to 0.8
        // later writes toNative (kind, 0.8).
        if (isNewDesign)
            continue;

        if (const auto kind = drivenKind (design, index); kind >= 0)
            design.setParamById (kind, toNative (kind, (double) position));
    }
}

// The design is set from the parameter's current position, not from newValue. Other parameters,
// such as the mix, skip mapParameter and still send the message.
void DynFilterProcessor::parameterValueChanged (int parameterIndex, float newValue)
{
    InternalPlugin::parameterValueChanged (parameterIndex, newValue);

    // A parameter with nothing to drive changes nothing and tells nobody.
    if (parameterIndex >= freqParam && parameterIndex < numParams && !mapParameter (parameterIndex))
        return;

    sendChangeMessage();
}

//==============================================================================
Dsp::Params DynFilterProcessor::getDesignParams() const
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

// NaN means there is no design or it lacks this kind, so test with std::isnan and not by
// comparing.
double DynFilterProcessor::getDesignValue (int kind) const
{
    auto value = std::numeric_limits<double>::quiet_NaN();
    filter.withCurrent (
        [&] (Dsp::Filter* current)
        {
            if (current != nullptr)
                if (const auto index = current->findParamId (kind); index >= 0)
                    value = current->getParam (index);
        });
    return value;
}

juce::String DynFilterProcessor::getDesignName() const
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

std::complex<double> DynFilterProcessor::getResponse (double normalisedFrequency) const
{
    // Without a design the response is 1, which the display draws as a flat line at unity.
    std::complex<double> h (1.0, 0.0);
    filter.withCurrent (
        [&] (Dsp::Filter* current)
        {
            if (current != nullptr)
                h = current->response (normalisedFrequency);
        });
    return h;
}

//==============================================================================
void DynFilterProcessor::setPlayHead (juce::AudioPlayHead* playHead)
{
    InternalPlugin::setPlayHead (playHead);
    spectrum.setPlayHead (playHead);
}

void DynFilterProcessor::prepare (double sampleRate, int maximumBlockSize)
{
    subBlockMidi.reserve();
    // A rate of 0 or less leaves the design at the rate it had, as filter coefficients cannot be
    // computed from it.
    if (sampleRate > 0.0)
        setDesignValue (Dsp::idSampleRate, sampleRate);
    filter.requestReset();
    spectrum.prepareToPlay (sampleRate, maximumBlockSize);
}

void DynFilterProcessor::process (juce::AudioBuffer<float>& block, juce::MidiBuffer& midi)
{
    // An empty block returns before acquire, so it does not use up the new-design flag that
    // followParameters needs.
    const auto numSamples = block.getNumSamples();
    if (numSamples <= 0)
        return;

    bool isNewDesign = false;
    auto* design = filter.acquire (isNewDesign);

    // Runs before the enabled check, so controls moved while the effect is off still reach the
    // design.
    if (design != nullptr)
        followParameters (*design, isNewDesign);

    // Switched off, the block passes as it came, but never with a non-finite value.
    if (getEnabledParam().getPlainValue() == 0.0f || design == nullptr)
    {
        NonFiniteGuard::silenceIfNonFinite (block);
        return;
    }

    // Only the first two channels are filtered; any others pass as they came.
    const auto channels = juce::jmin (2, block.getNumChannels());

    // A recursive filter would keep a NaN in its history and go on putting it out, so such a block
    // is not filtered and the history is cleared.
    if (NonFiniteGuard::silenceIfNonFinite (block))
    {
        design->reset();
        return;
    }

    float* samples[2] = {block.getWritePointer (0), channels > 1 ? block.getWritePointer (1) : nullptr};
    design->process (numSamples, samples);

    // The input was finite here, so a bad value comes from the filter itself. The block is muted
    // and the reset lets the next one start from an empty history.
    if (!NonFiniteGuard::isFinite (block, channels))
    {
        block.clear();
        design->reset();
        return;
    }

    // Relaxed order is enough because the flag guards no other data. The buffer made below refers
    // to the block's channels without copying samples, so the spectrum sees the filtered signal.
    if (feedSpectrum.load (std::memory_order_relaxed))
    {
        juce::AudioBuffer<float> filtered (block.getArrayOfWritePointers(), channels, numSamples);
        spectrum.processBlock (filtered, subBlockMidi.of (midi, 0, numSamples));
    }
}

//==============================================================================
void DynFilterProcessor::loadExtraState (juce::ValueTree tree)
{
    // A tree without these properties gives the default pair. The same pair is the fallback when
    // the factory has no design for the stored one.
    const int storedFamily = tree.getProperty ("family", defaultFamily);
    const int storedType = tree.getProperty ("type", defaultType);

    if (storedFamily != getFamily() || storedType != getType())
    {
        if (!setFilterType (storedFamily, storedType))
            setFilterType (defaultFamily, defaultType);

        // The values were read into the ranges of the design before; read them again into this one's.
        getParam (gainParam).readState (tree);
        getParam (resParam).readState (tree);
    }

    // The design sounds as its controls read.
    applyParametersToDesign();
    sendChangeMessage();
}

// The tree is passed by value, but a ValueTree is a handle to shared data, so the caller sees
// these properties.
void DynFilterProcessor::saveExtraState (juce::ValueTree tree)
{
    tree.setProperty ("family", getFamily(), nullptr);
    tree.setProperty ("type", getType(), nullptr);
}

juce::Component* DynFilterProcessor::createEffectUI() { return new DynAutoFilterUI (*this); }
