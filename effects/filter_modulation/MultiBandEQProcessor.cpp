/*
 * Splits stereo audio into four bands, weights each by its gain parameter and writes the sum back
 * over the input. Each block is checked for non-finite samples, then cut into chunks that fit the
 * sum buffer; a chunk picks up changed gains, runs the band bank and passes its result to the FFT
 * block. The display curve is computed from the same band bank, at the gains its ramps have
 * reached, and stored point by point for the editor. The complex response instead takes its gains
 * straight from the parameters, so it does not depend on the ramps.
 */
#include "effects/filter_modulation/MultiBandEQProcessor.h"

#include "core/SharedConstants.h"
#include "effects/filter_modulation/MultiBandEQ_UI.h"
#include "effects/filter_modulation/NonFiniteGuard.h"
#include "parameters/MidiParam.h"

#include <cmath>

namespace
{
// About 0.7071, the Q at which a second-order filter is maximally flat and lies 3 dB down at its
// corner.
const double butterworthQ = 1.0 / std::sqrt (2.0);

// Inverts mel = 2595 x log10 (1 + f / 700). Point 0 sits at melOf20Hz; the last point, 63, ends
// one step short of the full span because the division is by 64.
double curveFrequency (int point)
{
    return 700.0
           * (std::pow (10.0, ((double) point / MultiBandEQProcessor::curvePoints * SharedConstants::melSpan
                               + SharedConstants::melOf20Hz)
                                  / 2595.0)
              - 1.0);
}
} // namespace

