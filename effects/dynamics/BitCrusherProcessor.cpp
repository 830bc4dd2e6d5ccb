/*
 * Crushes the signal by repeating samples and cutting their resolution, adds Gaussian noise that
 * has passed through an inner auto filter, and then scales the stereo width of the sum. prepare
 * sizes the work buffers, and process cuts each block into pieces that fit them. The hold
 * position, the held samples and the filter's history carry over from piece to piece, so a group
 * of repeated samples runs on across block boundaries. The inner filter's state is saved and
 * restored as a child of this effect's own state.
 */
#include "effects/dynamics/BitCrusherProcessor.h"

#include "effects/dynamics/BitCrusherUI.h"
#include "effects/dynamics/GainProcessor.h"
#include "effects/filter_modulation/NonFiniteGuard.h"
#include "parameters/MidiParam.h"

#include <cmath>
#include <limits>
#include <tuple>

namespace
{
const juce::Identifier filterChild{"filter"};

constexpr float minimumBits = 2.0f, maximumBits = 24.0f;
constexpr float minimumHold = 1.0f, maximumHold = 200.0f;

// Adds a parameter that moves in steps of 1. The owner takes it over; the returned pointer serves
// only to set it up further.
MidiParam* addWhole (InternalPlugin& owner, const juce::String& name, float start, float end)
{
    return owner.addParam (std::make_unique<MidiParam> (name, juce::NormalisableRange<float> (start, end, 1.0f)));
}
} // namespace

