/*
 * Runs audio through an inner equaliser and then, as switched, a saturator and a low-pass filter.
 * prepare sizes the work buffer and designs the filter; process rejects non-finite blocks and cuts
 * the rest into pieces no longer than prepared. processPiece copies each piece into a stereo work
 * pair, treats it there and copies it back, while the filter state carries over from piece to
 * piece.
 */
#include "effects/dynamics/ChilteraProcessor.h"

#include "dsp/SoftClip.h"
#include "effects/dynamics/ChilteraProcessorUI.h"
#include "effects/filter_modulation/NonFiniteGuard.h"
#include "filter_design/CookbookCoefficients.h"
#include "parameters/MidiParam.h"

#include <cmath>

namespace
{
/** A switch made under one name (its state key) and shown under another. */
MidiParam* addSwitch (InternalPlugin& owner, const juce::String& madeAs, const juce::String& shownAs, float initial,
                      juce::Colour colour)
{
    // The interval of 1 leaves 0 and 1 as the only legal values.
    auto* parameter =
        owner.addParam (std::make_unique<MidiParam> (madeAs, juce::NormalisableRange<float> (0.0f, 1.0f, 1.0f)));
    parameter->setName (shownAs);
    parameter->setUnits ({});
    parameter->setTwoStateSwitch (true);
    parameter->setDefaultValue (initial, false);
    parameter->setPlainValue (initial);
    parameter->getValueObject()->colour = colour;
    return parameter;
}
} // namespace

// The order of the addParam calls must match ParamIndex, since getParam looks parameters up by
// position: "Limit" lands at 2, Q at 3, "Filter" at 4 and the bands from 5 on.
ChilteraProcessor::ChilteraProcessor()
    : InternalPlugin (BusesProperties()
                          .withInput ("In", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    typeId = chilteraTypeId;

    getEnabledParam().setPlainValue (0.0f);
    addParam (std::make_unique<MidiParam> (getEnabledParam()));
    getMixParam().setDefaultValue (1.0f, true);
    addParam (std::make_unique<MidiParam> (getMixParam()));

    addSwitch (*this, "Use Limiter", "Limit", 0.0f, juce::Colour (0xff008080).withBrightness (0.5f));

    addParam (std::make_unique<MidiParam> (*equaliser.getParamAt (GraphicEQProcessor::qParam)));

    addSwitch (*this, "Filter Mix", "Filter", 1.0f, juce::Colour (0xff800080).withBrightness (0.3f));

    for (int band = 0; band < GraphicEQProcessor::bandCount; ++band)
        addParam (std::make_unique<MidiParam> (equaliser.getBandParam (band)));

    finishConstruction();
}

void ChilteraProcessor::setPlayHead (juce::AudioPlayHead* playHead)
{
    InternalPlugin::setPlayHead (playHead);
    equaliser.setPlayHead (playHead);
}

// Called here because the equaliser and the buffers still exist while this body runs; by the base
// destructor they are gone.
ChilteraProcessor::~ChilteraProcessor() { stopBackgroundWork(); }

void ChilteraProcessor::prepare (double sampleRate, int maximumBlockSize)
{
    subBlockMidi.reserve();
    const auto rate = sampleRate > 0.0 ? sampleRate : 44100.0;
    maximumPiece = juce::jmax (1, maximumBlockSize);
    work.setSize (2, maximumPiece, false, true, false);
    equaliser.prepareToPlay (rate, maximumPiece);

    // At rates of 16 kHz and below the corner stays just under Nyquist.
    const auto corner = juce::jmin (lowPassHz, 0.45 * rate);
    // The angle is in radians per sample: 8000 Hz at 44100 Hz gives about 1.14. At 16000 Hz the
    // corner is capped at 7200 Hz.
    lowPass = Dsp::CookbookCoefficients::lowPass (juce::MathConstants<double>::twoPi * corner / rate,
                                                  juce::MathConstants<double>::sqrt2 / 2.0);
    // History gathered at the old rate must not run into the new coefficients.
    lowPassState = {};
}

// Each 6 dB of drive doubles a. At drive 0, a is 1: an input of 0.5 gives about 0.61, 1 gives 1,
// and 2 gives about 1.27, so input beyond full scale still comes out above 1.
float ChilteraProcessor::saturate (float x, float driveDecibels) noexcept
{
    const auto a = std::exp2 (driveDecibels / 6.0f);
    return std::tanh (a * x) / std::tanh (a);
}

void ChilteraProcessor::process (juce::AudioBuffer<float>& block, juce::MidiBuffer& midi)
{
    if (NonFiniteGuard::silenceIfNonFinite (block))
    {
        lowPassState = {};
        return;
    }

    const auto numSamples = block.getNumSamples();
    // Before prepare maximumPiece is 0, and the loop below would never advance.
    if (maximumPiece == 0 || block.getNumChannels() == 0)
        return;

    // With 512 prepared, a block of 1200 runs as 512, 512 and 176 samples.
    for (int start = 0; start < numSamples; start += maximumPiece)
        processPiece (block, start, juce::jmin (maximumPiece, numSamples - start), midi);
}

void ChilteraProcessor::processPiece (juce::AudioBuffer<float>& block, int start, int n,
                                      juce::MidiBuffer& midi) noexcept
{
    const bool limit = getParam (limitParam).getPlainValue() != 0.0f;
    const bool filter = getParam (filterParam).getPlainValue() != 0.0f;
    const auto blockChannels = juce::jmin (2, block.getNumChannels());

    // The equaliser always sees a stereo pair (a mono block as two equal channels).
    juce::AudioBuffer<float> pair (work.getArrayOfWritePointers(), 2, 0, n);
    // pair only refers to work's memory, so nothing is allocated for the samples. For a mono block
    // the source index is capped at 0, which fills both channels from channel 0.
    for (int channel = 0; channel < 2; ++channel)
        pair.copyFrom (channel, 0, block, juce::jmin (channel, blockChannels - 1), start, n);

    // An equaliser without a play head would silence the block.
    if (equaliser.getPlayHead() == nullptr)
        equaliser.setPlayHead (getPlayHead());
    equaliser.processBlock (pair, subBlockMidi.of (midi, start, n));

    for (int channel = 0; channel < 2; ++channel)
    {
        auto* samples = pair.getWritePointer (channel);

        // The soft clip comes second because saturate can exceed 1.
        if (limit)
        {
            for (int i = 0; i < n; ++i)
                samples[i] = SoftClip::apply (saturate (samples[i], 0.0f));
        }

        if (filter)
        {
            // Taken by reference so that the history survives to the next piece; a copy would
            // restart the filter at each seam.
            auto& state = lowPassState[(size_t) channel];
            for (int i = 0; i < n; ++i)
                samples[i] = (float) state.process (samples[i], lowPass);
        }
    }

    // A mono block takes back channel 0 alone, and channels past the second keep their input.
    for (int channel = 0; channel < blockChannels; ++channel)
        block.copyFrom (channel, start, pair, channel, 0, n);
}

void ChilteraProcessor::loadExtraState (juce::ValueTree tree) { equaliser.restoreStateFrom (tree); }

void ChilteraProcessor::saveExtraState (juce::ValueTree tree) { InternalPlugin::copyStateTo (equaliser, tree); }

juce::Component* ChilteraProcessor::createEffectUI() { return new ChilteraProcessorUI (*this); }
