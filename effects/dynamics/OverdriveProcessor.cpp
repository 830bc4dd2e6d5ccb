/*
 * Distorts a stereo signal and then shapes it with an equaliser and a compressor that are complete
 * processors held inside this one. The constructor builds the parameter list and shares some inner
 * parameters, prepare sizes the buffers and designs the DC filter, and process cuts each block
 * into pieces that fit those buffers. In processPiece, workBuffer carries the main signal, while
 * shaperBuffer and harmonicSum build the added harmonics beside it. Until prepare has run, process
 * leaves the block as it is.
 */
#include "effects/dynamics/OverdriveProcessor.h"

#include "dsp/SoftClip.h"
#include "effects/dynamics/GainProcessor.h"
#include "effects/dynamics/OverdriveUI.h"
#include "effects/filter_modulation/NonFiniteGuard.h"
#include "filter_design/CookbookCoefficients.h"
#include "parameters/MidiParam.h"

#include <cmath>

namespace
{
// Below the range of hearing, which begins near 20 Hz, so the filter removes an offset and leaves
// the bass largely alone.
constexpr double dcBlockerHz = 5.0;

// Adds a dB parameter whose control has centre at half travel; a centre on or outside the range's
// ends leaves the scale linear. The owner keeps the parameter, and the returned pointer is only
// for further set-up.
MidiParam* addDecibels (InternalPlugin& owner, const juce::String& name, float start, float end, float centre,
                        float initial)
{
    auto* parameter = owner.addParam (std::make_unique<MidiParam> (name, juce::NormalisableRange<float> (start, end)));
    parameter->setUnits ("dB");
    if (centre > start && centre < end)
        parameter->setSkewFromCentre (centre);
    parameter->setDefaultValue (initial, false);
    parameter->setPlainValue (initial);
    return parameter;
}

MidiParam* addPercent (InternalPlugin& owner, const juce::String& name)
{
    auto* parameter =
        owner.addParam (std::make_unique<MidiParam> (name, juce::NormalisableRange<float> (0.0f, 100.0f)));
    parameter->setUnits ("%");
    parameter->setDefaultValue (0.0f, false);
    parameter->setPlainValue (0.0f);
    return parameter;
}
} // namespace

