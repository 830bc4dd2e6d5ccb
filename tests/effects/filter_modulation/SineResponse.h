#pragma once

#include "plugin_base/InternalPlugin.h"

#include <cmath>
#include <complex>
#include <vector>

namespace gravik::test
{
/** The frequencies a response is checked at: count points spread evenly on a log axis from low to high. */
inline std::vector<double> logFrequencies (double low, double high, int count)
{
    std::vector<double> frequencies;
    for (int i = 0; i < count; ++i)
        frequencies.push_back (low * std::pow (high / low, (double) i / (count - 1)));
    return frequencies;
}

inline double decibels (std::complex<double> h) { return 20.0 * std::log10 (std::abs (h)); }

/** What a prepared processor does to a steady sine of frequency f, in dB (channel 0): the processor
    runs a stepped sweep tone long enough to forget the step, then the output's RMS over a whole
    number of periods is compared with the input's over the same samples. */
inline double measuredGainDb (InternalPlugin& processor, double frequency, double sampleRate, int settleSamples = 16384,
                              int blockSize = 512)
{
    const auto period = sampleRate / frequency;
    const auto periods = std::ceil (8192.0 / period);
    const auto window = (int) std::lround (periods * period);
    const auto total = settleSamples + window;

    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    double in = 0.0, out = 0.0;

    for (int start = 0; start < total; start += blockSize)
    {
        const auto n = juce::jmin (blockSize, total - start);
        block.setSize (2, n, false, false, true);
        for (int i = 0; i < n; ++i)
        {
            const auto x =
                (float) (0.5 * std::sin (juce::MathConstants<double>::twoPi * frequency * (start + i) / sampleRate));
            block.setSample (0, i, x);
            block.setSample (1, i, x);
        }

        std::vector<float> input (block.getReadPointer (0), block.getReadPointer (0) + n);
        midi.clear();
        processor.processBlock (block, midi);

        for (int i = 0; i < n; ++i)
        {
            if (start + i < settleSamples)
                continue;
            in += (double) input[(size_t) i] * input[(size_t) i];
            out += (double) block.getSample (0, i) * block.getSample (0, i);
        }
    }

    return 10.0 * std::log10 (out / in);
}
} // namespace gravik::test
