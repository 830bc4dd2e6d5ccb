/*
 * Runs four filters in series on one buffer to act as a single equaliser. The constructor first
 * brings each band's controls and design into agreement, then re-exposes the controls as this
 * effect's own parameters, which share the bands' values. Audio passes in place through the bands
 * and ends at the spectrum block, while getResponse multiplies the bands' responses into one.
 * Saving writes a child tree per band, and loading falls back on the shared values for a band
 * whose child is absent.
 */
#include "effects/filter_modulation/ParametricEQProcessor.h"

#include "effects/filter_modulation/NonFiniteGuard.h"
#include "effects/filter_modulation/ParaEQControls.h"
#include "filter_design/FilterFactory.h"
#include "parameters/MidiParam.h"

#include <cmath>

namespace
{
constexpr int butterworth = (int) Dsp::Family::butterworth;
constexpr int lowShelf = 6, highShelf = 7, bandShelf = 8;
constexpr int bandTypes[ParametricEQProcessor::numBands] = {lowShelf, bandShelf, bandShelf, highShelf};
// Positions on the 0..1 frequency control, not Hz. Equal steps are equal ratios: 0.1 to 0.3 and
// 0.3 to 0.5 each raise the frequency about 4.66 times.
constexpr float bandPositions[ParametricEQProcessor::numBands] = {0.1f, 0.3f, 0.5f, 0.8f};
constexpr float flatGainDb = 0.01f;

juce::String bandChildName (int band) { return "band" + juce::String (band); }
} // namespace

ParametricEQProcessor::ParametricEQProcessor()
    : InternalPlugin (BusesProperties()
                          .withInput ("In", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    typeId = parametricTypeId;
    getEnabledParam().setPlainValue (1.0f);

    for (int b = 0; b < numBands; ++b)
    {
        auto band = std::make_unique<DynFilterProcessor>();
        band->setFeedSpectrum (false);
        band->setTransitionSamples (bandTransitionSamples);
        band->setFilterType (butterworth, bandTypes[b]);
        band->setDesignValue (Dsp::idOrder, 2.0);

        // The controls start where the design sits: a flat shelf, and the band shelves' own width.
        band->getParam (DynFilterProcessor::gainParam).setPlainValue (flatGainDb);
        // A NaN width means there is none to copy, and the knob keeps its value. Otherwise the
        // width goes from Hz to the control's scale before it is stored.
        if (const auto width = band->getDesignValue (Dsp::idBandwidthHz); !std::isnan (width))
            band->getParam (DynFilterProcessor::resParam)
                .setValueNotifying ((float) Dsp::ParamInfo::forKind (Dsp::idBandwidthHz).toControlValue (width), false,
                                    0.0);
        band->getParam (DynFilterProcessor::freqParam).setValueNotifying (bandPositions[b], false, 0.0);
        // Comes after the values above are set, because it designs the filter from them.
        band->applyParametersToDesign();

        bands[(size_t) b] = std::move (band);
    }

    for (int b = 0; b < numBands; ++b)
    {
        for (int k = 0; k < paramsPerBand; ++k)
        {
            // Relies on frequency, gain and width having consecutive indices in the band. Band
            // index 2 with k = 1 gives p7, the third band's gain.
            auto& inner = *bands[(size_t) b]->getParamAt (DynFilterProcessor::freqParam + k);
            auto* shared = addParam (std::make_unique<MidiParam> ("p" + juce::String (b * paramsPerBand + k), inner));
            shared->setName (inner.getName (10));
        }
    }

    finishConstruction();
}

// The bands stop their own load-save work as they go.
ParametricEQProcessor::~ParametricEQProcessor() { stopBackgroundWork(); }

void ParametricEQProcessor::setPlayHead (juce::AudioPlayHead* playHead)
{
    InternalPlugin::setPlayHead (playHead);
    for (auto& band : bands)
        band->setPlayHead (playHead);
    spectrum.setPlayHead (playHead);
}

void ParametricEQProcessor::prepare (double sampleRate, int maximumBlockSize)
{
    subBlockMidi.reserve();
    spectrum.prepareToPlay (sampleRate, maximumBlockSize);
    for (auto& band : bands)
        band->prepareToPlay (sampleRate, maximumBlockSize);
}

void ParametricEQProcessor::process (juce::AudioBuffer<float>& block, juce::MidiBuffer& midi)
{
    // A non-finite block is one silent block for the whole equaliser: no band rings on after it.
    if (NonFiniteGuard::silenceIfNonFinite (block))
    {
        for (auto& band : bands)
            band->reset();
        return;
    }

    for (auto& band : bands)
        band->processBlock (block, subBlockMidi.of (midi, 0, block.getNumSamples()));

    spectrum.processBlock (block, subBlockMidi.of (midi, 0, block.getNumSamples()));
}

std::complex<double> ParametricEQProcessor::getResponse (double normalisedFrequency) const
{
    // Starting at 1 makes the result 1, or 0 dB, when every band is off. Gains multiply: 2 and 0.5
    // cancel to 1, as about +6 dB and -6 dB do.
    std::complex<double> product (1.0, 0.0);
    for (const auto& band : bands)
        if (band->getEnabledParam().getPlainValue() != 0.0f)
            product *= band->getResponse (normalisedFrequency);

    return std::isfinite (product.real()) && std::isfinite (product.imag()) ? product : std::complex<double>();
}

void ParametricEQProcessor::loadExtraState (juce::ValueTree tree)
{
    for (int b = 0; b < numBands; ++b)
    {
        auto& band = *bands[(size_t) b];
        // Decided band by band. The fallback designs from whatever the shared p values hold at
        // this moment, so they have to be restored before this runs.
        if (const auto child = tree.getChildWithName (bandChildName (b)); child.isValid())
            band.restoreStateFrom (child);
        else
            band.applyParametersToDesign();
    }
}

void ParametricEQProcessor::saveExtraState (juce::ValueTree tree)
{
    for (int b = 0; b < numBands; ++b)
    {
        juce::ValueTree child (bandChildName (b));
        InternalPlugin::copyStateTo (*bands[(size_t) b], child);
        // ValueTree is a handle to shared data, so the child lands in the caller's tree although
        // that is passed by value.
        tree.addChild (child, -1, nullptr);
    }
}

juce::Component* ParametricEQProcessor::createEffectUI() { return new ParaEQControls (*this); }