BitCrusherProcessor::BitCrusherProcessor()
    : InternalPlugin (BusesProperties()
                          .withInput ("In", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    typeId = bitCrusherTypeId;

    // The order of the additions matters: the filter group below is given by index, and the audio
    // code looks its parameters up by index.
    addParam (std::make_unique<MidiParam> (getEnabledParam()));
    getMixParam().setDefaultValue (0.5f, true);
    addParam (std::make_unique<MidiParam> (getMixParam()));

    auto* noise = addParam (std::make_unique<MidiParam> ("Noise", juce::NormalisableRange<float> (-100.0f, 0.0f)));
    noise->setUnits ("dB");
    noise->setSkewFromCentre (-30.0f);
    noise->setDefaultValue (-30.0f, false);
    // The starting value differs from the default: a new effect begins at -60 dB, while the
    // default is -30 dB.
    noise->setPlainValue (-60.0f);

    // A fresh bit crusher starts at the lower ends of these ranges.
    auto* bits = addWhole (*this, "Bits", minimumBits, maximumBits);
    bits->setUnits ({});
    bits->setSkewFromCentre (8.0f);
    bits->setDefaultValue (8.0f, false);
    bits->setPlainValue (minimumBits);

    // Made as "Rate Reduction", from which its state key comes, and shown as "Rate Redux".
    auto* hold = addWhole (*this, "Rate Reduction", minimumHold, maximumHold);
    hold->setName ("Rate Redux");
    hold->setUnits ({});
    hold->setSkewFromCentre (10.0f);
    hold->setPlainValue (minimumHold);

    auto* noiseMode = addWhole (*this, "Noise Mode", 0.0f, 1.0f);
    noiseMode->setUnits ({});
    noiseMode->setTwoStateSwitch (true);
    noiseMode->setDefaultValue (1.0f, false);
    noiseMode->setPlainValue (1.0f);

    // Each parameter of the inner filter, up to and including the last index named here, gets a
    // counterpart built from it. The prefix keeps these names apart from the effect's own.
    for (int index = 0; index <= AutoFilterProcessor::lfoPhaseParam; ++index)
    {
        auto& inner = noiseFilter.getParam ((AutoFilterProcessor::ParamIndex) index);
        const auto name = "Filter " + inner.getName (10);
        addParam (std::make_unique<MidiParam> (name, inner))->setName (name);
    }
    // The group begins one after the first filter parameter, which stays outside it, and ends just
    // before the spread.
    addParamGroup (firstFilterParam + 1, spreadParam - 1, "Filter");

    auto* spread = addParam (std::make_unique<MidiParam> ("Spread", juce::NormalisableRange<float> (0.0f, 200.0f)));
    spread->setUnits ("%");
    spread->setPlainValue (150.0f);

    leftScope.setSize (scopeCapacity);
    rightScope.setSize (scopeCapacity);

    // Seeded once, here on the message thread: the audio thread never reads a clock.
    random.setSeedRandomly();

    finishConstruction();
}

// Background work ends here, while the filter, buffers and scopes still exist; members are
// destroyed only after this body.
BitCrusherProcessor::~BitCrusherProcessor() { stopBackgroundWork(); }

void BitCrusherProcessor::setPlayHead (juce::AudioPlayHead* playHead)
{
    // The inner filter is driven from this class, so the play head has to be passed on to it.
    InternalPlugin::setPlayHead (playHead);
    noiseFilter.setPlayHead (playHead);
}

void BitCrusherProcessor::prepare (double sampleRate, int maximumBlockSize)
{
    subBlockMidi.reserve();
    // At least 1, so the piece loop in process always advances; process takes 0 to mean that
    // nothing is prepared.
    maximumPiece = juce::jmax (1, maximumBlockSize);
    noiseFilter.prepareToPlay (sampleRate, maximumPiece);
    noiseBuffer.setSize (2, maximumPiece, false, true, false);
    crushBuffer.setSize (2, maximumPiece, false, true, false);
    noiseBuffer.clear();
    crushBuffer.clear();
    scopePhase = 0;
    // Position 0 makes the next sample start a new group, so old held values are overwritten
    // before they are used.
    holdPosition = 0;
}

// Cuts towards zero to a multiple of step: with 0.25, 0.6 becomes 0.5 and -0.6 becomes -0.5.
// Anything smaller than one step becomes 0.
float BitCrusherProcessor::quantise (float x, float step) noexcept { return x - std::fmod (x, step); }

// Box-Muller: two uniform numbers give two independent normal values of mean 0 and variance 1. One
// is returned and the other kept, so every second call needs no new random numbers.
float BitCrusherProcessor::nextGaussian() noexcept
{
    if (hasSpare)
    {
        hasSpare = false;
        return spareGaussian;
    }

    double u1 = 0.0;
    // The logarithm of 0 is minus infinity, so a draw at or next to 0 is repeated.
    while (u1 <= (double) std::numeric_limits<float>::min())
        u1 = random.nextDouble();

    const auto u2 = random.nextDouble();
    const auto r = std::sqrt (-2.0 * std::log (u1));
    const auto angle = juce::MathConstants<double>::twoPi * u2;

    spareGaussian = (float) (r * std::sin (angle));
    hasSpare = true;
    return (float) (r * std::cos (angle));
}

void BitCrusherProcessor::process (juce::AudioBuffer<float>& block, juce::MidiBuffer& midi)
{
    if (sharedData->getSampleRate() <= 0.0 || maximumPiece == 0 || block.getNumChannels() == 0)
        return;

    // Returns before any sample of such a block can reach the held values or the filter's history.
    if (NonFiniteGuard::silenceIfNonFinite (block))
        return;

    // A block may be longer than prepared for: 1200 samples with pieces of 512 run as 512, 512 and
    // 176.
    const auto numSamples = block.getNumSamples();
    for (int start = 0; start < numSamples; start += maximumPiece)
        processPiece (block, midi, start, juce::jmin (maximumPiece, numSamples - start));
}

void BitCrusherProcessor::processPiece (juce::AudioBuffer<float>& block, juce::MidiBuffer& midi, int start,
                                        int n) noexcept
{
    const auto blockChannels = juce::jmin (2, block.getNumChannels());

    // A mono block is crushed as both channels alike.
    for (int channel = 0; channel < 2; ++channel)
        crushBuffer.copyFrom (channel, 0, block, juce::jmin (channel, blockChannels - 1), start, n);

    const auto noiseGain =
        juce::jlimit (0.0f, 1.0f, (float) GainProcessor::decibelsToGain (getParam (noiseParam).getPlainValue()));

    // The step is 2 to the power of minus bits: 0.25 for 2 bits, 1/256 for 8. The exponent must be
    // whole, hence the rounding.
    const auto bits = juce::jlimit (minimumBits, maximumBits, std::round (getParam (bitsParam).getPlainValue()));
    const auto step = std::ldexp (1.0f, -(int) bits);
    const auto hold = juce::jmax (1, (int) getParam (rateReduxParam).getPlainValue());

    // A group carries on from the last piece, whatever the block boundaries; a shorter hold than the
    // group has run starts a new group.
    int position = 0;
    for (int channel = 0; channel < 2; ++channel)
    {
        auto* samples = crushBuffer.getWritePointer (channel);
        auto& held = heldSamples[(size_t) channel];
        // Both channels start from the same saved position and so end at the same one. With a hold
        // of 3 and pieces of 4 samples, the first piece ends at position 1; the next repeats the
        // held value twice, then takes a new one.
        position = holdPosition < hold ? holdPosition : 0;
        for (int j = 0; j < n; ++j)
        {
            if (position == 0)
                held = quantise (samples[j], step);
            samples[j] = held;
            position = position + 1 < hold ? position + 1 : 0;
        }
    }
    holdPosition = position;

    // Cleared even when no noise follows, because the filter below runs on this buffer in every
    // piece.
    noiseBuffer.clear (0, n);
    if (noiseGain > 0.0f)
    {
        auto* left = noiseBuffer.getWritePointer (0);
        auto* right = noiseBuffer.getWritePointer (1);
        for (int j = 0; j < n; ++j)
            left[j] = right[j] = noiseGain * nextGaussian();

        // With the mode on, each channel's noise is multiplied by its crushed signal, so it
        // follows the level and vanishes in silence. Otherwise both channels carry the same steady
        // noise.
        if (getParam (noiseModeParam).getPlainValue() != 0.0f)
            for (int channel = 0; channel < 2; ++channel)
                juce::FloatVectorOperations::multiply (noiseBuffer.getWritePointer (channel),
                                                       crushBuffer.getReadPointer (channel), n);
    }

    // The filter rings out what earlier blocks gave it even when no new noise comes.
    juce::AudioBuffer<float> noisePiece (noiseBuffer.getArrayOfWritePointers(), 2, n);
    // Filters in place: the piece refers to the noise buffer's own memory but spans only n
    // samples, so what lies beyond them is not processed.
    noiseFilter.processBlock (noisePiece, subBlockMidi.of (midi, start, n));

    const auto width = getParam (spreadParam).getPlainValue() / 100.0f;
    auto* left = crushBuffer.getWritePointer (0);
    auto* right = crushBuffer.getWritePointer (1);
    const auto* noiseLeft = noiseBuffer.getReadPointer (0);
    const auto* noiseRight = noiseBuffer.getReadPointer (1);

    for (int j = 0; j < n; ++j)
    {
        const auto l = left[j] + noiseLeft[j];
        const auto r = right[j] + noiseRight[j];
        const auto mid = 0.5f * (l + r);
        // A width of 1 leaves left and right as they are, and 0 makes them equal. At 150 %, left 1
        // and right 0 give mid 0.5 and side -0.75, so left becomes 1.25 and right -0.25.
        const auto side = width * 0.5f * (r - l);
        left[j] = mid - side;
        right[j] = mid + side;
    }

    const auto count = juce::jmax (0, (n - scopePhase) / scopeDecimation);
    for (int i = 0; i < count; ++i)
    {
        const auto index = scopePhase + i * scopeDecimation;
        leftScope.push (left[index]);
        rightScope.push (right[index]);
    }
    scopePhase = (scopePhase + n) % scopeDecimation;

    // A mono block receives only the left result, and channels past the second keep their content.
    for (int channel = 0; channel < blockChannels; ++channel)
        block.copyFrom (channel, start, crushBuffer, channel, 0, n);
}

void BitCrusherProcessor::imposeRanges()
{
    // Exactly these ranges, on the value objects too: a stored state may carry wider ones.
    for (const auto& [index, minimum, maximum] :
         {std::tuple{bitsParam, minimumBits, maximumBits}, std::tuple{rateReduxParam, minimumHold, maximumHold}})
    {
        // The range is set before the value, which is then pulled to the nearest end: a stored 30
        // bits becomes 24.
        auto& parameter = getParam (index);
        parameter.getValueObject()->setRangeOfMode (minimum, maximum);
        parameter.setPlainValue (juce::jlimit (minimum, maximum, parameter.getPlainValue()));
    }
}

void BitCrusherProcessor::loadExtraState (juce::ValueTree tree)
{
    // A tree without this child gets an empty one, and the filter then restores from that.
    noiseFilter.restoreStateFrom (tree.getOrCreateChildWithName (filterChild, nullptr));
    imposeRanges();
    // Sent last, when the filter and the ranges are already in place for whoever reacts.
    sendChangeMessage();
}

void BitCrusherProcessor::saveExtraState (juce::ValueTree tree)
{
    // Uses the child that loadExtraState reads. An existing child is reused, so saving twice into
    // one tree adds no second one.
    InternalPlugin::copyStateTo (noiseFilter, tree.getOrCreateChildWithName (filterChild, nullptr));
}

juce::Component* BitCrusherProcessor::createEffectUI() { return new BitCrusherUI (*this); }
