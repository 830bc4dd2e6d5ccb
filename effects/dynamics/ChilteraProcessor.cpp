#include "effects/dynamics/ChilteraProcessor.h"

#include "dsp/SoftClip.h"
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

    auto* q = addParam (std::make_unique<MidiParam> ("Q", juce::NormalisableRange<float> (0.1f, 20.0f)));
    q->setUnits ({});
    q->setSkewFromCentre (5.0f);
    q->setPlainValue (juce::MathConstants<float>::sqrt2 / 2.0f);
    q->setDefaultValue (0.70710677f, true);

    addSwitch (*this, "Filter Mix", "Filter", 1.0f, juce::Colour (0xff800080).withBrightness (0.3f));

    finishConstruction();
}

ChilteraProcessor::~ChilteraProcessor() { stopBackgroundWork(); }

void ChilteraProcessor::prepare (double sampleRate, int)
{
    const auto rate = sampleRate > 0.0 ? sampleRate : 44100.0;
    // At rates of 16 kHz and below the corner stays just under Nyquist.
    const auto corner = juce::jmin (lowPassHz, 0.45 * rate);
    lowPass = Dsp::CookbookCoefficients::lowPass (juce::MathConstants<double>::twoPi * corner / rate,
                                                  juce::MathConstants<double>::sqrt2 / 2.0);
    lowPassState = {};
}

float ChilteraProcessor::saturate (float x, float driveDecibels) noexcept
{
    const auto a = std::exp2 (driveDecibels / 6.0f);
    return std::tanh (a * x) / std::tanh (a);
}

void ChilteraProcessor::process (juce::AudioBuffer<float>& block, juce::MidiBuffer&)
{
    if (NonFiniteGuard::silenceIfNonFinite (block))
    {
        lowPassState = {};
        return;
    }

    const bool limit = getParam (limitParam).getPlainValue() != 0.0f;
    const bool filter = getParam (filterParam).getPlainValue() != 0.0f;
    const auto numSamples = block.getNumSamples();

    for (int channel = 0; channel < juce::jmin (2, block.getNumChannels()); ++channel)
    {
        auto* samples = block.getWritePointer (channel);

        if (limit)
        {
            for (int i = 0; i < numSamples; ++i)
                samples[i] = SoftClip::apply (saturate (samples[i], 0.0f));
        }

        if (filter)
        {
            auto& state = lowPassState[(size_t) channel];
            for (int i = 0; i < numSamples; ++i)
                samples[i] = (float) state.process (samples[i], lowPass);
        }
    }
}