OverdriveProcessor::OverdriveProcessor()
    : InternalPlugin (BusesProperties()
                          .withInput ("In", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    typeId = overdriveTypeId;

    // A new overdrive passes audio untouched until it is switched on.
    getEnabledParam().setPlainValue (0.0f);
    // Parameters must be added in the order of ParamIndex, because getParam finds them by position
    // alone.
    addParam (std::make_unique<MidiParam> (getEnabledParam()));
    getMixParam().setDefaultValue (1.0f, true);
    addParam (std::make_unique<MidiParam> (getMixParam()));

    addDecibels (*this, "Pre Gain", -100.0f, 24.0f, 0.0f, 0.0f);

    auto* fattenAmount = addPercent (*this, "Fatten");
    // The skew changes the sound too, as processPiece reads the normalised value: 25 % arrives
    // there as 0.5, not 0.25.
    fattenAmount->setSkew (0.5f); // 25 % in the middle of the control

    for (const auto* name : {"Dist B", "Dist C", "Dist D", "Dist E"})
        addPercent (*this, name);

    // The tone and dynamics controls are the inner stages' own parameters under the overdrive's names.
    auto reexpose = [this] (const juce::String& name, MidiParam& inner)
    { addParam (std::make_unique<MidiParam> (name, inner))->setName (name); };

    using EQ = MultiBandEQProcessor;
    // These six share their values with the inner stages, which apply them in their own
    // processing; processPiece does not read them itself.
    reexpose ("Lo", equaliser.getParam (EQ::lowParam));
    reexpose ("Mid", equaliser.getParam (EQ::midParam));
    reexpose ("Mid-Hi", equaliser.getParam (EQ::midHiParam));
    reexpose ("Hi", equaliser.getParam (EQ::hiParam));

    using C = CompressorProcessor;
    reexpose ("Threshold", compressor.getParam (C::thresholdParam));
    reexpose ("Ratio", compressor.getParam (C::ratioParam));

    auto* gain = addParam (std::make_unique<MidiParam> ("Gain", juce::NormalisableRange<float> (0.0f, 24.0f)));
    gain->setUnits ("dB");
    gain->setDefaultValue (0.0f, false);
    gain->setPlainValue (0.0f);

    // The shapers follow the order of the "Dist" parameters, so shaper 0 belongs to "Dist B" and
    // shaper 3 to "Dist E".
    for (int k = 0; k < numShapers; ++k)
        shapers[(size_t) k].setOrder (k + HarmonicShaper::minOrder);

    // A fast, automatically released compressor that keeps the driven signal's peaks in check.
    compressor.getParam (C::autoReleaseParam).setPlainValue (1.0f);
    // The overdrive has no parameters of its own for these settings; they are saved with the
    // compressor's state in saveExtraState.
    compressor.getParam (C::attackParam).setPlainValue (0.25f);
    compressor.getParam (C::windowParam).setPlainValue (128.0f);
    compressor.getParam (C::softClipParam).setPlainValue (1.0f);

    finishConstruction();
}

void OverdriveProcessor::setPlayHead (juce::AudioPlayHead* playHead)
{
    InternalPlugin::setPlayHead (playHead);
    compressor.setPlayHead (playHead);
    equaliser.setPlayHead (playHead);
}

// Background work ends before the inner stages and buffers are destroyed.
OverdriveProcessor::~OverdriveProcessor() { stopBackgroundWork(); }

void OverdriveProcessor::prepare (double sampleRate, int maximumBlockSize)
{
    subBlockMidi.reserve();
    // At least 1, because process advances by this amount and a step of 0 would never reach the
    // end of the block.
    maximumPiece = juce::jmax (1, maximumBlockSize);

    for (auto* buffer : {&shaperBuffer, &harmonicSum, &workBuffer})
        buffer->setSize (2, maximumPiece, false, true, false);

    for (auto& shaper : shapers)
        shaper.prepare (maximumPiece);

    // The fallback keeps the division by the rate below valid when the host gives none.
    const auto rate = sampleRate > 0.0 ? sampleRate : 44100.0;
    compressor.prepareToPlay (rate, maximumPiece);
    equaliser.prepareToPlay (rate, maximumPiece);

    // The filter takes its corner in radians per sample: 2 pi * 5 / 44100 is about 0.00071. The Q
    // of 0.707 gives a Butterworth response, flat without a peak at the corner.
    dcBlocker = Dsp::CookbookCoefficients::highPass (juce::MathConstants<double>::twoPi * dcBlockerHz / rate,
                                                     juce::MathConstants<double>::sqrt2 / 2.0);
    // History gathered with the previous coefficients would not fit the new ones.
    resetHistory();
    scopePhase = 0;
}

void OverdriveProcessor::resetHistory() noexcept
{
    for (auto& shaper : shapers)
        shaper.reset();

    for (auto& channel : dcState)
        channel = {};
}

// Raises quiet samples towards full scale and keeps their sign. With amount 0.5 the exponent is
// 1/2, so 0.25 becomes 0.5 and -0.25 becomes -0.5; 1 stays 1, and values above 1 shrink, as 4
// becomes 2.
float OverdriveProcessor::fatten (float x, float amount) noexcept
{
    if (amount <= 0.0f)
        return x;

    const auto magnitude = std::pow (std::abs (x), 1.0f / (2.0f * amount + 1.0f));
    return x > 0.0f ? magnitude : -magnitude;
}

void OverdriveProcessor::process (juce::AudioBuffer<float>& block, juce::MidiBuffer& midi)
{
    if (getParam (enabledParam).getPlainValue() == 0.0f || maximumPiece == 0)
        return;

    // The check covers the whole block before any piece is processed, so one bad sample silences
    // all of it and none reaches the recursive filters, where a NaN would persist.
    if (NonFiniteGuard::silenceIfNonFinite (block))
    {
        resetHistory();
        return;
    }

    const auto numSamples = block.getNumSamples();
    // With maximumPiece 512, a block of 1200 samples is handled as 512, 512 and 176.
    for (int start = 0; start < numSamples; start += maximumPiece)
        processPiece (block, start, juce::jmin (maximumPiece, numSamples - start), midi);
}

void OverdriveProcessor::processPiece (juce::AudioBuffer<float>& block, int start, int n,
                                       juce::MidiBuffer& midi) noexcept
{
    const auto blockChannels = juce::jmin (2, block.getNumChannels());
    if (blockChannels == 0)
        return;

    // Input gain, then the work copy (a mono block drives both work channels alike).
    const auto preGain = (float) GainProcessor::decibelsToGain (getParam (preGainParam).getPlainValue());
    // The block is read from start, but the work buffers are filled from 0, so offsets in the
    // steps below are relative to the piece.
    for (int channel = 0; channel < 2; ++channel)
        workBuffer.copyFrom (channel, 0, block, juce::jmin (channel, blockChannels - 1), start, n);
    workBuffer.applyGain (0, n, preGain);

    const auto fattenAmount = getParam (fattenParam).getNormalisedValue();
    for (int channel = 0; channel < 2; ++channel)
    {
        auto* work = workBuffer.getWritePointer (channel);
        for (int i = 0; i < n; ++i)
            work[i] = fatten (work[i], fattenAmount);
        SoftClip::apply (work, n);
    }

    // The harmonics of the clipped signal, each by its amount.
    harmonicSum.clear (0, n);
    for (int k = 0; k < numShapers; ++k)
    {
        // The cast relies on the four "Dist" entries being consecutive in ParamIndex.
        const auto amount = getParam ((ParamIndex) (distBParam + k)).getNormalisedValue();
        // A skipped shaper keeps the history it had and takes it up again when its amount rises.
        if (amount < 1.0e-6f)
            continue;

        // Each shaper works in place, so it gets a fresh copy; otherwise it would distort the
        // previous shaper's output.
        for (int channel = 0; channel < 2; ++channel)
            shaperBuffer.copyFrom (channel, 0, workBuffer, channel, 0, n);
        shapers[(size_t) k].process (shaperBuffer, n);

        for (int channel = 0; channel < 2; ++channel)
            harmonicSum.addFrom (channel, 0, shaperBuffer, channel, 0, n, amount);
    }

    for (int channel = 0; channel < 2; ++channel)
    {
        auto* sum = harmonicSum.getWritePointer (channel);
        auto& filter = dcState[(size_t) channel];
        // The offset goes before the clip, so that the clip acts evenly around zero. The filter
        // also runs when every shaper is idle, letting its state decay instead of freezing.
        for (int i = 0; i < n; ++i)
            sum[i] = (float) filter.process (sum[i], dcBlocker);
        SoftClip::apply (sum, n);
        workBuffer.addFrom (channel, 0, harmonicSum, channel, 0, n);
    }

    // The tone and dynamics stages, each through its whole block frame. A stage without a play head
    // would silence the block.
    juce::AudioBuffer<float> work (workBuffer.getArrayOfWritePointers(), 2, 0, n);
    // The wrapper refers to workBuffer's own samples, so both stages change them in place,
    // equaliser first. Its length is n, which keeps stale samples behind a short piece out of the
    // stages.
    for (InternalPlugin* stage :
         {static_cast<InternalPlugin*> (&equaliser), static_cast<InternalPlugin*> (&compressor)})
    {
        if (stage->getPlayHead() == nullptr)
            stage->setPlayHead (getPlayHead());
        stage->processBlock (work, subBlockMidi.of (midi, start, n));
    }

    const auto outputDecibels = getParam (gainParam).getPlainValue();
    // This gain follows the compressor, so it does not affect how hard the compressor works: 6 dB
    // simply doubles the result, roughly.
    workBuffer.applyGain (0, n, (float) GainProcessor::decibelsToGain (outputDecibels));

    // Scope: every 10th sample from the phase on.
    const auto* left = workBuffer.getReadPointer (0);
    const auto* right = workBuffer.getReadPointer (1);
    const auto count = juce::jmax (0, (n - scopePhase) / scopeDecimation);
    for (int i = 0; i < count; ++i)
    {
        const auto index = scopePhase + i * scopeDecimation;
        scopeRing.push (0.5f * left[index] + 0.5f * right[index]);
    }
    scopePhase = (scopePhase + n) % scopeDecimation;

    // A mono block takes back the left work channel alone, and channels beyond the second keep
    // their input.
    for (int channel = 0; channel < blockChannels; ++channel)
        block.copyFrom (channel, start, workBuffer, channel, 0, n);
}

void OverdriveProcessor::imposePreGainDefinition()
{
    // The range comes first, since the clamp, the skew and the default all refer to it. A loaded
    // value of 30 dB ends as 24 dB. These numbers repeat the constructor's and must change with
    // them.
    auto& preGain = getParam (preGainParam);
    preGain.getValueObject()->setRangeOfMode (-100.0f, 24.0f);
    preGain.setPlainValue (juce::jlimit (-100.0f, 24.0f, preGain.getPlainValue()));
    preGain.setUnits ("dB");
    preGain.setSkewFromCentre (0.0f);
    preGain.setDefaultValue (0.0f, false);
}

void OverdriveProcessor::loadExtraState (juce::ValueTree tree)
{
    // Both stages restore from the same tree that saveExtraState fills, and the shared "Lo" to
    // "Ratio" parameters follow their values.
    compressor.restoreStateFrom (tree);
    equaliser.restoreStateFrom (tree);
    imposePreGainDefinition();
}

void OverdriveProcessor::saveExtraState (juce::ValueTree tree)
{
    InternalPlugin::copyStateTo (compressor, tree);
    InternalPlugin::copyStateTo (equaliser, tree);
}

juce::Component* OverdriveProcessor::createEffectUI() { return new OverdriveUI (*this); }