MultiBandEQProcessor::MultiBandEQProcessor()
    : InternalPlugin (BusesProperties()
                          .withInput ("In", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    typeId = multiBandTypeId;
    bands.setNumBands (numBands);
    bands.jumpGainsToTargets();
    // A new AudioBuffer's samples are undefined until they are cleared.
    sumBuffer.clear();

    addParam (std::make_unique<MidiParam> (getMixParam()));

    // The order in which parameters are added must match ParamIndex, because they are looked up by
    // index: band 2 reads lowParam + 2 = 3, which is "Mid Hi".
    for (const auto* name : {"Low", "Mid", "Mid Hi", "Hi"})
    {
        auto* gain = addParam (std::make_unique<MidiParam> (name, juce::NormalisableRange<float> (-80.0f, 6.0f)));
        gain->setUnits ("dB");
        gain->setSkewFromCentre (0.0f);
        gain->setPlainValue (0.0f);
        gain->setDefaultValue (0.0f, false);
    }

    for (const auto& [name, value] : {std::pair<const char*, float>{"Freq Lo", 200.0f}, {"Freq Hi", 8000.0f}})
    {
        auto* freq = addParam (std::make_unique<MidiParam> (name, SharedConstants::spectrumMelRange()));
        freq->setUnits ("Hz");
        freq->setSkew (0.3f);
        freq->setPlainValue (value);
        freq->setDefaultValue (value, false);
    }

    finishConstruction();
}

// The work has to stop here, while this class's members still exist; the base destructor runs only
// after they are destroyed.
MultiBandEQProcessor::~MultiBandEQProcessor() { stopBackgroundWork(); }

std::array<float, MultiBandEQProcessor::numBands> MultiBandEQProcessor::gainsFromParameters() const noexcept
{
    std::array<float, numBands> gains{};
    for (int k = 0; k < numBands; ++k)
        gains[(size_t) k] = CrossoverBandBank::gainForDecibels (getParamAt (lowParam + k)->getPlainValue());
    return gains;
}

void MultiBandEQProcessor::setPlayHead (juce::AudioPlayHead* playHead)
{
    InternalPlugin::setPlayHead (playHead);
    fftBlock.setPlayHead (playHead);
}

void MultiBandEQProcessor::prepare (double sampleRate, int maximumBlockSize)
{
    subBlockMidi.reserve();
    for (int c = 0; c < (int) crossovers.size(); ++c)
        bands.setCrossover (c, crossovers[(size_t) c], butterworthQ, sampleRate);
    bands.clearHistory();

    // The bands start at their settings, without a ramp.
    bands.setRampLength ((int) std::floor (sampleRate / 100.0)); // 10 ms
    // The targets come first, then the jump that makes them current, then the curve, which reads
    // the current gains.
    const auto gains = gainsFromParameters();
    for (int k = 0; k < numBands; ++k)
        bands.setGainTarget (k, gains[(size_t) k]);
    bands.jumpGainsToTargets();
    updateResponseCurve();

    const auto samples = juce::jmax (1, maximumBlockSize);
    if (sumBuffer.getNumSamples() != samples)
        sumBuffer.setSize (2, samples, false, true, false);
    sumBuffer.clear();

    fftBlock.prepareToPlay (sampleRate, maximumBlockSize);
}

void MultiBandEQProcessor::process (juce::AudioBuffer<float>& block, juce::MidiBuffer& midi)
{
    const auto numSamples = block.getNumSamples();
    if (numSamples <= 0 || getSampleRate() <= 0.0)
        return;

    // Checked before any filtering, so a bad sample never enters the filters' history. The early
    // return also means that the FFT block gets nothing for this block.
    if (NonFiniteGuard::silenceIfNonFinite (block))
    {
        bands.clearHistory();
        return;
    }

    // A block longer than the prepared size is processed in pieces: 1200 samples with a buffer of
    // 512 become 512, 512 and 176.
    for (int done = 0; done < numSamples;)
    {
        const auto length = juce::jmin (numSamples - done, sumBuffer.getNumSamples());
        processChunk (block, done, length, midi);
        done += length;
    }
}

void MultiBandEQProcessor::processChunk (juce::AudioBuffer<float>& block, int start, int numSamples,
                                         juce::MidiBuffer& midi) noexcept
{
    bool curveStale = false;
    // Read once per chunk, so a parameter change takes effect at the next chunk's start.
    const auto gains = gainsFromParameters();
    for (int k = 0; k < numBands; ++k)
    {
        if (gains[(size_t) k] != bands.getTargetGain (k))
        {
            bands.setGainTarget (k, gains[(size_t) k]);
            curveStale = true;
        }
    }

    const auto channels = juce::jmin (2, block.getNumChannels());
    // A mono block leaves the second input null; channels is then 1, which keeps the loops below
    // off it.
    const float* input[2] = {block.getReadPointer (0, start), channels > 1 ? block.getReadPointer (1, start) : nullptr};
    float* sum[2] = {sumBuffer.getWritePointer (0), sumBuffer.getWritePointer (1)};

    // The buffer still holds the previous chunk's sum.
    for (int channel = 0; channel < channels; ++channel)
        juce::FloatVectorOperations::clear (sum[channel], numSamples);

    bands.process (input, sum, channels, numSamples, false);

    // The curve follows the gains reached, so it is rebuilt once the ramps have moved.
    if (curveStale)
        updateResponseCurve();

    // The block is the input of all the bands, so it is overwritten only after they have been
    // summed.
    for (int channel = 0; channel < channels; ++channel)
        block.copyFrom (channel, start, sumBuffer, channel, 0, numSamples);

    // A view onto this chunk of the block, without a copy, paired with the MIDI of the same
    // stretch.
    juce::AudioBuffer<float> output (block.getArrayOfWritePointers(), channels, start, numSamples);
    fftBlock.processBlock (output, subBlockMidi.of (midi, start, numSamples));
}

void MultiBandEQProcessor::updateResponseCurve() noexcept
{
    const auto rate = sharedData->getSampleRate();

    for (int p = 0; p < curvePoints; ++p)
    {
        float value = 0.0f;
        // Without a sample rate there is no normalised frequency, and the whole curve becomes 0.
        if (rate > 0.0)
        {
            const auto f = curveFrequency (p) / rate;
            double s = 0.0;

            // The display's own weighting: the running sum carries from band to band.
            for (int k = 0; k < numBands; ++k)
            {
                if (const auto* low = bands.getLowPass (k))
                    s += std::abs (low->response (f));
                if (const auto* high = bands.getHighPass (k))
                    s += std::abs (high->response (f));
                // Everything carried so far is scaled again at each band, so a gain of 0 also
                // wipes out what earlier bands passed on. If every band added 1 at unity gain, s
                // would run 0.25, 0.3125, 0.328, 0.332, and the point would be about 1.22.
                s *= bands.getCurrentGain (k) * 0.25;
                value += (float) s;
            }
        }
        responseCurve[(size_t) p].store (value, std::memory_order_relaxed);
    }
}

std::complex<double> MultiBandEQProcessor::designResponse (const std::array<float, numBands>& gains, double frequency,
                                                           double sampleRate)
{
    return CrossoverBandBank::designResponse (crossovers.data(), (int) crossovers.size(), butterworthQ, gains.data(),
                                              frequency, sampleRate);
}

std::complex<double> MultiBandEQProcessor::getResponse (double frequency) const
{
    // Before the effect has a rate of its own, the shared one stands in.
    const auto rate = getSampleRate() > 0.0 ? getSampleRate() : sharedData->getSampleRate();
    return designResponse (gainsFromParameters(), frequency, rate);
}

juce::Component* MultiBandEQProcessor::createEffectUI() { return new MultiBandEQ_UI (*this); }
