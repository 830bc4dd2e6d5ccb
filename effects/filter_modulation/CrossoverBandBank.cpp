/*
 * Splits a signal into bands, scales each with a gliding gain and adds them up. Every band filters
 * the same input through up to two sections in series: a low-pass at its upper crossover and a
 * high-pass at its lower one. The number of bands must be set first, because that replaces the
 * bands with their filters and gains. The response functions work out the same filters for a
 * single frequency without running audio.
 */
#include "effects/filter_modulation/CrossoverBandBank.h"

#include "filter_design/CookbookCoefficients.h"

#include <cmath>

namespace
{
/** The corner in radians per sample, kept strictly inside 0 .. pi. */
double cornerOf (double frequency, double sampleRate) noexcept
{
    const double nyquistLimit = 0.499 * sampleRate;
    // At 48 kHz a corner of 30000 Hz is held at 23952. The inner maximum keeps the upper limit
    // from falling below the lower one at a tiny or zero rate.
    const double f = juce::jlimit (1.0e-3, juce::jmax (1.0e-3, nyquistLimit), frequency);
    return juce::MathConstants<double>::twoPi * f / juce::jmax (1.0, sampleRate);
}
} // namespace

// Allocates and discards all crossovers, filter history and gains, so set those again afterwards.
void CrossoverBandBank::setNumBands (int numBands) { bands.assign ((size_t) juce::jmax (1, numBands), Band{}); }

Dsp::Biquad CrossoverBandBank::lowPass (double frequency, double q, double sampleRate) noexcept
{
    return Dsp::CookbookCoefficients::lowPass (cornerOf (frequency, sampleRate), juce::jmax (1.0e-3, q));
}

Dsp::Biquad CrossoverBandBank::highPass (double frequency, double q, double sampleRate) noexcept
{
    return Dsp::CookbookCoefficients::highPass (cornerOf (frequency, sampleRate), juce::jmax (1.0e-3, q));
}

// Crossover k lies between bands k and k + 1: three bands accept 0 and 1, and other indices are
// ignored. The filter history is kept, so a corner can move while audio runs.
void CrossoverBandBank::setCrossover (int crossover, double frequency, double q, double sampleRate) noexcept
{
    if (crossover < 0 || crossover + 1 >= getNumBands())
        return;

    auto& below = bands[(size_t) crossover].lowPass;
    below.coefficients = lowPass (frequency, q, sampleRate);
    below.present = true;

    auto& above = bands[(size_t) crossover + 1].highPass;
    above.coefficients = highPass (frequency, q, sampleRate);
    above.present = true;
}

// -20 dB gives 0.1. From -100 dB down the result is exactly 0, which the skip test in process
// relies on.
float CrossoverBandBank::gainForDecibels (float decibels) noexcept
{
    return decibels > -100.0f ? std::pow (10.0f, decibels * 0.05f) : 0.0f;
}

void CrossoverBandBank::clearHistory() noexcept
{
    for (auto& band : bands)
        for (int c = 0; c < maxChannels; ++c)
            band.lowPass.history[c] = band.highPass.history[c] = {};
}

void CrossoverBandBank::setRampLength (int numSamples) noexcept
{
    for (auto& band : bands)
        band.gain.setRampLength (numSamples);
}

void CrossoverBandBank::setGainTarget (int band, float gain) noexcept
{
    if (band >= 0 && band < getNumBands())
        bands[(size_t) band].gain.setTarget (gain);
}

void CrossoverBandBank::jumpGainsToTargets() noexcept
{
    for (auto& band : bands)
        band.gain.setCurrentAndTarget (band.gain.getTarget());
}

