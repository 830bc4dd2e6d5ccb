/*
 * Splits the audio into bands, weights each by its gain and writes the sum back over the input.
 * prepare must run first, since process leaves the block alone while the rate is zero. A block
 * first has its Q compared with appliedQ, then goes through in chunks that fit sumBuffer; each
 * chunk refreshes the gain targets, sums the bands and passes the result to the FFT block. The
 * response methods work from the parameters and leave the running filters alone.
 */
#include "effects/filter_modulation/GraphicEQProcessor.h"

#include "core/SharedConstants.h"
#include "effects/filter_modulation/GraphicEQUI.h"
#include "effects/filter_modulation/NonFiniteGuard.h"
#include "parameters/MidiParam.h"

#include <cmath>

namespace
{
constexpr float initialQ = 0.70710677f;
constexpr auto melOf20Hz = (float) SharedConstants::melOf20Hz;
constexpr auto melSpan = (float) SharedConstants::melSpan;

/** The plain value that sits at a linear proportion of a parameter's full range. */
float atProportion (const MidiParam& parameter, float proportion)
{
    return parameter.getRangeStart() + proportion * (parameter.getRangeEnd() - parameter.getRangeStart());
}
} // namespace

GraphicEQProcessor::GraphicEQProcessor()
    : InternalPlugin (BusesProperties()
                          .withInput ("In", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    typeId = graphicEqTypeId;
    bands.setNumBands (bandCount);
    sumBuffer.clear();

    auto* mix = addParam (std::make_unique<MidiParam> (getMixParam()));
    mix->setValueNotifying (1.0f, false, 0.0);
    mix->setDefaultValue (1.0f, true);

    auto* q = addParam (std::make_unique<MidiParam> ("Q", juce::NormalisableRange<float> (0.1f, 20.0f)));
    q->setSkewFromCentre (5.0f);
    q->setPlainValue (initialQ);
    q->setDefaultValue (atProportion (*q, 0.70710677f), false);

    for (int k = 0; k < bandCount; ++k)
    {
        const auto edge = juce::String ((int) bandFrequency (k));
        auto* gain = addParam (std::make_unique<MidiParam> (juce::String (k) + "Band " + edge,
                                                            juce::NormalisableRange<float> (-100.0f, 20.0f)));
        gain->updateIdentifier ("test" + juce::String (k));
        gain->setName ("Freq " + edge);
        gain->setUnits ("dB");
        gain->setSkewFromCentre (0.0f);
        gain->setPlainValue (0.0f);
        // 0.8333333 of the way from -100 to 20 is 0 dB, the same value as set above.
        gain->setDefaultValue (atProportion (*gain, 0.8333333f), false);
    }

    finishConstruction();
}

GraphicEQProcessor::~GraphicEQProcessor() { stopBackgroundWork(); }

// Equal mel steps are turned back into Hz by the inverse mel formula: a mel of 2595 gives 700 x
// (10 - 1) = 6300 Hz. The division by bandCount must stay in floating point; with integers it
// would give 0 for bands 0 to 30.
double GraphicEQProcessor::bandFrequency (int band) noexcept
{
    // In single precision, as the stored band names were made ("Freq 2956", not 2957).
    const auto mel = (float) band / (float) bandCount * melSpan + melOf20Hz;
    return 700.0f * (std::pow (10.0f, mel / 2595.0f) - 1.0f);
}

float GraphicEQProcessor::getDesignQ() const noexcept
{
    return juce::jlimit (0.01f, 20.0f, getParamAt (qParam)->getPlainValue());
}

void GraphicEQProcessor::setPlayHead (juce::AudioPlayHead* playHead)
{
    InternalPlugin::setPlayHead (playHead);
    fftBlock.setPlayHead (playHead);
}

void GraphicEQProcessor::prepare (double newSampleRate, int maximumBlockSize)
{
    subBlockMidi.reserve();
    sampleRate.store ((int) newSampleRate, std::memory_order_relaxed);
    bands.setRampLength ((int) std::floor (newSampleRate / 100.0)); // 10 ms
    bands.clearHistory();

    // The bands start at their settings, without a ramp.
    setGainTargets();
    // Needs the targets set just before it, as it ends by jumping the gains to them.
    rebuildBands();

    // At least one sample, or the loop in process would take steps of zero length and never end.
    const auto samples = juce::jmax (1, maximumBlockSize);
    if (sumBuffer.getNumSamples() != samples)
        sumBuffer.setSize (2, samples, false, true, false);
    sumBuffer.clear();

    fftBlock.prepareToPlay (newSampleRate, maximumBlockSize);
}

// Sets the 30 edges between the 31 bands, so the loop stops one short of bandCount. appliedQ keeps
// the very value used for the design, so the exact comparison in process holds until the parameter
// moves.
void GraphicEQProcessor::rebuildBands() noexcept
{
    const auto q = getDesignQ();
    for (int b = 0; b < bandCount - 1; ++b)
        bands.setCrossover (b, bandFrequency (b), q, sampleRate.load (std::memory_order_relaxed));

    bands.jumpGainsToTargets();
    appliedQ.store (q, std::memory_order_relaxed);
}

// Runs for each chunk, so a gain moved during a long block is picked up at the next chunk.
void GraphicEQProcessor::setGainTargets() noexcept
{
    for (int k = 0; k < bandCount; ++k)
        bands.setGainTarget (k, CrossoverBandBank::gainForDecibels (getBandParam (k).getPlainValue()));
}

void GraphicEQProcessor::process (juce::AudioBuffer<float>& block, juce::MidiBuffer& midi)
{
    const auto numSamples = block.getNumSamples();
    if (numSamples <= 0 || sampleRate.load (std::memory_order_relaxed) <= 0)
        return;

    // "Q" sounds in the block it is set in, also when no message thread runs between blocks.
    if (getDesignQ() != appliedQ.load (std::memory_order_relaxed))
        rebuildBands();

    // The early return also skips the FFT block, which gets neither audio nor MIDI for this block.
    if (NonFiniteGuard::silenceIfNonFinite (block))
    {
        bands.clearHistory();
        return;
    }

    for (int done = 0; done < numSamples;)
    {
        // With a 512-sample sumBuffer, a block of 1200 goes through as 512, 512 and 176.
        const auto length = juce::jmin (numSamples - done, sumBuffer.getNumSamples());
        processChunk (block, done, length, midi);
        done += length;
    }
}

void GraphicEQProcessor::processChunk (juce::AudioBuffer<float>& block, int start, int numSamples,
                                       juce::MidiBuffer& midi) noexcept
{
    setGainTargets();

    // Channels past the second stay as they came in.
    const auto channels = juce::jmin (2, block.getNumChannels());
    const float* input[2] = {block.getReadPointer (0, start), channels > 1 ? block.getReadPointer (1, start) : nullptr};
    float* sum[2] = {sumBuffer.getWritePointer (0), sumBuffer.getWritePointer (1)};

    // The sum has its own buffer because the bands read the block itself as input. It is cleared
    // first, as it still holds the previous chunk.
    for (int channel = 0; channel < channels; ++channel)
        juce::FloatVectorOperations::clear (sum[channel], numSamples);

    bands.process (input, sum, channels, numSamples, true);

    for (int channel = 0; channel < channels; ++channel)
        block.copyFrom (channel, start, sumBuffer, channel, 0, numSamples);

    // Refers to the block's own memory and copies nothing, so the FFT block is given the equalised
    // chunk.
    juce::AudioBuffer<float> output (block.getArrayOfWritePointers(), channels, start, numSamples);
    fftBlock.processBlock (output, subBlockMidi.of (midi, start, numSamples));
}

std::complex<double> GraphicEQProcessor::designResponse (const std::vector<float>& gains, double q, double frequency,
                                                         double rate)
{
    double edges[bandCount - 1];
    for (int b = 0; b < bandCount - 1; ++b)
        edges[b] = bandFrequency (b);

    std::vector<float> bandGains (gains);
    // Missing gains count as 0, a silent band, and surplus ones are dropped, so the array has
    // exactly bandCount values.
    bandGains.resize ((size_t) bandCount, 0.0f);
    return CrossoverBandBank::designResponse (edges, bandCount - 1, q, bandGains.data(), frequency, rate);
}

std::complex<double> GraphicEQProcessor::getResponse (double frequency) const
{
    std::vector<float> gains;
    for (int k = 0; k < bandCount; ++k)
        gains.push_back (CrossoverBandBank::gainForDecibels (getBandParam (k).getPlainValue()));

    // Until prepare has run the rate is 0, and 44100 Hz stands in for it.
    const auto rate = sampleRate.load (std::memory_order_relaxed);
    return designResponse (gains, getDesignQ(), frequency, rate > 0 ? rate : 44100.0);
}

juce::Component* GraphicEQProcessor::createEffectUI() { return new GraphicEQUI (*this); }