void CrossoverBandBank::process (const float* const* input, float* const* sum, int numChannels, int numSamples,
                                 bool skipSilentBands) noexcept
{
    if (numSamples <= 0)
        return;

    numChannels = juce::jlimit (0, maxChannels, numChannels);

    for (auto& band : bands)
    {
        // The gain moves sample by sample until its ramp ends, wherever the block ends.
        Ramp ramp{band.gain.getCurrent(), band.gain.getStepPerSample(),
                  juce::jmin (numSamples, band.gain.getRemainingSamples()), band.gain.getTarget()};
        // Moved on once per band, before the channels, so that all channels follow the same ramp
        // and a skipped band's gain keeps time too.
        band.gain.skip (numSamples);

        // A band still fading to 0 has a start above 0 and is processed. A skipped band's filter
        // history stays as it was.
        if (skipSilentBands && ramp.start == 0.0f && ramp.end == 0.0f)
            continue;

        for (int channel = 0; channel < numChannels; ++channel)
            filterBand (band, input[channel], sum[channel], channel, numSamples, ramp);
    }
}

void CrossoverBandBank::filterBand (Band& band, const float* input, float* sum, int channel, int numSamples,
                                    const Ramp& ramp) noexcept
{
    auto low = band.lowPass.history[channel];
    auto high = band.highPass.history[channel];
    const auto lowSection = band.lowPass.coefficients;
    const auto highSection = band.highPass.coefficients;
    const bool hasLow = band.lowPass.present, hasHigh = band.highPass.present;

    // Advances the filters, so it must be called exactly once per sample, in order.
    auto filtered = [&] (int i)
    {
        double x = input[i];
        if (hasLow)
            x = low.process (x, lowSection);
        if (hasHigh)
            x = high.process (x, highSection);
        return (float) x;
    };

    int i = 0;
    // With start 0, step 0.25 and length 4 the gains are 0, 0.25, 0.5 and 0.75, then the end value
    // 1 holds. Output is added, so the caller decides what sum holds beforehand.
    for (; i < ramp.length; ++i)
        sum[i] += (ramp.start + ramp.step * (float) i) * filtered (i);
    for (; i < numSamples; ++i)
        sum[i] += ramp.end * filtered (i);

    // The loop ran on local copies; they are sanitised before being stored for the next block.
    low.sanitise();
    high.sanitise();
    band.lowPass.history[channel] = low;
    band.highPass.history[channel] = high;
}

// The band index is not checked, and the pointer is valid only until the number of bands is set
// again.
const Dsp::Biquad* CrossoverBandBank::getLowPass (int band) const noexcept
{
    const auto& section = bands[(size_t) band].lowPass;
    return section.present ? &section.coefficients : nullptr;
}

const Dsp::Biquad* CrossoverBandBank::getHighPass (int band) const noexcept
{
    const auto& section = bands[(size_t) band].highPass;
    return section.present ? &section.coefficients : nullptr;
}

// The frequency is in cycles per sample, and the band's gain is not included.
std::complex<double> CrossoverBandBank::bandResponse (int band, double normalisedFrequency) const
{
    std::complex<double> h (1.0, 0.0);
    if (const auto* low = getLowPass (band))
        h *= low->response (normalisedFrequency);
    if (const auto* high = getHighPass (band))
        h *= high->response (normalisedFrequency);
    return h;
}

// Needs one more gain than crossovers. With two crossovers the middle band takes the low-pass of
// the second and the high-pass of the first. The sum is complex, so phase differences between
// bands count as they do in the audio.
std::complex<double> CrossoverBandBank::designResponse (const double* crossoverFrequencies, int numCrossovers, double q,
                                                        const float* gains, double frequency, double sampleRate)
{
    const auto f = frequency / sampleRate;
    std::complex<double> total;

    for (int k = 0; k <= numCrossovers; ++k)
    {
        if (gains[k] == 0.0f)
            continue;

        std::complex<double> h = gains[k];
        if (k < numCrossovers)
            h *= lowPass (crossoverFrequencies[k], q, sampleRate).response (f);
        if (k > 0)
            h *= highPass (crossoverFrequencies[k - 1], q, sampleRate).response (f);
        total += h;
    }

    return total;
}
